#pragma once

// A notification channel as `--notify URL` names it, in the URL style that
// notification libraries use: the scheme names the service, the rest its
// credentials, target and options.
//
//   json://host[:port]/path?+Header=value   JSON POST over HTTP (jsons:// or
//   http(s)://host/path                      https:// for HTTPS); "+" marks a header
//   ntfy://[user:password@]host[:port]/TOPIC (ntfys:// over HTTPS; ntfys://TOPIC
//                                             is ntfy.sh) ?token=&priority=&tags=
//   bark://host[:port]/DEVICE_KEY            (barks:// over HTTPS) ?group=&sound=&level=
//   wecom://KEY                              WeCom group bot
//   dingtalk://[SECRET@]ACCESS_TOKEN         DingTalk group bot, signed when SECRET is given
//   feishu://[SECRET@]HOOK_ID                Feishu group bot (lark:// for Lark), signed
//                                            when SECRET is given
//   tgram://BOT_TOKEN/CHAT_ID                Telegram Bot API (telegram:// too)
//   smtp://user:password@host[:port]?from=&to=a,b   e-mail with STARTTLS (port 587),
//   smtps://…                                with TLS from the start (port 465)
//   desktop://[?urgency=low|normal|critical] a desktop notification
//
// Any part may be "{env:NAME}", or hold one: the value of that environment
// variable, so that no secret need be written on a command line. The masked
// form shows such a reference as written and every other secret as "***".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hunt/notify/url_parts.h"

namespace qorvex::hunt::notify {

enum class ChannelKind { Webhook, Ntfy, Bark, WeCom, DingTalk, Feishu, Telegram, Email, Desktop };

std::string_view kind_name(ChannelKind kind);

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

struct Channel {
    ChannelKind kind = ChannelKind::Webhook;
    std::string masked;  // the URL as it may be printed

    // HTTP services: where the request goes (secrets filled in), its extra
    // headers, and the service's own fields.
    std::string endpoint;
    std::vector<Header> headers;
    std::string target;  // ntfy topic, Bark device key, Telegram chat
    std::string secret;  // DingTalk's or Feishu's signing secret; empty: unsigned
    std::vector<std::pair<std::string, std::string>> options;  // ntfy/Bark/desktop extras

    // E-mail.
    std::string server;  // smtp://host:port or smtps://host:port
    std::string user;
    std::string password;
    std::string from;
    std::vector<std::string> recipients;

    std::string option(std::string_view name) const;
};

struct ChannelParse {
    std::optional<Channel> channel;
    std::string error;  // why the URL names no channel; never holds a secret
};

ChannelParse parse_channel(std::string_view url, const Environment& environment);

}  // namespace qorvex::hunt::notify
