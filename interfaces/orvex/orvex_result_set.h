// The result handles: ORVEX_ResultSet (cursor moves, column binding,
// reading one column of the current row), ORVEX_RowSet (the rows of the
// current fetch) and ORVEX_UpdatableRowSet (modifications are not
// supported).
//
// A result set handle is made by its statement handle (getResultSet) and
// lives until that statement's next execute or its release; its row set,
// updatable row set and metadata handles live as long as it. The frames
// are those of orvex_statement.h: unless marked otherwise a method holds
// the API mutex of the result set's connection; the result set clears its
// own error as the operation starts. Failure values: ORVEX_NOT_OK, false,
// 0 or null unless given with the method.
//
// Column numbers are 1-based. A few negative ones are pseudo columns of
// getObject without a start position: -10 the fetch size (a 4-byte
// integer whatever the host type), -11 and -12 with ORVEX_HOSTTYPE_INT8
// the server CPU time and memory usage of the fetches; with cached-view
// timestamps on the connection -1 and -2 are the cached view's maximum age
// and last refresh; any other is runtime error 76 ("Invalid column index
// (%d)").
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/retcode.h"

class ORVEX_ResultSetMetaData;
class ORVEX_Statement;
class ORVEX_WorkloadReplayContext;

namespace ORVEX {
class ResultSet;
struct ResultSetRecord;
struct ResultSetStorage;
struct StatementHandleAccess;
}  // namespace ORVEX

class ORVEX_RowSet : public ORVEX_ConnectionItem {
 public:
  // Fills the bound columns of the rows of the row set; ORVEX_INVALID_OBJECT
  // when the result set has no row set (closed).
  ORVEX_Retcode fetch();
  // Positions nothing: runtime error 89 or 90 before the first or after the
  // last row, 58 for a position outside the row set, else 4.
  ORVEX_Retcode setPos(std::uint32_t row);
  const std::int32_t* getRowStatus() const;
  // The rows the last fetch placed in the row set.
  int getRowsAffected() const;
  // Column `column` of the current row into `buffer` (`bufferSize` bytes,
  // `hostType`), its length in `*lengthIndicator` (-1 for NULL),
  // zero-terminated with `terminate`: ORVEX_OK, ORVEX_DATA_TRUNC (a
  // further call goes on with the rest), ORVEX_NO_DATA_FOUND, or a failure
  // (ORVEX_INVALID_OBJECT without row set). A failure's error shows on the
  // row set and on its result set handle.
  ORVEX_Retcode getObject(int column, ORVEX_HostType hostType, void* buffer,
                          std::int64_t* lengthIndicator, std::int64_t bufferSize,
                          bool terminate = true);
  ORVEX_Retcode getObject(int column, ORVEX_HostType hostType, void* buffer,
                          std::int64_t* lengthIndicator, std::int64_t bufferSize,
                          std::int64_t startPosition, bool terminate = true);
  ORVEX_RowSet& operator=(const ORVEX_RowSet&) = default;

 protected:
  friend struct ORVEX::ResultSetRecord;
  friend struct ORVEX::StatementHandleAccess;
  explicit ORVEX_RowSet(ORVEX::ConnectionItemStorage* storage) noexcept
      : ORVEX_ConnectionItem(storage) {}
  ~ORVEX_RowSet() = default;
  ORVEX_RowSet(const ORVEX_RowSet&) = default;

  // The storage of a live handle with its implementation, else null.
  ORVEX::ResultSetStorage* resultSetStorage() const noexcept;
  ORVEX_Retcode readColumn(int column, ORVEX_HostType hostType, void* buffer,
                           std::int64_t* lengthIndicator, std::int64_t bufferSize,
                           std::int64_t* startPosition, bool terminate);
};

class ORVEX_UpdatableRowSet : public ORVEX_RowSet {
 public:
  // Not supported: ORVEX_INVALID_OBJECT, nothing else happens.
  ORVEX_Retcode insertRow(std::uint32_t row);
  ORVEX_Retcode updateRow(std::uint32_t row);
  ORVEX_Retcode deleteRow(std::uint32_t row);
  ORVEX_Retcode putData(void* data, std::int64_t* lengthIndicator);
  ORVEX_UpdatableRowSet& operator=(const ORVEX_UpdatableRowSet&) = default;

 private:
  friend struct ORVEX::ResultSetRecord;
  friend struct ORVEX::StatementHandleAccess;
  explicit ORVEX_UpdatableRowSet(ORVEX::ConnectionItemStorage* storage) noexcept
      : ORVEX_RowSet(storage) {}
  ~ORVEX_UpdatableRowSet() = default;
  ORVEX_UpdatableRowSet(const ORVEX_UpdatableRowSet&) = default;
};

class ORVEX_ResultSet : public ORVEX_ConnectionItem {
 public:
  enum RecordFormat : int {
    ROW_RECORD = 1,  // the rows as the server sends them
  };

  // Moves: ORVEX_OK on a row, ORVEX_NO_DATA_FOUND where there is none, or
  // a failure. A forward-only result set refuses moves back (runtime error
  // 91); relative(0) stays, and from before the first row relative(n)
  // moves to row n.
  ORVEX_Retcode next();
  ORVEX_Retcode previous();
  ORVEX_Retcode first();
  ORVEX_Retcode last();
  ORVEX_Retcode absolute(std::int64_t row);
  ORVEX_Retcode relative(std::int64_t offset);
  std::int64_t getRowNumber() const;
  void close();
  // Field frame.
  bool isClosed();
  // The number of rows; -1 while unknown.
  std::int64_t getResultCount() const;
  void setFetchSize(int fetchSize);
  void setRowSetSize(std::uint32_t size);
  std::uint32_t getRowSetSize() const;
  ORVEX_Retcode setBindingType(std::uint64_t rowSize);
  // Unlocked: the application must not bind while another thread uses the
  // result set.
  ORVEX_Retcode bindColumn(std::uint32_t column, ORVEX_HostType hostType, void* data,
                           std::int64_t* lengthIndicator, std::int64_t bufferSize,
                           bool terminate = true);
  ORVEX_Retcode bindColumn(std::uint32_t column, ORVEX_HostType hostType, void* data,
                           std::int64_t* lengthIndicator, std::int64_t* positionIndicator,
                           std::int64_t bufferSize, bool terminate = true);
  ORVEX_Retcode clearColumns();
  // Column `column` of the current row, as ORVEX_RowSet::getObject; the
  // form without start position also reads the pseudo columns above.
  ORVEX_Retcode getObject(int column, ORVEX_HostType hostType, void* buffer,
                          std::int64_t* lengthIndicator, std::int64_t bufferSize,
                          bool terminate = true);
  ORVEX_Retcode getObject(int column, ORVEX_HostType hostType, void* buffer,
                          std::int64_t* lengthIndicator, std::int64_t bufferSize,
                          std::int64_t startPosition, bool terminate = true);
  // Null when the result set is closed (the error on the result set).
  ORVEX_RowSet* getRowSet();
  ORVEX_UpdatableRowSet* getUpdatableRowSet();
  // The description of the columns; null without one.
  ORVEX_ResultSetMetaData* getResultSetMetaData();
  // Field frame: the statement handle that made this one.
  ORVEX_Statement* getStatement();
  bool isUpdatable();
  // Failure value ROW_RECORD.
  RecordFormat getRecordFormat();
  std::int64_t getServerProcessingTime() const;
  std::int64_t getServerCPUTime() const;
  std::int64_t getServerMemoryUsage() const;
  ORVEX_WorkloadReplayContext* getWorkloadReplayContext();
  bool hasWorkloadReplayResultHash() const;
  // The replay hash text (valid until the next call on the result set);
  // null without one.
  const char* getWorkloadReplayResultHash() const;
  void clearWorkloadReplayResultHash();

  ORVEX_ResultSet& operator=(const ORVEX_ResultSet&) = default;

 private:
  friend struct ORVEX::StatementHandleAccess;
  explicit ORVEX_ResultSet(ORVEX::ConnectionItemStorage* storage) noexcept
      : ORVEX_ConnectionItem(storage) {}
  ~ORVEX_ResultSet() = default;
  ORVEX_ResultSet(const ORVEX_ResultSet&) = default;

  // The storage of a live handle with its implementation, else null.
  ORVEX::ResultSetStorage* resultSetStorage() const noexcept;

  ORVEX::ResultSetRecord* record_ = nullptr;  // null when it could not be allocated
  ORVEX_WorkloadReplayContext* replayContext_ = nullptr;  // made on first use
};
