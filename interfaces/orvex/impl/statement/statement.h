// ORVEX::Statement: the statement of a logical connection behind every
// exported ORVEX_Statement, and the base of the prepared statement. It
// keeps the settings an application gives it (result set type,
// concurrency, holdability, maximum rows, cursor name, command
// information, row array size, query timeout), the results of its last
// execution (result sets, rows affected, row status, server statistics,
// print lines, workload replay context) and its profile counters.
//
// The operations live in files of their own:
//   statement.cpp                 construction, destruction, properties,
//                                 the request parts of command information
//                                 and holdability, the counters
//   statement_direct_execution.cpp  execute, sendSQL, sendCommand
//   statement_reply_parsing.cpp   parseReply, parseResult, the result sets
//   sql_reply_options.cpp         the key operations replies ask for
//   statement_results.cpp         rows affected, row status, the statement
//                                 context, resetResults; multiple results
//   statement_batch.cpp           batches of SQL texts
//
// Rules this class keeps:
// * Every operation runs under the connection's API mutex (taken by the
//   exported call); the statement has no lock of its own. The one shared
//   datum it touches, the connection's cursor counter, is atomic there.
// * Errors go to the statement's own list, each operation clearing it
//   where it says so; failures are reported by return code.
// * Everything it owns lives on its connection's allocator; its result
//   sets are dropped (their server cursors released) before they are
//   destroyed, at the latest when the statement ends.
//
// The library orvex_statement (interfaces/orvex/impl/statement/) holds the statements of a logical
// connection (ORVEX::Statement): object and properties, direct execution with its request building
// and resend loop, reply parsing and result-set creation, the SQL reply options (the key
// administration they ask for is not built: runtime error 4 from the connection), rows affected and
// statement context, the print lines of the replies (PrintLineQueue), batches of SQL texts
// (statement_batch.cpp), the command text in the command encoding (command_text.h); the statement
// factory installed behind every connection of a program that links the library
// (statement_factory_installation.cpp), which makes statements, and prepared statements through the
// maker orvex_preparedstatement installs (prepared_statement_maker.h; without it runtime error 4).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_item_state.h"
#include "interfaces/orvex/impl/connection/exported_statement_list.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/workload_replay_context.h"
#include "interfaces/orvex/impl/statement/print_line_queue.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/retcode.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/map.h"
#include "zqt/base/short_vector.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Communication::Protocol {
class ResultSetMetaDataPart;
class RequestSegment;
}  // namespace Communication::Protocol

namespace ORVEX {

class ReplyPacket;
class RequestPacket;
class TranslatorArray;

// A reply's parts by the result set they belong to (RESULTSETOPTIONS,
// WORKLOAD REPLAY CONTEXT): views into the reply.
using ResultSetPartMap = zqtc::map<Session::ResultSetId, Communication::Protocol::Part>;

class Statement : public ConnectionItem,
                  public ConnectionItemState,
                  public ResultSetOwner,
                  public Session::ConnectionStatement {
 public:
  using Counters = Session::StatementCounters;
  using Encoding = ORVEX_StringEncodingType::Encoding;

  // The request flags of a direct execution (0x240A with a forced site)
  // and the bit that makes a request a PREPARE.
  static constexpr std::uint32_t DIRECT_EXECUTE_FLAGS = 0x200A;
  static constexpr std::uint32_t FORCE_ROUTED_FLAG = 0x0400;
  static constexpr std::uint32_t PREPARE_FLAG = 0x10;
  // Profile counters the statement counts itself.
  static constexpr std::size_t RESULT_SET_ID_WITHOUT_ROWS_COUNTER = 12;
  static constexpr std::size_t DIRECT_EXECUTIONS_COUNTER = 21;
  static constexpr std::size_t COMMAND_INFO_COUNTER = 39;

  // ---- Construction and lifetime (statement.cpp) ----

  // A statement of `connection`: row status {-2}, rows affected -1,
  // result set type 1, concurrency 11, the connection's default
  // holdability (20 unless CURSORHOLDABILITYTYPE chose another), the
  // connection's transaction counter, the cursor name "SQLCURS_" and the
  // connection's next cursor number. Raises zqtc::bad_alloc.
  explicit Statement(const Session::StatementRoles& connection);
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Drops and destroys the result sets (dropResultSets), then the batch.
  ~Statement() override;

  ErrorTraceRuntime* getErrorTraceRuntime() const noexcept override;
  Error& error() noexcept { return itemErrors(); }
  // The roles of its connection it holds and hands on to what it makes.
  const Session::StatementRoles& connection() const noexcept { return connection_; }

  // ---- ResultSetOwner ----

  const Session::ItemRoles& ownerConnection() noexcept override { return connection_; }
  const ConnectionItem& ownerItem() const noexcept override { return *this; }
  const EncodedString& ownerCursorName() const noexcept override { return cursorName(); }
  bool ownerReconnected() const noexcept override { return isReconnected(); }
  std::uint32_t ownerQueryTimeout() const noexcept override { return queryTimeout_; }
  void countInOwner(std::size_t index, std::uint64_t n) noexcept override { counters_[index] += n; }

  // ---- Session::ConnectionStatement ----

  void setReconnected() noexcept override { ConnectionItemState::setReconnected(); }
  Counters& profileCounters() noexcept override { return counters_; }

  // ---- Virtual operations (the prepared statement overrides several) ----

  // True when the statement holds at least one result.
  virtual bool isQuery() const noexcept;
  // Batches of SQL texts.
  virtual ORVEX_Retcode addBatch(const char* sql, std::int64_t length, Encoding encoding) noexcept;
  virtual ORVEX_Retcode executeBatch() noexcept;
  virtual ORVEX_Retcode clearBatch() noexcept;
  // After the connection's transaction was rolled back: nothing here.
  void onRollback() noexcept override {}
  // Reads the reply of an execution: its rows affected, statement context,
  // reply options, print lines and result sets (statement_reply_parsing.cpp).
  // `describe` (may be null) tells whether the reply described its result
  // anew; `columnMetaData` is a prepared statement's column description
  // (null: none). 0, 100 (no rows), 1 with the error, or the reply
  // options' result.
  virtual ORVEX_Retcode parseResult(const ReplySegment& segment, bool* describe,
                                    std::int32_t connectionId, TranslatorArray* columnMetaData);
  // parseResult of the reply's first segment; runtime error 79 without one.
  virtual ORVEX_Retcode parseReply(ReplyPacket& reply, bool* describe,
                                   TranslatorArray* columnMetaData);
  virtual bool updateParseInfo() noexcept;
  // Clears the reconnected flag and the print lines; with `clearResultSet`
  // closes and destroys the result sets; rows affected 0; the workload
  // replay context cleared. 0.
  virtual ORVEX_Retcode resetResults(bool clearResultSet) noexcept;
  virtual std::int16_t getFunctionCode() const noexcept { return functionCode_; }
  // Consulted only when a PREPARE request is built.
  virtual bool getPrepareContextFlag() const noexcept { return false; }
  virtual void handleTableParameterPart(const Communication::Protocol::TableLocationPart&) {}
  virtual void handlePartitionInformation(const Communication::Protocol::PartitionInformationPart&,
                                          bool /*first*/) {}
  // The SQL REPLY OPTIONS part (sql_reply_options.cpp).
  virtual ORVEX_Retcode handleSQLReplyOptions(Communication::Protocol::SQLReplyOptionsPart& part);
  // The column description the result set is to use when the reply's
  // metadata differs from the caller's: here the argument.
  virtual TranslatorArray* updateColumnMetaData(TranslatorArray* columns) noexcept {
    return columns;
  }

  // ---- Properties (statement.cpp) ----

  void setMaxRows(std::uint32_t maxRows) noexcept;
  std::uint32_t getMaxRows() noexcept;
  void setResultSetType(std::int32_t type) noexcept;
  std::int32_t getResultSetType() const noexcept { return resultSetType_; }
  void setResultSetConcurrencyType(std::int32_t concurrency) noexcept;
  std::int32_t getResultSetConcurrencyType() noexcept;
  // Also empties the connection's parse-info cache.
  void setResultSetHoldability(std::int32_t holdability) noexcept;
  std::int32_t getResultSetHoldability() noexcept;
  // Null buffer: 1, nothing changes. Length -1: command information unset.
  ORVEX_Retcode setCommandInfo(const char* text, std::int64_t length, std::int32_t line) noexcept;
  ORVEX_Retcode setCursorName(const void* name, std::int64_t length, Encoding encoding) noexcept;
  ORVEX_Retcode getCursorName(void* buffer, Encoding encoding, std::int64_t bufferSize,
                              std::int64_t* length) noexcept;
  const EncodedString& getCursorNameText() const noexcept { return cursorName(); }
  ORVEX_Retcode getTableName(void* buffer, Encoding encoding, std::int64_t bufferSize,
                             std::int64_t* length) noexcept;
  std::uint64_t getRowArraySize() const noexcept { return rowStatus_.size(); }
  // 0 or above 4294967295: runtime error 56.
  ORVEX_Retcode setRowArraySize(std::uint64_t size) noexcept;
  std::int32_t* getRowStatus() noexcept { return rowStatus_.data(); }
  ORVEX_Retcode getLastInsertedKey(std::int32_t column, std::int32_t hostType, void* buffer,
                                   std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                   bool terminate) noexcept;
  // The current result; null (errors untouched) when there is none.
  ResultSet* getResultSet() noexcept;
  ORVEX_Retcode getPrintLine(std::int32_t hostType, void* buffer, std::int64_t* lengthIndicator,
                             std::int64_t bufferSize, bool terminate) noexcept;
  // False in a write transaction or at isolation level 2 or higher.
  bool canUseAnyPhysicalConnection() const;
  void setQueryTimeout(std::uint32_t seconds) noexcept { queryTimeout_ = seconds; }
  std::uint32_t getQueryTimeout() const noexcept { return queryTimeout_; }
  bool isDeferredRowsAffected() const noexcept { return deferredRowsAffected_; }
  bool wasAutoCommitAtSend() const noexcept { return autoCommitAtSend_; }
  std::uint64_t getTransactionNumber() const noexcept { return transactionNumber_; }
  const zqtc::short_vector<ResultSet*, 1>& results() const noexcept { return results_; }
  // The workload replay figures of the last reply, for the application
  // (traced); workloadReplayContext() is the same without the trace.
  WorkloadReplayContext& getWorkloadReplayContext() noexcept;
  WorkloadReplayContext& workloadReplayContext() noexcept { return workloadReplayContext_; }
  std::uint64_t getCounter(std::size_t index) const noexcept { return counters_[index]; }

  // ---- Request building and counters (statement.cpp) ----

  // The COMMANDINFO part when command information is set: false with
  // runtime error 67 on `error` when it does not fit.
  bool addCommandInfo(Communication::Protocol::RequestSegment& segment, Error& error) noexcept;
  // The holdability bits of the segment's command options.
  void addHoldabilityCommandOptions(Communication::Protocol::RequestSegment& segment) noexcept;
  void countFunctionCode() noexcept;
  // Adds the counters into `target` (28 and 29 stay out) and zeroes them.
  void collectCounters(Counters& target) noexcept;
  // Drops and destroys every result set; the results become empty.
  void dropResultSets() noexcept;
  // The cached-view values of `key` from the RESULTSETOPTIONS parts.
  void getCachedViewTimestamp(ResultSetPartMap& options, const Session::ResultSetId& key,
                              ResultSet::CachedView& out) noexcept;

  // ---- Direct execution (statement_direct_execution.cpp) ----

  // Runs `sql` (`length` bytes, -3 zero-terminated, in `encoding`),
  // converted to the command encoding (CESU-8, or UTF-8 without CESU8SQL).
  ORVEX_Retcode execute(const char* sql, std::int64_t length, Encoding encoding, bool recycle,
                        bool allowedWhileReconnecting) noexcept;
  // The body: resets the results, chooses the physical connection, sends
  // (again after a reconnect or the loss of a secondary session) and
  // parses the reply.
  ORVEX_Retcode execute(const EncodedString& sql, bool recycle,
                        bool allowedWhileReconnecting) noexcept;
  // The cursor checks, the request packet, sendCommand.
  ORVEX_Retcode sendSQL(std::int32_t connectionId, const EncodedString& sql, ReplyPacket& reply,
                        Error& error, std::uint32_t* flags, bool allowedWhileReconnecting) noexcept;
  // One EXECUTEDIRECT (or PREPARE with flag 0x10) segment, sent.
  ORVEX_Retcode sendCommand(std::int32_t connectionId, RequestPacket& request,
                            const EncodedString& sql, std::uint32_t* flags, ReplyPacket& reply,
                            Error& error, bool allowedWhileReconnecting) noexcept;

  // ---- Reply parsing (statement_reply_parsing.cpp) ----

  // One result set from the parts of its key, appended to the results: 0,
  // or 1 (a memory failure counted; unshared translators destroyed).
  ORVEX_Retcode createResultSet(const Session::ResultSetId& key, TranslatorArray* translators,
                                bool sharedTranslators,
                                const Communication::Protocol::Part& resultSetPart,
                                bool rowNotFound, bool closed,
                                const ResultSet::CachedView& cachedView, bool hasReplayHash,
                                const zqtc::string& replayHash) noexcept;
  // One translator per column descriptor of `part`, appended to `array`:
  // 0, or 1 with the error.
  ORVEX_Retcode parseResultSetMetaData(Communication::Protocol::ResultSetMetaDataPart& part,
                                       TranslatorArray& array);
  // The workload replay result hash of `key`.
  void retrieveWorkloadReplayResultHash(ResultSetPartMap& replay, const Session::ResultSetId& key,
                                        bool& hasHash, zqtc::string& hash) noexcept;

  // ---- Rows affected, row status, statement context (statement_results.cpp) ----

  void setRowStatus(std::uint64_t row, std::int64_t count) noexcept;
  void extractRowsAffected(const Communication::Protocol::RowsAffectedPart& part,
                           std::int64_t& count) noexcept;
  std::int64_t getRowsAffected() noexcept;
  void resetDiagnosticData() noexcept;
  void updateDiagnosticData(Communication::Protocol::StatementContextPart& part) noexcept;
  // The figures of one STATEMENT CONTEXT part as updateDiagnosticData reads
  // them: the times added, the memory usage the largest seen, traced.
  void addDiagnosticData(std::int64_t processing, std::int64_t cpu, std::int64_t memory) noexcept;
  void parseStatementContext(ReplyPacket& reply) noexcept;
  std::int64_t getServerProcessingTime() noexcept;
  std::int64_t getServerCPUTime() noexcept;
  std::int64_t getServerMemoryUsage() noexcept;
  // Multiple results.
  ORVEX_Retcode getMoreResults(std::int32_t iterationMode, bool useColumnBindings) noexcept;
  bool hasNextResult() noexcept;
  ORVEX_Retcode addMetaResultSet(const ResultSet::CachedView& cachedView) noexcept;

 protected:
  // What a prepared statement's reply handling sets.
  void setFunctionCode(std::int16_t code) noexcept { functionCode_ = code; }
  // A request of `autoCommit` was sent now: what sendCommand records.
  void recordSend(bool autoCommit) noexcept;
  std::int64_t& rowsAffected() noexcept { return rowsAffected_; }

 private:
  // The statement of the constructor above on `allocator`, the connection's
  // (asked for once for every member that takes it).
  Statement(const Session::StatementRoles& connection, zqtc::allocator& allocator);
  // The reply parsing with its local state (statement_reply_parsing.cpp).
  friend class ReplyParse;

  Session::StatementRoles connection_;
  Counters counters_{};
  zqtc::short_vector<std::int32_t, 1> rowStatus_;  // one entry unless the row array is larger
  std::int64_t rowsAffected_ = -1;
  bool deferredRowsAffected_ = false;
  bool autoCommitAtSend_ = false;
  std::int64_t serverProcessingTime_ = 0;
  std::int64_t serverCPUTime_ = 0;
  std::int64_t serverMemoryUsage_ = 0;
  WorkloadReplayContext workloadReplayContext_;
  std::int16_t functionCode_ = 0;
  // Room for a name the connection gives ("SQLCURS_" and up to ten digits)
  // in the statement itself.
  static constexpr std::size_t CURSOR_NAME_ROOM = 24;
  // The cursor name, written from cursorNumber_ when first read.
  const EncodedString& cursorName() const noexcept;
  mutable InlineEncodedString<CURSOR_NAME_ROOM> m_cursorname;
  // The number of the default name drawn at construction, until the name
  // is written (0 then).
  mutable std::uint32_t cursorNumber_;
  std::int32_t resultSetType_;
  std::int32_t holdability_;
  std::uint64_t transactionNumber_;
  std::int32_t concurrency_;
  EncodedString commandInfoText_;  // ASCII
  std::int32_t commandInfoLine_ = 0;
  bool commandInfoUnset_ = true;
  std::uint32_t maxRows_ = 0;
  zqtc::short_vector<ResultSet*, 1> results_;  // owned, in reply order
  std::uint64_t currentResult_ = 0;
  zqtc::vector<EncodedString>* batch_ = nullptr;  // owned; null until addBatch
  std::uint32_t queryTimeout_ = 0;
  PrintLineQueue printLines_;
};

}  // namespace ORVEX
