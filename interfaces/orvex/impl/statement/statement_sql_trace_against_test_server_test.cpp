// What a statement's direct execution writes to the client trace, against
// the test server: the SQL COMMAND line and the method trace's sql= line
// carry the text, but never a password the text holds.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace ORVEX {
namespace {

TEST(StatementSqlTraceAgainstTestServer, PasswordsOfTheTextAreMaskedInEveryLine) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  testing::SessionRuntime s;
  Session::Connection& c = s.connection();
  ConnectProperties properties(c.getAllocator());
  ASSERT_EQ(testing::connectAsSystemUser(c, system.hostList({"a"}), properties), ORVEX_OK)
      << c.error().getErrorText();
  Statement* statement = c.createStatement();
  ASSERT_NE(statement, nullptr);

  struct Case {
    const char* sql;
    const char* secret;
  };
  const Case cases[] = {
      {"CREATE USER TRACE_PROBE PASSWORD \"Sëcret4711\" NO FORCE_FIRST_PASSWORD_CHANGE",
       "Sëcret4711"},
      {"alter user trace_probe password Zebra0815", "Zebra0815"},
      {"CONNECT trace_probe PASSWORD 'quoted secret 42'", "quoted secret 42"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    std::string text;
    {
      testing::CapturedTrace trace(s.runtime, {"SQL", "DEBUG"});
      // The server refuses these; what matters is what the trace shows of them.
      static_cast<void>(statement->execute(k.sql, -3, ORVEX_StringEncodingType::UTF8, false,
                                           false));
      text = trace.text();
    }
    EXPECT_NE(text.find("SQL COMMAND : "), std::string::npos) << text;
    EXPECT_NE(text.find("sql="), std::string::npos) << text;
    EXPECT_NE(text.find("***"), std::string::npos) << text;
    EXPECT_EQ(text.find(k.secret), std::string::npos) << text;
  }
  c.releaseStatement(statement);
  s.release(c);
}

}  // namespace
}  // namespace ORVEX
