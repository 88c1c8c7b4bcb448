// A program that links the prepared statements makes them through the
// statement factory: on the connection's allocator, counted in profile
// counter 11, their counters taken in by the connection at release.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/connection/environment.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"

namespace ORVEX {
namespace {

TEST(PreparedStatementFactory, MakesPreparedStatements) {
  ASSERT_NE(Session::installedStatementFactory(), nullptr);
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  Session::Environment* environment = Session::Environment::make(runtime);
  ASSERT_NE(environment, nullptr);
  Connection* c = environment->getConnection(environment->getAllocator());
  ASSERT_NE(c, nullptr);

  PreparedStatement* prepared = c->createPreparedStatement();
  ASSERT_NE(prepared, nullptr);
  EXPECT_EQ(c->error().getErrorCount(), 0u);
  EXPECT_EQ(c->getCounter(11), 1u);
  EXPECT_EQ(prepared->getParseInfo(), nullptr);
  prepared->countInOwner(21, 2);
  c->releaseStatement(prepared);
  EXPECT_EQ(c->getCounter(21), 2u);
  c->releaseStatement(static_cast<PreparedStatement*>(nullptr));
  environment->releaseConnection(c);
  Session::Environment::destroy(environment);
}

}  // namespace
}  // namespace ORVEX
