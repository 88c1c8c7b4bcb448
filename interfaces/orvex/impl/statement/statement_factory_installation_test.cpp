// A program that links the statement layer makes its statements through
// the layer's factory. The statement classes are not built yet, so the
// factory answers as the connection does without one: runtime error 4 on
// the connection, no statement, none counted.
#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/connection/environment.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"

namespace ORVEX {
namespace {

TEST(StatementFactoryInstallation, StatementsAreNotBuiltYet) {
  ASSERT_NE(Session::installedStatementFactory(), nullptr);
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  Session::Environment* environment = Session::Environment::make(runtime);
  ASSERT_NE(environment, nullptr);
  Connection* c = environment->getConnection(environment->getAllocator());
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* text;
    bool (*create)(Connection&);  // true: a statement came back
    int counter;                  // the profile counter of its kind
  };
  const Case cases[] = {
      {"Feature (statement) not implemented yet in module: connection line: 0",
       [](Connection& x) { return x.createStatement() != nullptr; }, 10},
      {"Feature (prepared statement) not implemented yet in module: connection line: 0",
       [](Connection& x) { return x.createPreparedStatement() != nullptr; }, 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    c->clearError();
    EXPECT_FALSE(k.create(*c));
    ASSERT_EQ(c->error().getErrorCount(), 1u);
    EXPECT_EQ(c->error().getErrorCode(), -10808);
    EXPECT_STREQ(c->error().getErrorText(), k.text);
    EXPECT_EQ(c->getCounter(k.counter), 0u);
  }
  c->releaseStatement(static_cast<Statement*>(nullptr));
  environment->releaseConnection(c);
  Session::Environment::destroy(environment);
}

}  // namespace
}  // namespace ORVEX
