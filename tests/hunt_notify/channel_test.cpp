#include "hunt/notify/channel.h"

#include <gtest/gtest.h>

#include <map>

namespace qorvex::hunt::notify {
namespace {

const std::map<std::string, std::string> kEnvironment{{"NTFY_TOKEN", "tk_secret"},
                                                      {"DING_SECRET", "SECding"},
                                                      {"BOT", "123456:AAbb-cc_DD"},
                                                      {"MAIL_PASSWORD", "mail pass/word@x"},
                                                      {"EMPTY", ""}};

Environment environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const auto found = kEnvironment.find(std::string(name));
        return found == kEnvironment.end() ? std::nullopt : std::optional(found->second);
    };
}

TEST(Channel, ReadsEachKindOfUrl) {
    const struct {
        const char* url;
        ChannelKind kind;
        const char* endpoint;
        const char* masked;
        std::vector<Header> headers;
        const char* target;
    } cases[] = {
        {"jsons://alice:pa55@hooks.example.com:8443/notify/abcdefghijklmnop?+X-Key=k1&v=2",
         ChannelKind::Webhook,
         "https://hooks.example.com:8443/notify/abcdefghijklmnop?v=2",
         "jsons://alice:***@hooks.example.com:8443/notify/***?+X-Key=***&v=***",
         {{"Authorization", "Basic YWxpY2U6cGE1NQ=="}, {"X-Key", "k1"}},
         ""},
        {"http://127.0.0.1:9000",
         ChannelKind::Webhook,
         "http://127.0.0.1:9000/",
         "http://127.0.0.1:9000",
         {},
         ""},
        {"json://[::1]/in", ChannelKind::Webhook, "http://[::1]/in", "json://[::1]/in", {}, ""},
        {"ntfys://ntfy.example.org/hunt_hits?token={env:NTFY_TOKEN}&priority=high",
         ChannelKind::Ntfy,
         "https://ntfy.example.org/",
         "ntfys://ntfy.example.org/***?token={env:NTFY_TOKEN}&priority=high",
         {{"Authorization", "Bearer tk_secret"}},
         "hunt_hits"},
        {"ntfy://my-topic", ChannelKind::Ntfy, "https://ntfy.sh/", "ntfy://***", {}, "my-topic"},
        {"barks://api.day.app/DeviceKey123?group=hunt",
         ChannelKind::Bark,
         "https://api.day.app/push",
         "barks://api.day.app/***",
         {},
         "DeviceKey123"},
        {"wecom://693a91f6-7xxx",
         ChannelKind::WeCom,
         "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=693a91f6-7xxx",
         "wecom://***",
         {},
         ""},
        {"dingtalk://{env:DING_SECRET}@abc123",
         ChannelKind::DingTalk,
         "https://oapi.dingtalk.com/robot/send?access_token=abc123",
         "dingtalk://{env:DING_SECRET}@***",
         {},
         ""},
        {"lark://hook-id-1",
         ChannelKind::Feishu,
         "https://open.larksuite.com/open-apis/bot/v2/hook/hook-id-1",
         "lark://***",
         {},
         ""},
        {"tgram://{env:BOT}/-1001234",
         ChannelKind::Telegram,
         "https://api.telegram.org/bot123456:AAbb-cc_DD/sendMessage",
         "tgram://{env:BOT}/-1001234",
         {},
         "-1001234"},
        {"tgram://123456:AAbb/@hunt_channel",
         ChannelKind::Telegram,
         "https://api.telegram.org/bot123456:AAbb/sendMessage",
         "tgram://***/@hunt_channel",
         {},
         "@hunt_channel"},
        {"desktop://?urgency=critical",
         ChannelKind::Desktop,
         "",
         "desktop://?urgency=critical",
         {},
         ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.url);
        const ChannelParse parse = parse_channel(row.url, environment());
        ASSERT_TRUE(parse.channel) << parse.error;
        EXPECT_EQ(parse.channel->kind, row.kind);
        EXPECT_EQ(parse.channel->endpoint, row.endpoint);
        EXPECT_EQ(parse.channel->masked, row.masked);
        EXPECT_EQ(parse.channel->headers, row.headers);
        EXPECT_EQ(parse.channel->target, row.target);
    }
}

TEST(Channel, ReadsMailUrlsWithTheirSecretsFromTheEnvironment) {
    const ChannelParse plain = parse_channel(
        "smtp://hunter%40example.com:{env:MAIL_PASSWORD}@mail.example.com?to=a@x.cn,b@y.cn",
        environment());
    ASSERT_TRUE(plain.channel) << plain.error;
    EXPECT_EQ(plain.channel->server, "smtp://mail.example.com:587");
    EXPECT_EQ(plain.channel->user, "hunter@example.com");
    EXPECT_EQ(plain.channel->password, "mail pass/word@x");
    EXPECT_EQ(plain.channel->from, "hunter@example.com");
    EXPECT_EQ(plain.channel->recipients, (std::vector<std::string>{"a@x.cn", "b@y.cn"}));
    EXPECT_EQ(plain.channel->masked,
              "smtp://hunter@example.com:{env:MAIL_PASSWORD}@mail.example.com:587"
              "?from=hunter@example.com&to=a@x.cn,b@y.cn");

    const ChannelParse tls = parse_channel("smtps://me:secret@smtp.qq.com?from=me@qq.com", {});
    ASSERT_TRUE(tls.channel) << tls.error;
    EXPECT_EQ(tls.channel->server, "smtps://smtp.qq.com:465");
    EXPECT_EQ(tls.channel->recipients, std::vector<std::string>{"me@qq.com"});
    EXPECT_EQ(tls.channel->masked, "smtps://me:***@smtp.qq.com:465?from=me@qq.com");
}

TEST(Channel, RefusesBadUrlsWithoutShowingTheirSecrets) {
    const struct {
        const char* url;
        const char* error_part;
    } cases[] = {
        {"ntfys:/ntfy.sh/topic", "starts with its kind"},
        {"slack://T000/B000/secretXYZ", "not a channel kind"},
        {"ntfys://ntfy.sh/a/secretXYZ", "one topic per URL"},
        {"ntfys://ntfy.sh/bad topic", "no spaces"},
        {"ntfys://ntfy.sh/secretXYZ?colour=red", "unknown option \"colour\""},
        {"ntfys://u:secretXYZ@ntfy.sh/t?token=secretXYZ", "not both"},
        {"ntfys://ntfy.sh/t?priority=9", "priority is 1 to 5"},
        {"jsons://host:99999/secretXYZ", "not a port"},
        {"jsons://host/x?+Bad%20Name=secretXYZ", "not a header name"},
        {"barks://api.day.app", "device key"},
        {"barks://api.day.app/k?level=loud", "level is"},
        {"wecom://secretXYZ@key", "not signed"},
        {"dingtalk://", "key is missing"},
        {"dingtalk://tok/secretXYZ", "dingtalk://[SECRET@]TOKEN"},
        {"tgram://secretXYZ/-100123", "bot token"},
        {"tgram://123:secretXYZ/-1/-2", "one chat per URL"},
        {"tgram://123:secretXYZ/chat name", "no spaces"},
        {"tgram://123:secretXYZ/somechat", "a chat is a number"},
        {"smtp://user:secretXYZ@mail.example.com", "sender"},
        {"smtp://u@x.cn:secretXYZ@mail.example.com?to=not-an-address", "not an e-mail address"},
        {"desktop://host", "no host"},
        {"ntfys://ntfy.sh/{env:UNSET_VARIABLE}", "UNSET_VARIABLE is not set"},
        {"ntfys://ntfy.sh/{env:EMPTY}", "EMPTY is empty"},
        {"ntfys://ntfy.sh/{env:OPEN", "not closed"},
        {"ntfys://ntfy.sh/t%zz", "broken %-escape"},
        {"jsons://host/#secretXYZ", "no #fragment"},
        {"jsons://host/x?+X-Key=secretXYZ%0D%0AHost:%20evil", "line break"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.url);
        const ChannelParse parse = parse_channel(row.url, environment());
        EXPECT_FALSE(parse.channel);
        EXPECT_NE(parse.error.find(row.error_part), std::string::npos) << parse.error;
        EXPECT_EQ(parse.error.find("secretXYZ"), std::string::npos) << parse.error;
    }
}

TEST(Channel, AnswersOddInputWithAChannelOrAReason) {
    for (const char* url :
         {"", "://", "x://", "tgram://", "tgram://:/", "dingtalk://@", "smtp://@", "ntfy://",
          "jsons://[", "jsons://[::1", "jsons://-x", "desktop://?urgency", "bark://h/%",
          "{env:}://x", "json://h?&&=&+=", "feishu://a:b@c"}) {
        const ChannelParse parse = parse_channel(url, {});
        EXPECT_NE(parse.channel.has_value(), !parse.error.empty()) << url;
        EXPECT_FALSE(parse.channel) << url;
    }
}

}  // namespace
}  // namespace qorvex::hunt::notify
