#include "hunt/postgres/pg_errors.h"

#include <array>
#include <pqxx/pqxx>
#include <string_view>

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

StoreError store_error(const std::exception& error, const std::string& where,
                       const std::string& doing) {
    const std::string message = where + ": " + doing + " failed: " + error.what();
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

std::string without_password(const std::string& uri) {
    std::string shown = uri;
    // postgresql://user:password@host/db: the password sits between the
    // first ':' after the scheme and the '@'.
    const std::size_t scheme = shown.find("://");
    const std::size_t at = shown.find('@');
    if (scheme != std::string::npos && at != std::string::npos) {
        const std::size_t colon = shown.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) {
            shown = shown.substr(0, colon + 1) + "***" + shown.substr(at);
        }
    }
    // …?password=secret&…
    constexpr std::string_view kParameter = "password=";
    const std::size_t given = shown.find(kParameter);
    if (given != std::string::npos) {
        const std::size_t start = given + kParameter.size();
        const std::size_t end = shown.find('&', start);
        shown.replace(start, end == std::string::npos ? std::string::npos : end - start, "***");
    }
    return shown;
}

}  // namespace qorvex::hunt::postgres
