// The logical connection makes and destroys its statements through the
// installed statement factory: what the factory makes is what
// createStatement returns, counted as created; what releaseStatement gets
// goes back to the factory with the connection; the exported connection
// reaches the factory the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/recording_statement_factory.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"

namespace ORVEX {
namespace {

using Session::testing::RecordingStatementFactory;

constexpr int kStatementsCreated = 10;
constexpr int kPreparedStatementsCreated = 11;

std::string callWords(const RecordingStatementFactory& factory) {
  std::string words;
  for (const RecordingStatementFactory::Call& call : factory.calls) {
    if (!words.empty()) words += ", ";
    words += call.what;
  }
  return words;
}

TEST(StatementFactory, TheConnectionCreatesAndReleasesThroughTheInstalledFactory) {
  testing::SessionRuntime s;
  Session::Connection& c = s.connection();
  Session::ItemHome* const asStatementsSeeIt = &c;
  {
    RecordingStatementFactory factory;
    Statement* statement = c.createStatement();
    PreparedStatement* prepared = c.createPreparedStatement();
    EXPECT_EQ(static_cast<void*>(statement), &factory.statementToken);
    EXPECT_EQ(static_cast<void*>(prepared), &factory.preparedToken);
    EXPECT_EQ(c.getCounter(kStatementsCreated), 1u);
    EXPECT_EQ(c.getCounter(kPreparedStatementsCreated), 1u);
    // Only the exported handles file statements in the exported list.
    EXPECT_EQ(c.exportedStatementCount(), 0u);

    c.releaseStatement(statement);
    c.releaseStatement(prepared);
    c.releaseStatement(static_cast<Statement*>(nullptr));
    EXPECT_EQ(callWords(factory), "create, createPrepared, release, releasePrepared");
    ASSERT_EQ(factory.calls.size(), 4u);
    EXPECT_EQ(factory.calls[2].statement, &factory.statementToken);
    EXPECT_EQ(factory.calls[3].statement, &factory.preparedToken);
    for (const RecordingStatementFactory::Call& call : factory.calls) {
      EXPECT_EQ(call.connection, asStatementsSeeIt) << call.what;
    }
    EXPECT_EQ(c.error().getErrorCount(), 0u);
  }
  s.release(c);
}

// The exported connection has no statement handles yet: what the factory
// made goes straight back to it, and the handle that could not be had is
// reported.
TEST(StatementFactory, TheExportedConnectionGoesThroughTheFactory) {
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  ORVEX_Environment environment(&runtime);
  ORVEX_Connection* connection = environment.createConnection();
  ASSERT_NE(connection, nullptr);
  {
    RecordingStatementFactory factory;
    EXPECT_EQ(connection->createStatement(), nullptr);
    EXPECT_EQ(connection->createPreparedStatement(), nullptr);
    EXPECT_EQ(callWords(factory), "create, release, createPrepared, releasePrepared");
    ASSERT_EQ(factory.calls.size(), 4u);
    EXPECT_EQ(factory.calls[1].statement, &factory.statementToken);
    EXPECT_EQ(factory.calls[3].statement, &factory.preparedToken);
    EXPECT_EQ(connection->error().getErrorCode(), -10760);
  }
  environment.releaseConnection(connection);
}

}  // namespace
}  // namespace ORVEX
