// The statement handles: ORVEX_Statement runs SQL texts directly and hands
// out the result sets of the execution; ORVEX_PreparedStatement (derived
// from it) stands for a prepared statement; ORVEX_BatchPreparedStatement
// is an unsupported placeholder; ORVEX_WorkloadReplayContext shows the
// workload-replay figures of a statement or result set.
//
// A statement handle is made by ORVEX_Connection::createStatement and ends
// with ORVEX_Connection::releaseStatement or the release of its
// connection. It owns the handles it hands out: the result set handles of
// its execution (the current one and those getMoreResults moved on from,
// with their row set and metadata handles) and its replay context. Every
// execute destroys the result set handles of the execution before it, so
// an application keeps none across executes.
//
// Frames (orvex_connection.h): every method first refuses a handle that is
// not live or has no implementation (the no-implementation path and the
// failure value, given with the method where it is not ORVEX_NOT_OK,
// false, 0 or null). Unless marked otherwise, a method then holds the API
// mutex of the statement's connection for the whole call; the statement
// clears its own error as the operation starts, and errors are read with
// error() on the handle.
//
// A prepared statement handle also owns its two metadata handles (of its
// parameters and of its result columns), which describe whatever text it
// prepared last and live as long as the statement handle.
#pragma once

#include <cstdint>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"

class ORVEX_ItabChunkMetadata;
class ORVEX_ItabDescriptor;
class ORVEX_ItabReader;
class ORVEX_ItabWriter;
class ORVEX_ParameterMetaData;
class ORVEX_ResultSet;
class ORVEX_ResultSetMetaData;
class ORVEX_ResultSetShm;
class ORVEX_ShmDescriptor;
class ORVEX_WorkloadReplayContext;

namespace ORVEX {
class PreparedStatement;
class Statement;
class WorkloadReplayContext;
struct PreparedStatementRecord;
struct StatementHandleAccess;
struct StatementRecord;
struct StatementStorage;
}  // namespace ORVEX

class ORVEX_Statement : public ORVEX_ConnectionItem {
 public:
  using Encoding = ORVEX_StringEncodingType::Encoding;

  // What getMoreResults closes of the results before the new current one.
  enum MultipleResultSetIterationMode : int {
    CLOSE_CURRENT_RESULT = 1,  // the one that was current
    KEEP_CURRENT_RESULT = 2,   // nothing (as any value but 1 and 3)
    CLOSE_ALL_RESULTS = 3,     // every earlier one
  };
  enum ResultSetType : int {
    FORWARD_ONLY = 1,
    SCROLL_INSENSITIVE = 2,  // refused by direct execution
    SCROLL_SENSITIVE = 3,    // scrollable with the connect property SCROLLABLERESULT
  };
  enum ConcurrencyType : int {
    CONCUR_UPDATABLE = 10,  // refused by direct execution
    CONCUR_READ_ONLY = 11,
  };
  enum HoldabilityType : int {
    HOLD_CURSORS_OVER_COMMIT = 20,
    CLOSE_CURSORS_AT_TRANSACTION_END = 21,
    HOLD_CURSORS_OVER_ROLLBACK = 22,
    HOLD_CURSORS_OVER_COMMIT_AND_ROLLBACK = 23,
  };

  // Runs `sql` (`length` bytes, -3: zero-terminated, in `encoding`; the
  // short forms: terminated, ASCII) after destroying the result set
  // handles of the previous execution.
  ORVEX_Retcode execute(const char* sql, std::int64_t length, Encoding encoding);
  ORVEX_Retcode execute(const char* sql);
  ORVEX_Retcode execute(const char* sql, Encoding encoding);
  ORVEX_Retcode executeBatch();
  ORVEX_Retcode addBatch(const char* sql, std::int64_t length, Encoding encoding);
  ORVEX_Retcode addBatch(const char* sql, Encoding encoding);
  ORVEX_Retcode addBatch(const char* sql);
  void clearBatch();

  // The handle of the current result; null when the execution has none
  // (or no memory for the handle is left). The handle lives until the
  // statement's next execute or its release.
  ORVEX_ResultSet* getResultSet();
  // Makes the next result current (`mode` closes earlier ones): ORVEX_OK,
  // ORVEX_NO_DATA_FOUND past the last, or a failure. The previous result
  // set handle stays valid (its result may be closed) until the next
  // execute.
  ORVEX_Retcode getMoreResults(MultipleResultSetIterationMode mode = CLOSE_CURRENT_RESULT,
                               bool useColumnBindings = false);
  bool hasNextResult() const;
  bool isQuery() const;
  // -1 while unknown.
  std::int64_t getRowsAffected() const;
  // Field frame.
  bool isDeferredRowsAffected() const;
  const std::int32_t* getRowStatus() const;
  std::uint32_t getBatchSize() const;
  void setMaxRows(std::uint32_t maxRows);
  std::uint32_t getMaxRows() const;
  // Does nothing.
  void setResultSetFetchSize(int) {}
  // Field frame: stored as 0 when the connection does not support query
  // time-outs.
  void setQueryTimeout(std::uint32_t seconds);
  std::uint32_t getQueryTimeout();
  void setResultSetType(ResultSetType type);
  // Field frame; failure value FORWARD_ONLY.
  ResultSetType getResultSetType();
  void setResultSetConcurrencyType(ConcurrencyType type);
  // Failure value CONCUR_READ_ONLY.
  ConcurrencyType getResultSetConcurrencyType();
  void setResultSetHoldability(HoldabilityType holdability);
  // Failure value HOLD_CURSORS_OVER_COMMIT.
  HoldabilityType getResultSetHoldability();
  void setCursorName(const char* name, std::int64_t length, Encoding encoding);
  ORVEX_Retcode getCursorName(void* buffer, Encoding encoding, std::int64_t bufferSize,
                              std::int64_t* lengthIndicator) const;
  ORVEX_Retcode getTableName(void* buffer, Encoding encoding, std::int64_t bufferSize,
                             std::int64_t* lengthIndicator) const;
  ORVEX_Retcode setCommandInfo(const char* text, std::int64_t length, int lineNumber);
  ORVEX_Retcode getLastInsertedKey(int column, ORVEX_HostType hostType, void* buffer,
                                   std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                   bool terminate);
  // The next line of the server's print output, ORVEX_NO_DATA_FOUND when
  // none is left.
  ORVEX_Retcode getPrintLine(ORVEX_HostType hostType, void* buffer, std::int64_t* lengthIndicator,
                             std::int64_t bufferSize, bool terminate);
  // The figures of the last execution (microseconds, microseconds, bytes).
  std::int64_t getServerProcessingTime() const;
  std::int64_t getServerCPUTime() const;
  std::int64_t getServerMemoryUsage() const;
  int getKernelVersion() const;
  // Field frame: the connection handle the statement was made by.
  ORVEX_Connection* getConnection();
  // The function code of the last reply and what it says.
  std::int16_t getFunctionCode() const;
  bool isDML() const;              // 2, 3, 4
  bool isProcedureCall() const;    // 8, 9
  bool isQueryCall() const;        // 5, 6, 9
  bool isUpdateCall() const;       // 2, 3, 4, 6, 8, 9
  bool isBRISCStreamRequest() const;  // 21
  // The statement's replay context handle, made on the first call.
  ORVEX_WorkloadReplayContext* getWorkloadReplayContext();

  ORVEX_Statement& operator=(const ORVEX_Statement&) = default;

 protected:
  friend struct ORVEX::StatementHandleAccess;
  explicit ORVEX_Statement(ORVEX::ConnectionItemStorage* storage) noexcept
      : ORVEX_ConnectionItem(storage) {}
  ~ORVEX_Statement() = default;
  ORVEX_Statement(const ORVEX_Statement&) = default;

  // Without locking of their own, and only on a handle the caller found
  // live (a frame's call, or the handle's destruction): the current
  // result's handle, made when there is none yet; the result set handles of
  // the execution destroyed.
  ORVEX_ResultSet* getResultSetInternal();
  void clearResultSet();

  // The storage of a live handle with its implementation, else null (the
  // frames take the no-implementation path then).
  ORVEX::StatementStorage* statementStorage() const noexcept;
  // The storage of a handle the caller's frame already found live with its
  // implementation (statementStorage): not checked again.
  ORVEX::StatementStorage* frameStorage() const noexcept;

  ORVEX::StatementRecord* record_ = nullptr;              // null when it could not be allocated
  ORVEX_WorkloadReplayContext* replayContext_ = nullptr;  // made on first use
};

// A prepared statement: prepare a text once, bind its parameters (by value
// or by address, column-wise or row-wise, for a batch of rows) and execute
// it, possibly many times. The unsupported calls (executeItab with
// descriptors, executeInsertItab) return ORVEX_NOT_OK and touch nothing;
// startBatch, endBatch and addBatchParameters are not supported:
// ORVEX_INVALID_OBJECT on a handle with a statement, the frame's
// ORVEX_NOT_OK on one without. executeItab with a parameter record makes
// the internal-table writer or reader that getItabWriter and getItabReader
// then hand out (orvex_itab.h; null when there is none); table parameters
// record runtime error 4 ("Feature (%s) not implemented yet ...").
class ORVEX_PreparedStatement : public ORVEX_Statement {
 public:
  // Prepares `sql` (`length` bytes, -3 zero-terminated) after destroying
  // the result set handles of the previous execution.
  ORVEX_Retcode prepare(const char* sql, std::int64_t length, Encoding encoding);
  ORVEX_Retcode prepare(const char* sql);
  ORVEX_Retcode prepare(const char* sql, Encoding encoding);
  // Executes with the bound rows (an array execution above batch size 1;
  // getRowStatus then holds each row's count or failure): ORVEX_OK,
  // ORVEX_NEED_DATA when putData is to supply values first, or a failure.
  ORVEX_Retcode execute();
  ORVEX_Retcode executeItab(void* descriptor, bool flag);
  ORVEX_Retcode executeItab(ORVEX_ItabDescriptor& descriptor, bool flag);
  ORVEX_Retcode executeItab(ORVEX_ShmDescriptor& shm, ORVEX_ItabDescriptor& descriptor,
                            std::uint32_t count, bool flag);
  ORVEX_Retcode executeInsertItab(ORVEX_ItabDescriptor& descriptor, bool flag);
  ORVEX_Retcode executeInsertItab(ORVEX_ShmDescriptor& shm, ORVEX_ItabDescriptor& descriptor,
                                  ORVEX_ItabChunkMetadata& chunk, bool flag);
  ORVEX_Retcode bindParameter(std::uint32_t index, ORVEX_HostType hostType, void* data,
                              std::int64_t* lengthIndicator, std::int64_t bufferSize,
                              bool terminate = true);
  ORVEX_Retcode bindParameter(std::uint32_t index, ORVEX_HostType hostType, void* data,
                              std::int64_t* lengthIndicator, std::int64_t bufferSize,
                              std::int64_t precision, std::int64_t scale, bool terminate = true);
  ORVEX_Retcode bindParameterAddr(std::uint32_t index, ORVEX_HostType hostType, void* data,
                                  std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                  bool terminate = true);
  ORVEX_Retcode bindParameterAddrWorkloadReplay(std::uint32_t index, ORVEX_HostType hostType,
                                                void* data, std::int64_t* lengthIndicator,
                                                std::int64_t bufferSize, bool terminate,
                                                bool replay);
  ORVEX_Retcode setBindingType(std::uint64_t rowSize);
  ORVEX_Retcode setBatchSize(std::uint32_t size);
  ORVEX_Retcode clearParameters();
  ORVEX_Retcode setTableParameter(std::uint32_t parameter, std::uint32_t columns, bool flag,
                                  std::uint32_t rows);
  ORVEX_Retcode putTableParameters();
  ORVEX_Retcode nextParameter(std::int16_t& index, void*& address);
  ORVEX_Retcode nextParameterByIndex(int& index, void*& address);
  ORVEX_Retcode nextParameterByIndex(std::int16_t& index, void*& address);
  ORVEX_Retcode putData(void* data, std::int64_t* lengthIndicator);
  // Output parameter `index` (1-based) of the last execution into `buffer`,
  // never more than `bufferSize` bytes: ORVEX_DATA_TRUNC with the full
  // length in the indicator when it does not fit. Index -11 (-12) with
  // host type INT8: the server CPU time (memory usage) of the execution.
  ORVEX_Retcode getObject(int index, ORVEX_HostType hostType, void* buffer,
                          std::int64_t* lengthIndicator, std::int64_t bufferSize,
                          bool terminate = true);
  // A piece of output parameter `index`, as ORVEX_RowSet::getObject with a
  // start position reads a column: the value from byte or character
  // `startPosition` on (1-based; 0 counts as 1), its length from there in
  // the indicator, ORVEX_DATA_TRUNC while more follows the piece,
  // ORVEX_NO_DATA_FOUND for a position past the end. A long value is so
  // read in pieces of a buffer's size instead of into one buffer of its
  // whole length.
  ORVEX_Retcode getObject(int index, ORVEX_HostType hostType, void* buffer,
                          std::int64_t* lengthIndicator, std::int64_t bufferSize,
                          std::int64_t startPosition, bool terminate = true);
  ORVEX_Retcode startBatch();
  ORVEX_Retcode endBatch();
  ORVEX_Retcode addBatchParameters(std::uint32_t count);
  ORVEX_ParameterMetaData* getParameterMetaData();
  ORVEX_ResultSetMetaData* getResultSetMetaData();
  ORVEX_ItabWriter* getItabWriter();
  ORVEX_ItabReader* getItabReader();
  // Not supported (orvex_result_set_shm.h): null.
  ORVEX_ResultSetShm* getResultSetShm() { return nullptr; }
  // Null and false: no replay hash of output parameters is received.
  const char* getWorkloadReplayOutputParameterHash() const;
  bool hasWorkloadReplayOutputParameterHash() const;

  ORVEX_PreparedStatement& operator=(const ORVEX_PreparedStatement&) = default;

 private:
  friend struct ORVEX::StatementHandleAccess;
  explicit ORVEX_PreparedStatement(ORVEX::ConnectionItemStorage* storage) noexcept
      : ORVEX_Statement(storage) {}
  ORVEX_PreparedStatement(const ORVEX_PreparedStatement&) = default;
  ~ORVEX_PreparedStatement() = default;

  // Runtime error 4 naming `feature` on the statement.
  ORVEX_Retcode notBuilt(const char* feature) const;
  // Both forms of getObject; `startPosition` null: the whole value.
  ORVEX_Retcode readOutput(int index, ORVEX_HostType hostType, void* buffer,
                           std::int64_t* lengthIndicator, std::int64_t bufferSize,
                           const std::int64_t* startPosition, bool terminate);

  ORVEX::PreparedStatementRecord* metadata_ = nullptr;  // owned; its two metadata handles
};

// Not supported; never made (ORVEX_Connection::createBatchPreparedStatement)
// and holds nothing.
class ORVEX_BatchPreparedStatement {
 public:
  ORVEX_Retcode addForExecution(const char*, std::int64_t, ORVEX_StringEncodingType::Encoding) {
    return ORVEX_NOT_OK;
  }
  ORVEX_Retcode addForPreparation(const char*, std::int64_t, ORVEX_StringEncodingType::Encoding) {
    return ORVEX_NOT_OK;
  }
  ORVEX_Statement* getStatement(std::int64_t) { return nullptr; }
  ORVEX_PreparedStatement* getPreparedStatement(std::int64_t) { return nullptr; }
  ORVEX_Retcode execute() { return ORVEX_NOT_OK; }
  void close() {}
  ORVEX_BatchPreparedStatement& operator=(const ORVEX_BatchPreparedStatement&) = default;

 private:
  ORVEX_BatchPreparedStatement() = default;
  ~ORVEX_BatchPreparedStatement() = default;
};

// The workload-replay figures a statement or result set received; 0 for
// each when the handle points at nothing. Takes no lock.
class ORVEX_WorkloadReplayContext {
 public:
  std::int64_t getCpuTime() const noexcept;
  std::int64_t getWaitTime() const noexcept;
  std::int64_t getMemoryUsed() const noexcept;
  std::int64_t getNetworkSendingTime() const noexcept;
  std::int64_t getNetworkReceivingTime() const noexcept;
  std::int64_t getLockWaitDuration() const noexcept;
  std::int64_t getCompileTime() const noexcept;
  std::int64_t getStatementDependencyWaitTime() const noexcept;
  std::int64_t getExecutionTime() const noexcept;
  std::int64_t getExecutionOpenTime() const noexcept;
  std::int64_t getExecutionFetchTime() const noexcept;
  std::int64_t getExecutionCloseTime() const noexcept;
  // 9223372036854775807 on a fresh or cleared context.
  std::int64_t getWorkloadReplayRequestStatus() const noexcept;
  // The twelve figures 0, the request status the largest 64-bit value.
  void clear() noexcept;
  ORVEX_WorkloadReplayContext& operator=(const ORVEX_WorkloadReplayContext&) = default;

 private:
  friend struct ORVEX::StatementHandleAccess;
  explicit ORVEX_WorkloadReplayContext(ORVEX::WorkloadReplayContext* context) noexcept
      : context_(context) {}
  ~ORVEX_WorkloadReplayContext() = default;
  ORVEX_WorkloadReplayContext(const ORVEX_WorkloadReplayContext&) = default;

  std::int64_t figure(int index) const noexcept;

  ORVEX::WorkloadReplayContext* context_;  // not owned
};
