// The logical connection's session settings without a server: what is
// refused or needs nothing sent, and what a refusal leaves unchanged.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"

namespace ORVEX {
namespace {

using Session::Connection;
using testing::SessionRuntime;

constexpr int ISOLATION_LEVEL_CHANGES = 5;

struct Settings {
  Settings() : c(s.connection()) {}
  ~Settings() { s.release(c); }
  std::string property(const char* name) const {
    const char* value = c.getConnectProperties().getProperty(name, nullptr);
    return value == nullptr ? "<absent>" : value;
  }
  std::string errorText() const {
    const char* text = c.itemErrors().getErrorText();
    return text == nullptr ? "" : text;
  }

  SessionRuntime s;
  Connection& c;
};

TEST(ConnectionSessionSettings, IsolationLevelsThatSendNothing) {
  struct Case {
    int level;
    ORVEX_Retcode result;
    std::int32_t code;
    const char* text;
  };
  static constexpr Case CASES[] = {
      {1, ORVEX_OK, 0, ""},  // the level in force
      {4, ORVEX_NOT_OK, -10101, "Invalid value for ISOLATIONLEVEL (4)"},
      {-1, ORVEX_NOT_OK, -10101, "Invalid value for ISOLATIONLEVEL (-1)"},
  };
  for (const Case& c : CASES) {
    Settings t;
    EXPECT_EQ(t.c.setTransactionIsolation(c.level), c.result) << c.level;
    EXPECT_EQ(t.c.itemErrors().getErrorCode(), c.code) << c.level;
    EXPECT_EQ(t.errorText(), c.text) << c.level;
    EXPECT_EQ(t.c.getTransactionIsolation(), 1) << c.level;
    EXPECT_EQ(t.property("ISOLATIONLEVEL"), "<absent>") << c.level;
    EXPECT_EQ(t.c.getCounter(ISOLATION_LEVEL_CHANGES), 0u) << c.level;
  }
}

TEST(ConnectionSessionSettings, AutoCommitAndItsProperty) {
  struct Case {
    bool on;
    bool updateProperty;
    bool xaInProgress;
    bool autoCommitAfter;
    const char* property;
    std::int32_t code;
  };
  static constexpr Case CASES[] = {
      {false, true, false, false, "0", 0},
      {true, true, false, true, "1", 0},
      {false, false, false, false, "<absent>", 0},
      {true, true, true, false, "<absent>", -10718},  // XA transaction in progress
  };
  for (const Case& c : CASES) {
    Settings t;
    t.c.setXATransactionInProgress(c.xaInProgress);
    t.c.setAutoCommit(c.on, c.updateProperty);
    // A new connection starts with auto-commit off.
    EXPECT_EQ(t.c.getAutoCommit(), c.autoCommitAfter) << c.on << c.updateProperty << c.xaInProgress;
    EXPECT_EQ(t.property("AUTOCOMMIT"), c.property) << c.on << c.updateProperty << c.xaInProgress;
    EXPECT_EQ(t.c.itemErrors().getErrorCode(), c.code)
        << c.on << c.updateProperty << c.xaInProgress;
  }
}

// Switching auto-commit on outside a transaction commits nothing: no
// request is even attempted.
TEST(ConnectionSessionSettings, AutoCommitOnWithoutTransactionDoesNotCommit) {
  Settings t;
  t.c.setAutoCommit(false, true);
  t.c.setAutoCommit(true, true);
  EXPECT_EQ(t.c.itemErrors().getErrorCount(), 0u);
  EXPECT_EQ(t.property("AUTOCOMMIT"), "1");
}

// A schema that cannot be sent as one delimited identifier (empty, or
// above 127 bytes as sent) is refused before any statement is built.
TEST(ConnectionSessionSettings, CurrentSchemaThatCannotBeSentIsRefused) {
  const std::string tooLong(126, 'S');
  for (const std::string& schema : {std::string(), tooLong}) {
    Settings t;
    t.c.fields().noSchemaConfigured = false;
    ConnectionFields::setText(t.c.fields().currentSchema, schema.c_str());
    EXPECT_EQ(t.c.setCurrentSchema(false), ORVEX_NOT_OK) << schema;
    EXPECT_EQ(t.c.itemErrors().getErrorCount(), 1u) << schema;
    EXPECT_EQ(t.c.itemErrors().getErrorCode(), -10709) << schema;
    EXPECT_EQ(t.errorText(), "Connect failed (invalid current schema " + schema + ")");
  }
}

TEST(ConnectionSessionSettings, NoConfiguredSchemaSendsNothing) {
  Settings t;
  t.c.fields().noSchemaConfigured = true;
  ConnectionFields::setText(t.c.fields().currentSchema, "REPORTED");
  EXPECT_EQ(t.c.setCurrentSchema(false), ORVEX_OK);
  EXPECT_EQ(t.c.itemErrors().getErrorCount(), 0u);
}

// Commit and rollback without a session reach no server: the exchange
// reports the session as not connected.
TEST(ConnectionSessionSettings, CommitAndRollbackWithoutSessionFail) {
  for (const bool commit : {true, false}) {
    Settings t;
    EXPECT_EQ(commit ? t.c.commit() : t.c.rollback(), ORVEX_NOT_OK) << commit;
    EXPECT_EQ(t.c.itemErrors().getErrorCode(), -10821) << commit << " " << t.errorText();
  }
}

// The current schema into the caller's buffer: the length indicator
// always names the full length, a short buffer gets what fits, and nothing
// is reported.
TEST(ConnectionSessionSettings, CurrentSchemaIntoBuffersOfEverySize) {
  struct Case {
    std::int64_t size;
    const char* expected;
  };
  static constexpr Case CASES[] = {{16, "SCHEMA_A"}, {9, "SCHEMA_A"}, {8, "SCHEMA_"}, {4, "SCH"}};
  for (const Case& c : CASES) {
    Settings t;
    ConnectionFields::setText(t.c.fields().currentSchema, "SCHEMA_A");
    char buffer[16] = {};
    std::int64_t indicator = -1;
    t.c.getCurrentSchema(buffer, ORVEX_StringEncodingType::Ascii, c.size, &indicator);
    EXPECT_EQ(indicator, 8) << c.size;
    EXPECT_STREQ(buffer, c.expected) << c.size;
    EXPECT_EQ(t.c.itemErrors().getErrorCount(), 0u) << c.size;
  }
}

TEST(ConnectionSessionSettings, GetClientInfoClearsTheErrors) {
  Settings t;
  EXPECT_EQ(t.c.setTransactionIsolation(4), ORVEX_NOT_OK);
  EXPECT_NE(t.c.getClientInfo(), nullptr);
  EXPECT_EQ(t.c.itemErrors().getErrorCount(), 0u);
}

}  // namespace
}  // namespace ORVEX
