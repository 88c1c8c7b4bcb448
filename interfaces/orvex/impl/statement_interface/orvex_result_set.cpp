// ORVEX_ResultSet: cursor moves, column binding and reading, the handles
// it holds (row sets, metadata, replay context) and its figures, forwarded
// to the implementation result set in the item frame.
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/result_column_reading.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"

namespace {

using ORVEX::ResultSet;

}  // namespace

ORVEX::ResultSetStorage* ORVEX_ResultSet::resultSetStorage() const noexcept {
  return static_cast<ORVEX::ResultSetStorage*>(liveStorage());
}

// ---- Moves ----

ORVEX_Retcode ORVEX_ResultSet::next() {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [](ResultSet& r) { return r.next(); });
}

ORVEX_Retcode ORVEX_ResultSet::previous() {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [](ResultSet& r) { return r.previous(); });
}

ORVEX_Retcode ORVEX_ResultSet::first() {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [](ResultSet& r) { return r.first(); });
}

ORVEX_Retcode ORVEX_ResultSet::last() {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [](ResultSet& r) { return r.last(); });
}

ORVEX_Retcode ORVEX_ResultSet::absolute(std::int64_t row) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [&](ResultSet& r) { return r.absolute(row); });
}

ORVEX_Retcode ORVEX_ResultSet::relative(std::int64_t offset) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ResultSet& r) {
    if (r.getResultSetType() != ORVEX_Statement::FORWARD_ONLY) return r.relative(offset);
    if (offset < 0) {
      r.clearItemErrors();
      r.error().setRuntimeError(r, ORVEX::RuntimeError::FORWARD_ONLY_RESULT_SET);
      return ORVEX_NOT_OK;
    }
    if (offset == 0) {
      r.clearItemErrors();
      return ORVEX_OK;
    }
    if (r.getPositionState() == ResultSet::BEFORE_FIRST && offset > 1) {
      // Onto the first row, then on from there.
      if (const ORVEX_Retcode rc = r.next(); rc != ORVEX_OK) return rc;
      return r.relative(offset - 1);
    }
    return r.relative(offset);
  });
}

std::int64_t ORVEX_ResultSet::getRowNumber() const {
  return ORVEX::inItemFrame(resultSetStorage(), std::int64_t{0},
                            [](ResultSet& r) { return r.getRowNumber(); });
}

void ORVEX_ResultSet::close() {
  ORVEX::inItemFrame(resultSetStorage(), [](ResultSet& r) { r.close(); });
}

bool ORVEX_ResultSet::isClosed() {
  return ORVEX::inItemFrame(resultSetStorage(), false, [](ResultSet& r) { return r.isClosed(); });
}

std::int64_t ORVEX_ResultSet::getResultCount() const {
  return ORVEX::inItemFrame(resultSetStorage(), std::int64_t{0},
                            [](ResultSet& r) { return r.getResultCount(); });
}

// ---- Sizes and binding ----

void ORVEX_ResultSet::setFetchSize(int fetchSize) {
  ORVEX::inItemFrame(resultSetStorage(), [&](ResultSet& r) { r.setFetchSize(fetchSize); });
}

void ORVEX_ResultSet::setRowSetSize(std::uint32_t size) {
  ORVEX::inItemFrame(resultSetStorage(), [&](ResultSet& r) { r.setRowSetSize(size); });
}

std::uint32_t ORVEX_ResultSet::getRowSetSize() const {
  return ORVEX::inItemFrame(resultSetStorage(), std::uint32_t{0},
                            [](ResultSet& r) { return r.getRowSetSize(); });
}

ORVEX_Retcode ORVEX_ResultSet::setBindingType(std::uint64_t rowSize) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [&](ResultSet& r) { return r.setBindingType(rowSize); });
}

ORVEX_Retcode ORVEX_ResultSet::bindColumn(std::uint32_t column, ORVEX_HostType hostType,
                                          void* data, std::int64_t* lengthIndicator,
                                          std::int64_t bufferSize, bool terminate) {
  return ORVEX::inUnlockedFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ResultSet& r) {
    return r.bindColumn(column, hostType, data, lengthIndicator, bufferSize, terminate);
  });
}

ORVEX_Retcode ORVEX_ResultSet::bindColumn(std::uint32_t column, ORVEX_HostType hostType,
                                          void* data, std::int64_t* lengthIndicator,
                                          std::int64_t* positionIndicator,
                                          std::int64_t bufferSize, bool terminate) {
  return ORVEX::inUnlockedFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ResultSet& r) {
    return r.bindColumn(column, hostType, data, lengthIndicator, positionIndicator, bufferSize,
                        terminate);
  });
}

ORVEX_Retcode ORVEX_ResultSet::clearColumns() {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK,
                            [](ResultSet& r) { return r.clearColumns(); });
}

// ---- Reading a column ----

ORVEX_Retcode ORVEX_ResultSet::getObject(int column, ORVEX_HostType hostType, void* buffer,
                                         std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                         bool terminate) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ResultSet& r) {
    if (column < 0) {
      return ORVEX::readPseudoColumn(r, column, hostType, buffer, lengthIndicator, bufferSize);
    }
    return ORVEX::readResultColumn(r, column, hostType, buffer, lengthIndicator, bufferSize,
                                   nullptr, terminate, ORVEX::ColumnReader::RESULT_SET);
  });
}

ORVEX_Retcode ORVEX_ResultSet::getObject(int column, ORVEX_HostType hostType, void* buffer,
                                         std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                         std::int64_t startPosition, bool terminate) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ResultSet& r) {
    return ORVEX::readResultColumn(r, column, hostType, buffer, lengthIndicator, bufferSize,
                                   &startPosition, terminate, ORVEX::ColumnReader::RESULT_SET);
  });
}

// ---- The handles it holds ----

ORVEX_RowSet* ORVEX_ResultSet::getRowSet() {
  return ORVEX::inItemFrame(resultSetStorage(), static_cast<ORVEX_RowSet*>(nullptr),
                            [&](ResultSet& r) -> ORVEX_RowSet* {
                              if (r.assertNotClosed() != ORVEX_OK) return nullptr;
                              return ORVEX::StatementHandleAccess::handOut(record_->rowSet,
                                                                           record_->rowSetLive);
                            });
}

ORVEX_UpdatableRowSet* ORVEX_ResultSet::getUpdatableRowSet() {
  return ORVEX::inItemFrame(resultSetStorage(), static_cast<ORVEX_UpdatableRowSet*>(nullptr),
                            [&](ResultSet& r) -> ORVEX_UpdatableRowSet* {
                              if (r.assertNotClosed() != ORVEX_OK) return nullptr;
                              r.error().clear();
                              return ORVEX::StatementHandleAccess::handOut(
                                  record_->updatableRowSet, record_->updatableRowSetLive);
                            });
}

ORVEX_ResultSetMetaData* ORVEX_ResultSet::getResultSetMetaData() {
  ORVEX::ResultSetStorage* storage = resultSetStorage();
  return ORVEX::inItemFrame(storage, static_cast<ORVEX_ResultSetMetaData*>(nullptr),
                            [&](ResultSet& r) -> ORVEX_ResultSetMetaData* {
                              ORVEX::ResultSetMetaData* metadata = r.getResultSetMetaData();
                              if (metadata == nullptr) return nullptr;
                              ORVEX::StatementHandleAccess::fill(record_->metadata, metadata,
                                                                 storage->connection);
                              return ORVEX::StatementHandleAccess::handOut(record_->metadata,
                                                                           record_->metadataLive);
                            });
}

ORVEX_Statement* ORVEX_ResultSet::getStatement() {
  return ORVEX::inItemFrame(resultSetStorage(), static_cast<ORVEX_Statement*>(nullptr),
                            [&](ResultSet&) { return record_->owner; });
}

bool ORVEX_ResultSet::isUpdatable() {
  return ORVEX::inItemFrame(resultSetStorage(), false, [](ResultSet& r) {
    return r.getConcurrency() == ORVEX_Statement::CONCUR_UPDATABLE;
  });
}

ORVEX_ResultSet::RecordFormat ORVEX_ResultSet::getRecordFormat() {
  return ORVEX::inItemFrame(resultSetStorage(), ROW_RECORD, [](ResultSet& r) {
    return static_cast<RecordFormat>(r.getRecordFormat());
  });
}

// ---- Figures and the replay context ----

std::int64_t ORVEX_ResultSet::getServerProcessingTime() const {
  return ORVEX::inItemFrame(resultSetStorage(), std::int64_t{0},
                            [](ResultSet& r) { return r.getServerProcessingTime(); });
}

std::int64_t ORVEX_ResultSet::getServerCPUTime() const {
  return ORVEX::inItemFrame(resultSetStorage(), std::int64_t{0},
                            [](ResultSet& r) { return r.getServerCPUTime(); });
}

std::int64_t ORVEX_ResultSet::getServerMemoryUsage() const {
  return ORVEX::inItemFrame(resultSetStorage(), std::int64_t{0},
                            [](ResultSet& r) { return r.getServerMemoryUsage(); });
}

ORVEX_WorkloadReplayContext* ORVEX_ResultSet::getWorkloadReplayContext() {
  return ORVEX::inItemFrame(resultSetStorage(), static_cast<ORVEX_WorkloadReplayContext*>(nullptr),
                            [&](ResultSet& r) {
                              if (replayContext_ == nullptr) {
                                replayContext_ = ORVEX::StatementHandleAccess::makeReplayContext(
                                    *record_->allocator, r.getWorkloadReplayContext());
                              }
                              return replayContext_;
                            });
}

bool ORVEX_ResultSet::hasWorkloadReplayResultHash() const {
  return ORVEX::inItemFrame(resultSetStorage(), false,
                            [](ResultSet& r) { return r.hasReplayHash(); });
}

const char* ORVEX_ResultSet::getWorkloadReplayResultHash() const {
  return ORVEX::inItemFrame(resultSetStorage(), static_cast<const char*>(nullptr),
                            [](ResultSet& r) { return r.getReplayHash().data(); });
}

void ORVEX_ResultSet::clearWorkloadReplayResultHash() {
  ORVEX::inItemFrame(resultSetStorage(), [](ResultSet& r) { r.clearReplayHash(); });
}
