// ORVEX_RowSet and ORVEX_UpdatableRowSet: the rows of the current fetch of
// a result set, reached through the result set (their implementation
// item) and its row set.
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement_interface/item_frames.h"
#include "interfaces/orvex/impl/statement_interface/result_column_reading.h"
#include "interfaces/orvex/impl/statement_interface/statement_records.h"

ORVEX::ResultSetStorage* ORVEX_RowSet::resultSetStorage() const noexcept {
  return static_cast<ORVEX::ResultSetStorage*>(liveStorage());
}

ORVEX_Retcode ORVEX_RowSet::fetch() {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK, [](ORVEX::ResultSet& r) {
    ORVEX::RowSet* rowSet = r.getRowSet();
    return rowSet != nullptr ? rowSet->fetch() : ORVEX_INVALID_OBJECT;
  });
}

// Without a row set (a closed result set) as fetch.
ORVEX_Retcode ORVEX_RowSet::setPos(std::uint32_t row) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ORVEX::ResultSet& r) {
    ORVEX::RowSet* rowSet = r.getRowSet();
    return rowSet != nullptr ? rowSet->setPos(row) : ORVEX_INVALID_OBJECT;
  });
}

const std::int32_t* ORVEX_RowSet::getRowStatus() const {
  return ORVEX::inItemFrame(resultSetStorage(), static_cast<const std::int32_t*>(nullptr),
                            [](ORVEX::ResultSet& r) -> const std::int32_t* {
                              return r.getRowStatus();
                            });
}

int ORVEX_RowSet::getRowsAffected() const {
  return ORVEX::inItemFrame(resultSetStorage(), 0, [](ORVEX::ResultSet& r) {
    return static_cast<int>(r.getFetchedRows());
  });
}

ORVEX_Retcode ORVEX_RowSet::readColumn(int column, ORVEX_HostType hostType, void* buffer,
                                       std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                       std::int64_t* startPosition, bool terminate) {
  return ORVEX::inItemFrame(resultSetStorage(), ORVEX_NOT_OK, [&](ORVEX::ResultSet& r) {
    return ORVEX::readResultColumn(r, column, hostType, buffer, lengthIndicator, bufferSize,
                                   startPosition, terminate, ORVEX::ColumnReader::ROW_SET);
  });
}

ORVEX_Retcode ORVEX_RowSet::getObject(int column, ORVEX_HostType hostType, void* buffer,
                                      std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                      bool terminate) {
  return readColumn(column, hostType, buffer, lengthIndicator, bufferSize, nullptr, terminate);
}

ORVEX_Retcode ORVEX_RowSet::getObject(int column, ORVEX_HostType hostType, void* buffer,
                                      std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                      std::int64_t startPosition, bool terminate) {
  return readColumn(column, hostType, buffer, lengthIndicator, bufferSize, &startPosition,
                    terminate);
}

// Modifications are not supported.
ORVEX_Retcode ORVEX_UpdatableRowSet::insertRow(std::uint32_t) { return ORVEX_INVALID_OBJECT; }
ORVEX_Retcode ORVEX_UpdatableRowSet::updateRow(std::uint32_t) { return ORVEX_INVALID_OBJECT; }
ORVEX_Retcode ORVEX_UpdatableRowSet::deleteRow(std::uint32_t) { return ORVEX_INVALID_OBJECT; }
ORVEX_Retcode ORVEX_UpdatableRowSet::putData(void*, std::int64_t*) {
  return ORVEX_INVALID_OBJECT;
}
