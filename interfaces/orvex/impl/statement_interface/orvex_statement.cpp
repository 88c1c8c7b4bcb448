// ORVEX_Statement: forwarding to the implementation statement in the item
// frame, and the result set handles of its execution.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"

namespace {

using ORVEX::Statement;

constexpr std::int64_t kTerminated = -3;

bool functionCodeIn(std::int16_t code, std::initializer_list<std::int16_t> codes) noexcept {
  for (std::int16_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

}  // namespace

ORVEX::StatementStorage* ORVEX_Statement::statementStorage() const noexcept {
  return static_cast<ORVEX::StatementStorage*>(liveStorage());
}

// ---- Execution and results ----

ORVEX_Retcode ORVEX_Statement::execute(const char* sql, std::int64_t length, Encoding encoding) {
  ORVEX::StatementStorage* storage = statementStorage();
  return ORVEX::inItemFrame(storage, ORVEX_NOT_OK, [&](Statement& s) {
    clearResultSet();
    if (record_ == nullptr || !record_->prepared || !storage->connection->isRouteDirectExecute()) {
      return s.execute(sql, length, encoding, true, false);
    }
    // A statement of a connection that routes direct executions is a
    // prepared one: the text is prepared and executed at once.
    auto& p = static_cast<ORVEX::PreparedStatement&>(s);
    const ORVEX_Retcode preparation = p.prepare(sql, length, encoding);
    if (preparation != ORVEX_OK && preparation != ORVEX_SUCCESS_WITH_INFO) return preparation;
    p.setDirectExecuteMode(true);
    ORVEX_Retcode rc = ORVEX_NOT_OK;
    if (preparation == ORVEX_SUCCESS_WITH_INFO) {
      ORVEX::Error warnings(s.error());
      rc = p.dispatchExecute();
      if (rc == ORVEX_OK) {
        s.error().assign(warnings);
        rc = ORVEX_SUCCESS_WITH_INFO;
      }
    } else {
      rc = p.dispatchExecute();
    }
    p.setDirectExecuteMode(false);
    return rc;
  });
}

ORVEX_Retcode ORVEX_Statement::execute(const char* sql) {
  return execute(sql, kTerminated, ORVEX_StringEncodingType::Ascii);
}

ORVEX_Retcode ORVEX_Statement::execute(const char* sql, Encoding encoding) {
  return execute(sql, kTerminated, encoding);
}

ORVEX_Retcode ORVEX_Statement::executeBatch() {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    clearResultSet();
    return s.executeBatch();
  });
}

ORVEX_Retcode ORVEX_Statement::addBatch(const char* sql, std::int64_t length, Encoding encoding) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK,
                            [&](Statement& s) { return s.addBatch(sql, length, encoding); });
}

ORVEX_Retcode ORVEX_Statement::addBatch(const char* sql, Encoding encoding) {
  return addBatch(sql, kTerminated, encoding);
}

ORVEX_Retcode ORVEX_Statement::addBatch(const char* sql) {
  return addBatch(sql, kTerminated, ORVEX_StringEncodingType::Ascii);
}

void ORVEX_Statement::clearBatch() {
  ORVEX::inItemFrame(statementStorage(), [](Statement& s) { s.clearBatch(); });
}

ORVEX_ResultSet* ORVEX_Statement::getResultSet() {
  return ORVEX::inItemFrame(statementStorage(), static_cast<ORVEX_ResultSet*>(nullptr),
                            [&](Statement&) { return getResultSetInternal(); });
}

// The handle's storage as the frame around the call found it: live, with
// its item (statementStorage), so neither is looked at again.
ORVEX::StatementStorage* ORVEX_Statement::frameStorage() const noexcept {
  return static_cast<ORVEX::StatementStorage*>(storage_);
}

ORVEX_ResultSet* ORVEX_Statement::getResultSetInternal() {
  ORVEX::StatementStorage* storage = frameStorage();
  if (storage == nullptr || record_ == nullptr) {
    ORVEX::takeNoImplementationPath();
    return nullptr;
  }
  if (record_->current == nullptr) {
    if (ORVEX::ResultSet* r = storage->item->getResultSet()) {
      // Without memory for the handle there is none, and no error entry.
      record_->current = ORVEX::StatementHandleAccess::makeResultSet(*this, *storage->connection, *r);
    }
  }
  return record_->current;
}

void ORVEX_Statement::clearResultSet() {
  if (frameStorage() == nullptr || record_ == nullptr) {
    ORVEX::takeNoImplementationPath();
    return;
  }
  ORVEX::StatementHandleAccess::destroyResultSet(record_->current);
  record_->current = nullptr;
  while (ORVEX_ResultSet* earlier = record_->earlier) {
    record_->earlier = ORVEX::StatementHandleAccess::record(*earlier)->earlier;
    ORVEX::StatementHandleAccess::destroyResultSet(earlier);
  }
}

ORVEX_Retcode ORVEX_Statement::getMoreResults(MultipleResultSetIterationMode mode,
                                              bool useColumnBindings) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    const ORVEX_Retcode rc = s.getMoreResults(mode, useColumnBindings);
    if ((rc == ORVEX_OK || rc == ORVEX_NO_DATA_FOUND) && record_ != nullptr &&
        record_->current != nullptr) {
      // The application's pointer stays good until the next execute.
      ORVEX::StatementHandleAccess::record(*record_->current)->earlier = record_->earlier;
      record_->earlier = record_->current;
      record_->current = nullptr;
    }
    if (rc == ORVEX_OK) getResultSetInternal();
    return rc;
  });
}

bool ORVEX_Statement::hasNextResult() const {
  return ORVEX::inItemFrame(statementStorage(), false,
                            [](Statement& s) { return s.hasNextResult(); });
}

bool ORVEX_Statement::isQuery() const {
  return ORVEX::inItemFrame(statementStorage(), false, [](Statement& s) { return s.isQuery(); });
}

std::int64_t ORVEX_Statement::getRowsAffected() const {
  return ORVEX::inItemFrame(statementStorage(), std::int64_t{0},
                            [](Statement& s) { return s.getRowsAffected(); });
}

bool ORVEX_Statement::isDeferredRowsAffected() const {
  return ORVEX::inItemFrame(statementStorage(), false,
                            [](Statement& s) { return s.isDeferredRowsAffected(); });
}

const std::int32_t* ORVEX_Statement::getRowStatus() const {
  return ORVEX::inItemFrame(statementStorage(), static_cast<const std::int32_t*>(nullptr),
                            [](Statement& s) -> const std::int32_t* { return s.getRowStatus(); });
}

std::uint32_t ORVEX_Statement::getBatchSize() const {
  return ORVEX::inItemFrame(statementStorage(), std::uint32_t{0}, [](Statement& s) {
    return static_cast<std::uint32_t>(s.getRowArraySize());
  });
}

// ---- Settings ----

void ORVEX_Statement::setMaxRows(std::uint32_t maxRows) {
  ORVEX::inItemFrame(statementStorage(), [&](Statement& s) { s.setMaxRows(maxRows); });
}

std::uint32_t ORVEX_Statement::getMaxRows() const {
  return ORVEX::inItemFrame(statementStorage(), std::uint32_t{0},
                            [](Statement& s) { return s.getMaxRows(); });
}

void ORVEX_Statement::setQueryTimeout(std::uint32_t seconds) {
  ORVEX::inItemFrame(statementStorage(), [&](Statement& s) {
    s.setQueryTimeout(s.connection().settings.sessionSettings().queryTimeoutSupported ? seconds
                                                                                      : 0);
  });
}

std::uint32_t ORVEX_Statement::getQueryTimeout() {
  return ORVEX::inItemFrame(statementStorage(), std::uint32_t{0}, [](Statement& s) {
    return s.connection().settings.sessionSettings().queryTimeoutSupported ? s.getQueryTimeout()
                                                                           : 0u;
  });
}

void ORVEX_Statement::setResultSetType(ResultSetType type) {
  ORVEX::inItemFrame(statementStorage(), [&](Statement& s) { s.setResultSetType(type); });
}

ORVEX_Statement::ResultSetType ORVEX_Statement::getResultSetType() {
  return ORVEX::inItemFrame(statementStorage(), FORWARD_ONLY, [](Statement& s) {
    return static_cast<ResultSetType>(s.getResultSetType());
  });
}

void ORVEX_Statement::setResultSetConcurrencyType(ConcurrencyType type) {
  ORVEX::inItemFrame(statementStorage(),
                     [&](Statement& s) { s.setResultSetConcurrencyType(type); });
}

ORVEX_Statement::ConcurrencyType ORVEX_Statement::getResultSetConcurrencyType() {
  return ORVEX::inItemFrame(statementStorage(), CONCUR_READ_ONLY, [](Statement& s) {
    return static_cast<ConcurrencyType>(s.getResultSetConcurrencyType());
  });
}

void ORVEX_Statement::setResultSetHoldability(HoldabilityType holdability) {
  ORVEX::inItemFrame(statementStorage(),
                     [&](Statement& s) { s.setResultSetHoldability(holdability); });
}

ORVEX_Statement::HoldabilityType ORVEX_Statement::getResultSetHoldability() {
  return ORVEX::inItemFrame(statementStorage(), HOLD_CURSORS_OVER_COMMIT, [](Statement& s) {
    return static_cast<HoldabilityType>(s.getResultSetHoldability());
  });
}

void ORVEX_Statement::setCursorName(const char* name, std::int64_t length, Encoding encoding) {
  ORVEX::inItemFrame(statementStorage(),
                     [&](Statement& s) { s.setCursorName(name, length, encoding); });
}

ORVEX_Retcode ORVEX_Statement::getCursorName(void* buffer, Encoding encoding,
                                             std::int64_t bufferSize,
                                             std::int64_t* lengthIndicator) const {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return s.getCursorName(buffer, encoding, bufferSize, lengthIndicator);
  });
}

ORVEX_Retcode ORVEX_Statement::getTableName(void* buffer, Encoding encoding,
                                            std::int64_t bufferSize,
                                            std::int64_t* lengthIndicator) const {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return s.getTableName(buffer, encoding, bufferSize, lengthIndicator);
  });
}

ORVEX_Retcode ORVEX_Statement::setCommandInfo(const char* text, std::int64_t length,
                                              int lineNumber) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return s.setCommandInfo(text, length, lineNumber);
  });
}

ORVEX_Retcode ORVEX_Statement::getLastInsertedKey(int column, ORVEX_HostType hostType,
                                                  void* buffer, std::int64_t* lengthIndicator,
                                                  std::int64_t bufferSize, bool terminate) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return s.getLastInsertedKey(column, hostType, buffer, lengthIndicator, bufferSize, terminate);
  });
}

ORVEX_Retcode ORVEX_Statement::getPrintLine(ORVEX_HostType hostType, void* buffer,
                                            std::int64_t* lengthIndicator,
                                            std::int64_t bufferSize, bool terminate) {
  return ORVEX::inItemFrame(statementStorage(), ORVEX_NOT_OK, [&](Statement& s) {
    return s.getPrintLine(hostType, buffer, lengthIndicator, bufferSize, terminate);
  });
}

// ---- Figures and the connection ----

std::int64_t ORVEX_Statement::getServerProcessingTime() const {
  return ORVEX::inItemFrame(statementStorage(), std::int64_t{0},
                            [](Statement& s) { return s.getServerProcessingTime(); });
}

std::int64_t ORVEX_Statement::getServerCPUTime() const {
  return ORVEX::inItemFrame(statementStorage(), std::int64_t{0},
                            [](Statement& s) { return s.getServerCPUTime(); });
}

std::int64_t ORVEX_Statement::getServerMemoryUsage() const {
  return ORVEX::inItemFrame(statementStorage(), std::int64_t{0},
                            [](Statement& s) { return s.getServerMemoryUsage(); });
}

int ORVEX_Statement::getKernelVersion() const {
  ORVEX::StatementStorage* storage = statementStorage();
  return ORVEX::inItemFrame(storage, 0,
                            [&](Statement&) { return storage->connection->getKernelVersion(); });
}

ORVEX_Connection* ORVEX_Statement::getConnection() {
  return ORVEX::inItemFrame(statementStorage(), static_cast<ORVEX_Connection*>(nullptr),
                            [&](Statement&) -> ORVEX_Connection* {
                              return record_ != nullptr ? record_->connectionHandle : nullptr;
                            });
}

std::int16_t ORVEX_Statement::getFunctionCode() const {
  return ORVEX::inItemFrame(statementStorage(), std::int16_t{0},
                            [](Statement& s) { return s.getFunctionCode(); });
}

bool ORVEX_Statement::isDML() const { return functionCodeIn(getFunctionCode(), {2, 3, 4}); }

bool ORVEX_Statement::isProcedureCall() const { return functionCodeIn(getFunctionCode(), {8, 9}); }

bool ORVEX_Statement::isQueryCall() const { return functionCodeIn(getFunctionCode(), {5, 6, 9}); }

bool ORVEX_Statement::isUpdateCall() const {
  return functionCodeIn(getFunctionCode(), {2, 3, 4, 6, 8, 9});
}

bool ORVEX_Statement::isBRISCStreamRequest() const { return getFunctionCode() == 21; }

ORVEX_WorkloadReplayContext* ORVEX_Statement::getWorkloadReplayContext() {
  return ORVEX::inItemFrame(statementStorage(), static_cast<ORVEX_WorkloadReplayContext*>(nullptr),
                            [&](Statement& s) {
                              if (replayContext_ == nullptr && record_ != nullptr) {
                                replayContext_ = ORVEX::StatementHandleAccess::makeReplayContext(
                                    *record_->allocator, s.getWorkloadReplayContext());
                              }
                              return replayContext_;
                            });
}
