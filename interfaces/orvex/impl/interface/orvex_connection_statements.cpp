// ORVEX_Connection: creating and releasing statements, through the
// statement handle maker the statement handle layer installs
// (statement_handle_maker.h), and the registry of the statement handles
// that releasing the connection empties.
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/interface/connection_frames.h"
#include "interfaces/orvex/impl/interface/live_handles.h"
#include "interfaces/orvex/impl/interface/statement_handle_maker.h"
#include "interfaces/orvex/orvex_statement.h"

namespace ORVEX {

namespace {

StatementHandleMaker& installedStatementHandleMaker() noexcept {
  static StatementHandleMaker maker;
  return maker;
}

// Destroys the handle of `record` and gives its statement back.
void destroyStatementHandle(Connection& c, StatementRecordLink& record) noexcept {
  if (Statement* statement = statementHandleMaker().destroy(record)) c.releaseStatement(statement);
}

}  // namespace

void installStatementHandleMaker(const StatementHandleMaker& maker) noexcept {
  installedStatementHandleMaker() = maker;
}

const StatementHandleMaker& statementHandleMaker() noexcept {
  return installedStatementHandleMaker();
}

void releaseRegisteredStatements(ConnectionStorage& storage) noexcept {
  if (storage.item == nullptr) return;
  Connection& c = *storage.item;
  const ApiMutexHold hold(c);
  while (StatementRecordLink* record = storage.statements.takeFirst()) {
    destroyStatementHandle(c, *record);
  }
}

}  // namespace ORVEX

namespace {

// A statement that gets no handle goes back to its connection, which then
// reports the handle that could not be allocated.
template <class Statement>
void giveStatementBack(ORVEX::Connection& c, Statement* statement) {
  if (statement != nullptr) c.releaseStatement(statement);
  c.error().addMemoryAllocationFailed(1);
}

}  // namespace

// The field frame: both ways clear the connection's error as they start
// (Connection::createStatement, createPreparedStatement's connection frame).
ORVEX_Statement* ORVEX_Connection::createStatement() {
  return inFieldFrame(static_cast<ORVEX_Statement*>(nullptr),
                      [&](ORVEX::Connection& c) -> ORVEX_Statement* {
                        if (c.isRouteDirectExecute()) {
                          // Every text is prepared, so that it can be routed; the
                          // prepared-statement handle stands for the statement.
                          return createPreparedStatement();
                        }
                        ORVEX::Statement* statement = c.createStatement();
                        const ORVEX::StatementHandleMaker& maker = ORVEX::statementHandleMaker();
                        ORVEX_Statement* handle = nullptr;
                        if (statement != nullptr && maker.make != nullptr) {
                          handle = maker.make(*this, c, *statement);
                        }
                        if (handle == nullptr) {
                          giveStatementBack(c, statement);
                          return nullptr;
                        }
                        connectionStorage()->statements.link(*maker.record(*handle));
                        return handle;
                      });
}

ORVEX_PreparedStatement* ORVEX_Connection::createPreparedStatement() {
  return inConnectionFrame(
      static_cast<ORVEX_PreparedStatement*>(nullptr),
      [&](ORVEX::Connection& c) -> ORVEX_PreparedStatement* {
        ORVEX::PreparedStatement* statement = c.createPreparedStatement();
        const ORVEX::StatementHandleMaker& maker = ORVEX::statementHandleMaker();
        ORVEX_PreparedStatement* handle = nullptr;
        if (statement != nullptr && maker.makePrepared != nullptr) {
          handle = maker.makePrepared(*this, c, *statement);
        }
        if (handle == nullptr) {
          giveStatementBack(c, statement);
          return nullptr;
        }
        connectionStorage()->statements.link(*maker.record(*handle));
        return handle;
      });
}

void ORVEX_Connection::releaseStatement(ORVEX_Statement* statement) {
  inFieldFrame(0, [&](ORVEX::Connection& c) {
    // Only a live handle the library made has a record, and only one of
    // this connection is in its registry.
    const ORVEX::StatementHandleMaker& maker = ORVEX::statementHandleMaker();
    if (statement == nullptr || maker.record == nullptr || !ORVEX::isLiveHandle(statement)) {
      return 0;
    }
    ORVEX::StatementRecordLink* record = maker.record(*statement);
    if (record == nullptr || !connectionStorage()->statements.unlink(*record)) return 0;
    c.clearError();
    ORVEX::destroyStatementHandle(c, *record);
    return 0;
  });
}

// A prepared statement handle is a statement handle with its record.
void ORVEX_Connection::releaseStatement(ORVEX_PreparedStatement* statement) {
  releaseStatement(static_cast<ORVEX_Statement*>(statement));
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
