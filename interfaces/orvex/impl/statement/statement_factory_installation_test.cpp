// A program that links the statement layer makes its statements through
// the layer's factory: a statement on the connection's allocator, counted
// in profile counter 10, whose counters the connection takes in when it is
// released. The layer makes no prepared statements (their layer installs
// its own factory): runtime error 4 on the connection, none made, none
// counted.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/connection/environment.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace ORVEX {
namespace {

TEST(StatementFactoryInstallation, MakesStatementsButNoPreparedStatements) {
  ASSERT_NE(Session::installedStatementFactory(), nullptr);
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  Session::Environment* environment = Session::Environment::make(runtime);
  ASSERT_NE(environment, nullptr);
  Connection* c = environment->getConnection(environment->getAllocator());
  ASSERT_NE(c, nullptr);

  Statement* statement = c->createStatement();
  ASSERT_NE(statement, nullptr);
  EXPECT_EQ(c->error().getErrorCount(), 0u);
  EXPECT_EQ(c->getCounter(10), 1u);
  EXPECT_STREQ(statement->getCursorNameText().buffer(), "SQLCURS_1");
  statement->countInOwner(21, 3);
  c->releaseStatement(statement);
  EXPECT_EQ(c->getCounter(21), 3u);

  c->clearError();
  EXPECT_EQ(c->createPreparedStatement(), nullptr);
  ASSERT_EQ(c->error().getErrorCount(), 1u);
  EXPECT_EQ(c->error().getErrorCode(), -10808);
  EXPECT_STREQ(c->error().getErrorText(),
               "Feature (prepared statement) not implemented yet in module: connection line: 0");
  EXPECT_EQ(c->getCounter(11), 0u);
  c->releaseStatement(static_cast<Statement*>(nullptr));
  environment->releaseConnection(c);
  Session::Environment::destroy(environment);
}

}  // namespace
}  // namespace ORVEX
