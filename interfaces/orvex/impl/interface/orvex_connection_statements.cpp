// ORVEX_Connection: creating and releasing statements.
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_frames.h"
#include "interfaces/orvex/impl/interface/live_handles.h"

namespace {

// A statement that gets no handle goes back to its connection, which then
// reports the handle that could not be allocated.
template <class Statement>
void giveStatementBack(ORVEX::Connection& c, Statement* statement) {
  if (statement != nullptr) c.releaseStatement(statement);
  c.error().addMemoryAllocationFailed(1);
}

}  // namespace

ORVEX_Statement* ORVEX_Connection::createStatement() {
  return inConnectionFrame(static_cast<ORVEX_Statement*>(nullptr),
                           [&](ORVEX::Connection& c) -> ORVEX_Statement* {
                             if (c.isRouteDirectExecute()) {
                               // Every text is prepared, so that it can be routed; the
                               // prepared-statement handle stands for the statement.
                               createPreparedStatement();
                               return nullptr;
                             }
                             giveStatementBack(c, c.createStatement());
                             return nullptr;
                           });
}

ORVEX_PreparedStatement* ORVEX_Connection::createPreparedStatement() {
  return inConnectionFrame(static_cast<ORVEX_PreparedStatement*>(nullptr),
                           [&](ORVEX::Connection& c) -> ORVEX_PreparedStatement* {
                             giveStatementBack(c, c.createPreparedStatement());
                             return nullptr;
                           });
}

void ORVEX_Connection::releaseStatement(ORVEX_Statement* statement) {
  inUnlockedFrame(0, [&](ORVEX::Connection&) {
    // Only a handle the library made has a statement record.
    if (statement == nullptr || !ORVEX::isLiveHandle(statement)) return 0;
    return 0;
  });
}

void ORVEX_Connection::releaseStatement(ORVEX_PreparedStatement* statement) {
  inConnectionFrame(0, [&](ORVEX::Connection&) {
    if (statement == nullptr || !ORVEX::isLiveHandle(statement)) return 0;
    return 0;
  });
}

ORVEX_BatchPreparedStatement* ORVEX_Connection::createBatchPreparedStatement() {
  return inFieldFrame(static_cast<ORVEX_BatchPreparedStatement*>(nullptr),
                      [](ORVEX::Connection& c) -> ORVEX_BatchPreparedStatement* {
                        c.error().setRuntimeError(
                            c, ORVEX::RuntimeError::BATCH_PREPARED_STATEMENT_UNSUPPORTED);
                        return nullptr;
                      });
}

void ORVEX_Connection::releaseStatement(ORVEX_BatchPreparedStatement*) {
  inFieldFrame(0, [](ORVEX::Connection& c) {
    c.error().setRuntimeError(c, ORVEX::RuntimeError::BATCH_PREPARED_STATEMENT_UNSUPPORTED);
    return 0;
  });
}
