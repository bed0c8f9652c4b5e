#include "hunt/postgres/pg_errors.h"

#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include "hunt/postgres/postgres_store.h"

namespace qorvex::hunt::postgres {
namespace {

TEST(PgErrors, NoPasswordIsShown) {
    struct Case {
        const char* label;
        std::string uri;
        std::string secret;
    };
    const std::vector<Case> cases{
        {"in the user part", "postgresql://hunter:s3cret@db/qorvex", "s3cret"},
        {"a parameter", "postgresql://db/qorvex?password=s3cret", "s3cret"},
        {"a second parameter", "postgresql://db/q?password=one&sslmode=off&password=s3cret",
         "s3cret"},
        {"a parameter spelt in capitals", "postgresql://db/q?PASSWORD=s3cret", "s3cret"},
        {"a bare % in it", "postgresql://hunter:s3%cret@db/qorvex", "cret"},
    };
    for (const Case& c : cases) {
        const std::string shown = without_password(c.uri);
        EXPECT_EQ(shown.find(c.secret), std::string::npos) << c.label << ": " << shown;
        // libpq quotes what it cannot read back in its message.
        const pqxx::broken_connection echoed("invalid percent-encoded token: \"" + c.uri + "\"");
        const std::string message = store_error(echoed, c.uri, "connecting").what();
        EXPECT_EQ(message.find(c.secret), std::string::npos) << c.label << ": " << message;
    }
}

TEST(PgErrors, AnUndecodablePasswordIsNotEchoed) {
    PostgresOptions options;
    options.hunter = false;
    try {
        PostgresStore::open("postgresql://hunter:ab%zzsecret@127.0.0.1:1/qorvex", options);
        ADD_FAILURE() << "opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(std::string(error.what()).find("zzsecret"), std::string::npos) << error.what();
    }
}

// What the hunt does with a failed statement: the server away (queue the
// cycle, reconnect), a statement that may succeed if tried again (queue the
// cycle, keep the connection), or a failure to report.
TEST(PgErrors, TellsWhatAFailureMeansForTheCycle) {
    struct Case {
        const char* label;
        std::exception_ptr error;
        bool away;
        bool try_again;
    };
    auto state = [](const char* sqlstate) {
        return std::make_exception_ptr(pqxx::sql_error("failed", "SELECT", sqlstate));
    };
    const std::vector<Case> cases{
        {"connection lost", std::make_exception_ptr(pqxx::broken_connection("gone")), true, true},
        {"server shutting down", state("57P01"), true, true},
        {"deadlock", state("40P01"), false, true},
        {"serialization", state("40001"), false, true},
        {"statement time-out", state("57014"), false, true},
        {"lock not available", state("55P03"), false, true},
        {"syntax error", state("42601"), false, false},
        {"disk full", state("53100"), false, false},
    };
    for (const Case& c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(server_away(error), c.away) << c.label;
            EXPECT_EQ(worth_another_try(error), c.try_again) << c.label;
        }
    }
}

}  // namespace
}  // namespace qorvex::hunt::postgres
