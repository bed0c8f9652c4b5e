#include "hunt/postgres/pg_errors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <pqxx/pqxx>
#include <string_view>
#include <vector>

namespace qorvex::hunt::postgres {

namespace {

using Kind = StoreError::Kind;

bool mentions(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// libpq reports a login the server turned down in the same exception as an
// address it could not reach; only the server's message tells them apart.
bool refused_login(std::string_view message) {
    constexpr std::array<std::string_view, 5> kRefusals{
        "password authentication failed", "no pg_hba.conf entry", "does not exist",
        "no password supplied", "authentication failed"};
    for (const std::string_view refusal : kRefusals) {
        if (mentions(message, refusal)) {
            return true;
        }
    }
    return false;
}

// SQLSTATE classes 08 (connection exception) and 57P (operator
// intervention: the server shutting down) end once the server is back.
bool away_state(const std::string& state) {
    return state.starts_with("08") || state.starts_with("57P");
}

}  // namespace

bool server_away(const std::exception& error) {
    if (dynamic_cast<const pqxx::in_doubt_error*>(&error) != nullptr) {
        return true;
    }
    if (const auto* broken = dynamic_cast<const pqxx::broken_connection*>(&error)) {
        return !refused_login(broken->what());
    }
    if (const auto* sql = dynamic_cast<const pqxx::sql_error*>(&error)) {
        return away_state(sql->sqlstate());
    }
    return false;
}

bool worth_another_try(const std::exception& error) {
    if (server_away(error)) {
        return true;
    }
    const auto* sql = dynamic_cast<const pqxx::sql_error*>(&error);
    if (sql == nullptr) {
        return false;
    }
    // Class 40 (transaction rollback: serialization failure, deadlock),
    // 57014 (query_canceled: the statement time-out), 55P03
    // (lock_not_available).
    const std::string& state = sql->sqlstate();
    return state.starts_with("40") || state == "57014" || state == "55P03";
}

StoreError store_error(const std::exception& error, const std::string& uri,
                       const std::string& doing) {
    const std::string message = without_password(uri) + ": " + doing +
                                " failed: " + without_secrets(error.what(), passwords_in(uri));
    if (dynamic_cast<const pqxx::broken_connection*>(&error) != nullptr) {
        return {refused_login(error.what()) ? Kind::Refused : Kind::Unreachable, message};
    }
    if (server_away(error)) {
        return {Kind::Unreachable, message};
    }
    if (const auto* sql = dynamic_cast<const pqxx::sql_error*>(&error)) {
        const std::string& state = sql->sqlstate();
        if (state == "53100") {  // disk_full
            return {Kind::Full, message};
        }
        if (state.starts_with("42501") || state.starts_with("25006")) {
            return {Kind::ReadOnly, message};  // no privilege, read-only transaction
        }
        if (state.starts_with("40") || state == "55P03") {
            return {Kind::Busy, message};  // serialization, deadlock, lock not available
        }
    }
    return {Kind::Other, message};
}

std::vector<std::string> passwords_in(const std::string& uri) {
    std::vector<std::string> found;
    // postgresql://user:password@host/db: the password sits between the
    // first ':' after the scheme and the last '@' before the path.
    const std::size_t scheme = uri.find("://");
    if (scheme != std::string::npos) {
        const std::size_t authority = scheme + 3;
        const std::size_t path = uri.find_first_of("/?", authority);
        const std::size_t at = uri.rfind('@', path == std::string::npos ? uri.size() : path);
        if (at != std::string::npos && at > authority) {
            const std::size_t colon = uri.find(':', authority);
            if (colon != std::string::npos && colon < at) {
                found.push_back(uri.substr(colon + 1, at - colon - 1));
            }
        }
    }
    // …?password=secret&…, as often as it is given, in any case.
    std::string lower = uri;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    constexpr std::string_view kParameter = "password=";
    for (std::size_t given = lower.find(kParameter); given != std::string::npos;
         given = lower.find(kParameter, given + 1)) {
        const std::size_t start = given + kParameter.size();
        const std::size_t end = uri.find('&', start);
        found.push_back(
            uri.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    std::erase_if(found, [](const std::string& secret) { return secret.empty(); });
    return found;
}

std::string without_secrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        // The secret as written, and each part of it around a '%' that
        // libpq could not decode and quotes on its own.
        std::vector<std::string> forms{secret};
        for (std::size_t from = 0, percent; (percent = secret.find('%', from)) != std::string::npos;
             from = percent + 1) {
            forms.push_back(secret.substr(percent + 1));
        }
        for (const std::string& form : forms) {
            if (form.size() < 2) {
                continue;
            }
            for (std::size_t at = text.find(form); at != std::string::npos;
                 at = text.find(form, at + 3)) {
                text.replace(at, form.size(), "***");
            }
        }
    }
    return text;
}

std::string without_password(const std::string& uri) {
    return without_secrets(uri, passwords_in(uri));
}

}  // namespace qorvex::hunt::postgres
