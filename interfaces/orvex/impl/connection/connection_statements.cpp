// The connection's side of its statements: their creation and release
// through the installed statement factory, the statements the application
// holds and the LOBs kept alive on the connection, and whether direct
// executions are routed.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/direct_execute_routing.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX::Session {

namespace {

// Profile counters 10 and 11 count the statements and the prepared
// statements created.
constexpr std::size_t kStatementsCreatedCounter = 10;
constexpr std::size_t kPreparedStatementsCreatedCounter = 11;

}  // namespace

bool Connection::isRouteDirectExecute() const {
  return routesDirectExecute(fields_.routeDirectExecute, topology_.indexServerCount(),
                             fields_.distributionMode);
}

Statement* Connection::createStatement() {
  MethodTraceScope trace(runtime_, "Connection::createStatement");
  clearItemErrors();
  StatementFactory* factory = installedStatementFactory();
  if (factory == nullptr) {
    notBuilt("statement");
    return nullptr;
  }
  Statement* statement = factory->createStatement(statementRoles_);
  if (statement != nullptr) ++counters_[kStatementsCreatedCounter];
  return statement;
}

PreparedStatement* Connection::createPreparedStatement() {
  MethodTraceScope trace(runtime_, "Connection::createPreparedStatement");
  clearItemErrors();
  StatementFactory* factory = installedStatementFactory();
  if (factory == nullptr) {
    notBuilt("prepared statement");
    return nullptr;
  }
  PreparedStatement* statement = factory->createPreparedStatement(statementRoles_);
  if (statement != nullptr) ++counters_[kPreparedStatementsCreatedCounter];
  return statement;
}

// Without a factory no statement was ever made, so none comes back.
void Connection::releaseStatement(Statement* statement) {
  MethodTraceScope trace(runtime_, "Connection::releaseStatement");
  StatementFactory* factory = installedStatementFactory();
  if (statement != nullptr && factory != nullptr) factory->releaseStatement(*this, statement);
}

void Connection::releaseStatement(PreparedStatement* statement) {
  MethodTraceScope trace(runtime_, "Connection::releaseStatement");
  StatementFactory* factory = installedStatementFactory();
  if (statement != nullptr && factory != nullptr) factory->releaseStatement(*this, statement);
}

}  // namespace ORVEX::Session
