// ORVEX::PreparedStatement: a statement that prepares one SQL text on the
// server and executes it with bound parameters, once or for an array of
// parameter rows, behind every exported ORVEX_PreparedStatement.
//
// The operations live in files of their own:
//   prepared_statement.cpp            construction, destruction, the
//                                     statement overrides, metadata
//   prepared_statement_prepare.cpp    prepare, the PREPARE reply, the cache
//   prepared_statement_binding.cpp    bindParameter, bindParameterAddr,
//                                     setBindingType, setBatchSize,
//                                     clearParameters
//   prepared_statement_execute.cpp    dispatchExecute, the EXECUTE request
//                                     (its PARAMETERS part grown when a row
//                                     does not fit), rows affected per row,
//                                     the re-prepare after error 716
//   prepared_statement_output.cpp     getObject on the output parameters,
//                                     the bound output buffers filled
//   prepared_statement_output_lobs.cpp  the LOB output parameters: their
//                                     ReadLOBs, piecewise reads, handles
//   prepared_statement_data_at_execute.cpp  nextParameter, putData
//   prepared_statement_itab.cpp       executeItab and what the internal-table
//                                     writer and reader use of the statement
//   prepared_statement_brisc_streams.cpp  the round trips of BRISC stream
//                                     parameters after an execution
//   prepared_statement_lobs.cpp       the LOB parameters: their WriteLOBs,
//                                     the data behind the rows, the
//                                     locators of the reply, WRITELOB
//                                     requests, the handles' putData
//   prepared_statement_table_parameters.cpp  table parameters (runtime error 4)
//
// Rules this class keeps:
// * A parameter's value always travels as a parameter field, converted by
//   its translator; nothing of it is ever spliced into the SQL text.
// * Every operation runs under the connection's API mutex (the exported
//   bind calls excepted: the application must not bind on a statement
//   another thread executes). Errors go to the statement's own list.
// * The statement holds one reference of its parse information, given
//   back (its server statement dropped when it was the last) when it
//   prepares another text or ends; its result sets go first.
// * Bindings lend the application's buffers; nothing is copied before
//   execute reads them, and getObject writes no more than the buffer size.
//
// The library orvex_preparedstatement (interfaces/orvex/impl/preparedstatement/) holds the prepared
// statements (ORVEX::PreparedStatement): prepare with the parse information (ParseInfo, reference
// counted, both metadata interfaces, the statement id per physical connection) from the
// connection's parse-information cache or a PREPARE reply (the parameter descriptors read and
// checked, parameter_descriptors.h), binding by value and by address, column-wise and row-wise,
// execution with the PARAMETERS part written by the translators (the packet grown when a row does
// not fit), array execution with each row's status, the re-prepare after error 716, output
// parameters (getObject; the LOB ones read through ReadLOBs and handles the statement hosts,
// prepared_statement_output_lobs.cpp), data at execute (nextParameter, putData; large LOB values of
// a write streamed in WRITELOB requests as they come), a single execution sent to the server of its
// row's partition (prepared_statement_partition_routing.cpp), the LOB parameters (WriteLOBs, the
// data behind the rows, the locators of the reply, WRITELOB requests, the handles' pieces,
// prepared_statement_lobs.cpp); the parameter metadata interface (parameter_metadata.h); the maker
// installed behind the statement factory in every program that links the library
// (prepared_statement_maker_installation.cpp); the internal-table writer and reader that
// executeItab makes (itab_writer.h, itab_reader.h: EXECUTE ITAB, INSERT NEXT ITAB and FETCH NEXT
// ITAB with the chunks of orvex_itab, prepared_statement_itab.cpp). A query's internal-table
// parameter travels whole as one chunk; table parameters answer runtime error 4
// (prepared_statement_table_parameters.cpp).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/lob/lob.h"
#include "interfaces/orvex/impl/lob/lob_hosts.h"
#include "interfaces/orvex/impl/preparedstatement/output_row.h"
#include "interfaces/orvex/impl/preparedstatement/parse_info.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/translators/parameter.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/vector.h"

class BriscItabParamData_v0_0;

namespace ORVEX {

class ItabReader;
class ItabWriter;
class ReplyPacket;
class RequestPacket;

class PreparedStatement : public Statement,
                          public ReadLOBHost,
                          public WriteLOBHost,
                          public LOBOwner {
 public:
  // The request flags of a PREPARE (0x2412 with a forced site) and of an
  // EXECUTE.
  static constexpr std::uint32_t PREPARE_FLAGS = 0x2212;
  static constexpr std::uint32_t EXECUTE_FLAGS = 0x200A;
  // The server's error for a statement id it prepared for another plan.
  static constexpr std::int32_t STATEMENT_REPREPARE_CODE = 716;

  // ---- Construction and lifetime (prepared_statement.cpp) ----

  explicit PreparedStatement(const Session::StatementRoles& connection);
  // Drops the result sets, then gives the parse information back.
  ~PreparedStatement() override;

  // ---- Prepare (prepared_statement_prepare.cpp) ----

  // Prepares `sql` (`length` bytes, -3 zero-terminated, in `encoding`):
  // the cached parse information of the same text when the cache holds
  // one, else a PREPARE round trip. ORVEX_OK, ORVEX_SUCCESS_WITH_INFO, or
  // ORVEX_NOT_OK with the error (62 for an empty text, 74 for a malformed
  // one, 79 for a reply without statement id or with a broken parameter
  // description).
  ORVEX_Retcode prepare(const char* sql, std::int64_t length, Encoding encoding) noexcept;
  // Prepares the parse information's text again on physical connection
  // `connectionId` and records the new statement id there.
  ORVEX_Retcode reprepare(std::int32_t connectionId) noexcept;

  // ---- Binding (prepared_statement_binding.cpp) ----

  // Binds parameter `index` (1-based) to `data` (one value per row, the
  // rows `size` bytes apart column-wise, or the binding type apart
  // row-wise), its length indicators at `indicator` (may be null); `scale`
  // is kept for NUMERIC. 0 gives runtime error 55, a negative size 87.
  ORVEX_Retcode bindParameter(std::uint32_t index, std::int32_t hostType, void* data,
                              std::int64_t* indicator, std::int64_t size, std::int64_t precision,
                              std::int64_t scale, bool terminate) noexcept;
  // The same with `data` an array of one value address per row.
  ORVEX_Retcode bindParameterAddr(std::uint32_t index, std::int32_t hostType, void* data,
                                  std::int64_t* indicator, std::int64_t size, bool terminate,
                                  bool replay) noexcept;
  // 0: column-wise; else the byte size of one row of a row-wise binding.
  ORVEX_Retcode setBindingType(std::uint64_t rowSize) noexcept;
  std::uint64_t getBindingType() const noexcept { return bindingType_; }
  // The number of parameter rows (runtime error 56 for 0).
  ORVEX_Retcode setBatchSize(std::uint32_t size) noexcept;
  // Forgets every binding (and a data-at-execute exchange under way).
  ORVEX_Retcode clearParameters(bool clearBindings, bool clearData) noexcept;
  // The binding of parameter `index`; null when none.
  const Conversion::Parameter* getParameterBinding(std::uint32_t index) const noexcept;

  // ---- Execution (prepared_statement_execute.cpp) ----

  // execute(false); an array execution when the batch size is above 1.
  ORVEX_Retcode dispatchExecute() noexcept;
  // Sends the bound rows: ORVEX_OK, ORVEX_SUCCESS_WITH_INFO,
  // ORVEX_NO_DATA_FOUND, ORVEX_NEED_DATA when a value is to be supplied
  // with putData first, or a failure with the error. Each row's status is
  // what the server reported for it; a row it reported nothing for stays
  // failed. Output parameters bound with a buffer take their values there;
  // ORVEX_DATA_TRUNC when one was truncated. `onlyPutTableParameters` is
  // for table parameters (not built).
  ORVEX_Retcode execute(bool onlyPutTableParameters) noexcept;
  void setDirectExecuteMode(bool on) noexcept { directExecuteMode_ = on; }
  bool isDirectExecuteMode() const noexcept { return directExecuteMode_; }

  // ---- Split array execution (prepared_statement_split_batch.cpp) ----

  // Every row over the physical connection of its partition, through the
  // installed executor (split_batch_executor.h): the row statuses preset
  // to failed, then the executor's result.
  ORVEX_Retcode executeBatch2() noexcept;
  // An array whose table lives on several servers, sent as it stands: the
  // executor is installed, two rows or more, a partitioning tree naming two
  // locations or more, the connection splits batches, no LOB parameter.
  bool splitsBatch() const noexcept;
  // What the executor reads and sets.
  std::int64_t& batchRowsAffected() noexcept { return rowsAffected(); }
  Conversion::ConnectionSettings batchTranslatorSettings() const noexcept {
    return translatorSettings();
  }
  // The SQL trace of the parameter rows, the executor's too: the heading
  // before row 1 and the number of row `row` (1-based) of `rows` (row 1,
  // every tenth, the last); the value row of parameter `index` as
  // `translateInput` answered `rc` for it.
  void traceRowNumber(std::uint64_t row, std::uint64_t rows) noexcept;
  void traceInputValue(std::uint32_t index, const Conversion::Parameter& binding, ORVEX_Retcode rc,
                       std::int64_t row, std::int64_t rowSize, bool supplied,
                       bool encrypted) noexcept;

  // ---- Data at execute (prepared_statement_data_at_execute.cpp) ----

  // The next parameter whose value the application supplies: ORVEX_NEED_DATA
  // with its index and bound data address; after the last one the
  // execution runs and its result is returned. Outside an exchange runtime
  // error 97. The 16-bit form refuses an index above 32767 (error 75).
  ORVEX_Retcode nextParameterByIndex(std::int32_t& index, void*& address) noexcept;
  ORVEX_Retcode nextParameter(std::int16_t& index, void*& address) noexcept;
  // One piece of the current parameter's value (`indicator`: its byte
  // length, -3 zero-terminated, -1 NULL; null: the binding's buffer length).
  ORVEX_Retcode putData(const void* data, const std::int64_t* indicator) noexcept;

  // ---- Output parameters (prepared_statement_output.cpp) ----

  // Output parameter `index` (1-based, an OUT or IN OUT parameter) of the
  // last execution into `buffer` (`size` bytes, never more):
  // ORVEX_OK, ORVEX_DATA_TRUNC with the full length in the indicator, or a
  // failure (75 for an index that is not an output parameter, 142 when the
  // execution sent no output parameters). With `startPosition` (1-based;
  // 0 counts as 1) the value from that byte or character on, as a piece of
  // a piecewise read: the indicator then holds the length from there, and
  // a position past the end gives ORVEX_NO_DATA_FOUND.
  ORVEX_Retcode getObject(std::int32_t index, std::int32_t hostType, void* buffer,
                          std::int64_t* indicator, std::int64_t size, bool terminate,
                          const std::int64_t* startPosition = nullptr) noexcept;

  // ---- Metadata ----

  // The parse information (null before a prepare); not a new reference.
  ParseInfo* getParseInfo() const noexcept { return parseInfo_; }
  ParameterMetaData* getParameterMetaData() noexcept;
  ResultSetMetaData* getResultSetMetaData() noexcept;

  // ---- Internal tables (prepared_statement_itab.cpp) ----

  // Makes the statement's internal-table writer (function codes 2 and 3)
  // or reader (5 and 6) for the parameter record `record` (an
  // ExecuteModifyParamData_v0_0 or ExecuteReadParamData_v0_0), replacing
  // the one before; sends nothing. Runtime error 86 without record, 64
  // without prepare, 140 for a version other than 0.0, 152 for a record
  // without table or memory, 145 for another function code.
  ORVEX_Retcode executeItab(void* record, bool localOperation) noexcept;
  // The current writer or reader; null when none. Owned by the statement.
  ItabWriter* getItabWriter() noexcept { return itabWriter_.get(); }
  ItabReader* getItabReader() noexcept { return itabReader_.get(); }
  // Ends the writer and the reader (a reader's open result closed on the
  // server first): what a new prepare or execute does.
  void dropItabTransfers() noexcept;
  // The physical connection of one execution and the statement id there
  // (prepared there first when it is not yet); `primary`: the
  // transaction's primary; `byPartition`: that of the partition of the
  // bound row when the partitioning tree decides one.
  ORVEX_Retcode selectPhysicalConnectionAndStatementId(std::int32_t& connectionId,
                                                       Session::StatementId& statement,
                                                       bool primary = false,
                                                       bool byPartition = false) noexcept;
  // The physical connection of a single execution of the first bound row
  // (prepared_statement_partition_routing.cpp): that of the server the
  // tree places the row on; where it places none, one of the servers that
  // hold the table, by the connection's strategy (a partitioned table's
  // row only when the table lies on one server). 0 when neither applies
  // (the caller's choice stands then), or, with `failed` set, when the
  // connection chosen cannot be had (its error in the list).
  std::int32_t routeOfFirstRow(bool& failed) noexcept;
  // The tree's site of the first bound row; false when it decides none.
  bool decideFirstRowPartition(SiteTypeVolumeId& site) noexcept;

  // ---- Table parameters (prepared_statement_table_parameters.cpp); the
  // workload replay keeps no output-parameter hash ----

  ORVEX_Retcode setTableParameter(std::uint32_t parameter, std::uint32_t columns, bool flag,
                                  std::uint32_t rows) noexcept;
  const char* getWorkloadReplayOutputParameterHash() const noexcept { return nullptr; }
  bool hasWorkloadReplayOutputParameterHash() const noexcept { return false; }

  // ---- The LOB parameters (prepared_statement_lobs.cpp) ----

  // A piece of the value of a LOB parameter bound as a LOB handle, sent in
  // WRITELOB requests; close sends its end.
  ORVEX_Retcode putData(LOB& lob, const void* data, const std::int64_t* lengthIndicator,
                        ORVEX_StringEncodingType::Encoding encoding) override;
  ORVEX_Retcode putData(LOB& lob, const void* data, const std::int64_t* lengthIndicator) override;
  // A write handle's close sends its end; a read handle's closes its
  // ReadLOB.
  ORVEX_Retcode closeLOB(LOB* lob) override;

  // ---- The LOB output parameters (prepared_statement_output_lobs.cpp) ----

  // The reads of a handle handed out for a LOB output parameter, through
  // its ReadLOB (READLOB round trips on the physical connection the
  // execution ran on); its length; the search (FINDLOB). A handle of an
  // execution before the last one is refused (runtime error 118).
  ORVEX_Retcode getDataWithPattern(LOB& lob, void* data, std::int64_t* lengthIndicator,
                                   std::int64_t size, std::int64_t* position, const void* pattern,
                                   std::int64_t patternLength, std::int64_t* foundPosition,
                                   bool terminate, bool fromHandle) override;
  ORVEX_Retcode getData(LOB& lob, void* data, std::int64_t* lengthIndicator, std::int64_t size,
                        std::int64_t* position, bool terminate, bool fromHandle) override;
  std::int64_t getLength(LOB& lob) override;
  // An output parameter's LOB is not kept alive: 1, nothing changed (for
  // true with runtime error 4).
  ORVEX_Retcode setKeepAlive(bool keepAlive, LOBOwner** ownerField, LOB** handleField,
                             bool quiet) override;
  ReadLOBHost* getReadLOBHost() noexcept override { return this; }
  ReadLOBHost* lobReadHost() noexcept override { return this; }
  WriteLOBHost* lobWriteHost() noexcept override { return this; }
  Error& lobErrors() noexcept override { return itemErrors(); }
  const ConnectionItem& lobErrorItem() const noexcept override { return *this; }
  zqtc::allocator& lobAllocator() noexcept override { return itemAllocator(); }
  Session::ItemHome* lobConnection() noexcept override { return &connection().home; }

  // ---- Statement overrides ----

  bool isQuery() const noexcept override;
  ORVEX_Retcode addBatch(const char* sql, std::int64_t length, Encoding encoding) noexcept override;
  ORVEX_Retcode executeBatch() noexcept override;
  bool getPrepareContextFlag() const noexcept override { return true; }

 private:
  friend class VersionedItabReader;
  friend class VersionedItabWriter;

  // One value supplied at execute time.
  struct SuppliedValue {
    explicit SuppliedValue(zqtc::allocator& a) noexcept : bytes(a) {}
    std::uint32_t parameter = 0;  // 1-based
    std::uint64_t row = 0;
    zqtc::vector<std::uint8_t> bytes;
    bool hasData = false;
    bool isNull = false;
    // A LOB value: its pieces may go to the server as they come
    // (`streamed`), once the execution is sent.
    bool lob = false;
    bool streamed = false;
  };

  // The binding of both bind calls; with the SQL trace on it writes the
  // binding heading and the binding row.
  ORVEX_Retcode bind(std::uint32_t index, std::int32_t hostType, void* data,
                     std::int64_t* indicator, std::int64_t size, std::int64_t scale, bool terminate,
                     bool addressBinding) noexcept;
  // The PREPARE round trip of `text` on `connectionId`, its reply read
  // into `info` (a new one: the whole description; else the statement id).
  ORVEX_Retcode executePrepare(ParseInfo& info, std::int32_t connectionId, bool describe) noexcept;
  ORVEX_Retcode readPrepareReply(ReplyPacket& reply, ParseInfo& info, bool describe);
  ORVEX_Retcode readParameterMetaData(const Communication::Protocol::Part& part, ParseInfo& info);
  // The TABLE LOCATION and PARTITION INFO parts into `info` (a TABLE
  // LOCATION after a PARTITION INFO is not read). Raises zqtc::bad_alloc.
  void readRoutingParts(const ReplySegment& segment, ParseInfo& info);
  // Gives the parse information back and forgets the last execution's
  // output and data-at-execute state.
  void releaseParseInfo() noexcept;

  // The checks before an execution: runtime error 64 without prepare, 68
  // for an input parameter without binding.
  ORVEX_Retcode checkBindings() noexcept;
  // True when a bound indicator of an input parameter asks for data at
  // execute; the supplied values then wait for putData.
  bool collectDataAtExecute();
  // One EXECUTE round trip with every row, then the reply read.
  ORVEX_Retcode sendExecute() noexcept;
  // The LOB values supplied at execute go to the server piece by piece
  // from value `from` (an index of supplied_) on: the execution is sent
  // with those values open, the pieces value `from` collected so far
  // follow in WRITELOB requests (prepared_statement_data_at_execute.cpp).
  ORVEX_Retcode startStreamingLOBs(std::size_t from) noexcept;
  // One piece of the streamed value `v` in WRITELOB requests, through the
  // parameter's translator (Translator::putData); `last` ends the value.
  ORVEX_Retcode streamPiece(const SuppliedValue& v, const void* data, std::uint64_t length,
                            bool last) noexcept;
  // The host type of the data supplied at execute for a parameter bound
  // with `hostType`: a LOB host type's pieces are the value's bytes or
  // characters (BLOB binary, the CLOBs their encoding), never a LOB
  // variable; any other host type is its own.
  static std::int32_t suppliedHostType(std::int32_t hostType) noexcept;
  // The end of a data-at-execute exchange.
  void endDataAtExecute() noexcept;
  // The rows of the bound parameters into `part`, parameter `leftOut`
  // (1-based; 0 none) left out.
  ORVEX_Retcode fillParameters(RequestPacket& packet,
                               Communication::Protocol::RequestSegment& segment,
                               Communication::Protocol::Part& part, std::uint32_t leftOut = 0);
  // The request packet grown (doubling, at most to the connection's packet
  // size limit) for a field that did not fit into `fields`, which then
  // views the part in the new buffer with its row state kept: false with
  // the error (runtime error 211 at the limit).
  bool growParameters(RequestPacket& packet, Communication::Protocol::RequestSegment& segment,
                      Communication::Protocol::ParametersPart& fields) noexcept;
  ORVEX_Retcode readExecuteReply(ReplyPacket& reply);
  // True when the reply segment holds a BRISC INPUT STREAM or BRISC OUTPUT
  // STREAM part.
  static bool carriesBRISCStreams(const ReplySegment& segment) noexcept;
  // Answers the stream parts of `reply` with BRISC STREAM requests on
  // `connectionId`, round after round, until the server's reply holds no
  // stream part: that reply is then in `reply`. ORVEX_OK, or the failure
  // of a round with its error (104 for a stream no bound parameter has,
  // 109 for an output stream without rows, 115 for a part too short for
  // its table id, the procedures' errors).
  ORVEX_Retcode handleBRISCStreams(ReplyPacket& reply, std::int32_t connectionId) noexcept;
  // The 1-based index of the bound BRISC STREAM parameter whose stream
  // block has table id `tableId`; 0 when none.
  std::uint32_t streamParameterOf(std::int32_t tableId) const noexcept;
  // The WriteLOB of a LOB parameter's row, its descriptor in the row:
  // 0, 5 when the descriptor does not fit, 1 with the error.
  ORVEX_Retcode addWriteLOB(Conversion::Translator& translator,
                            Communication::Protocol::ParametersPart& part,
                            const Conversion::Parameter& binding,
                            const Conversion::TranslatorItem& item, std::int64_t row);
  // As much LOB data as fits behind the rows of the PARAMETERS part.
  ORVEX_Retcode handleLOBsForExecute(Communication::Protocol::ParametersPart& part) noexcept;
  // The locators of the execute reply given to the unfinished WriteLOBs,
  // then WRITELOB requests on `connectionId` until their data is sent.
  ORVEX_Retcode handleLOBWrite(ReplyPacket& reply, std::int32_t connectionId) noexcept;
  // A piece supplied at execute on its way to its value's WriteLOB: the
  // parameter's translator and item (whose WriteLOB it is), the bound host
  // type, the bytes not yet sent, and after a request the bytes it took.
  struct PieceOfValue {
    Conversion::Translator* translator = nullptr;
    Conversion::TranslatorItem* item = nullptr;
    std::int32_t hostType = 0;
    const std::uint8_t* data = nullptr;
    std::int64_t length = 0;
    std::int64_t consumed = 0;
  };
  // One WRITELOB request of the pieces of `lobs` (put-data ones: their
  // current piece; with `piece`, that piece of `only` put through its
  // translator) until each is sent or the request is full: 0 or the
  // failure.
  ORVEX_Retcode sendWriteLOBRequest(Conversion::WriteLOB* only, bool forPutData,
                                    bool closeAtEnd, bool& more,
                                    PieceOfValue* piece = nullptr) noexcept;
  // One piece of a handle's value (`encoding` 0: that of its host type).
  ORVEX_Retcode putPiece(LOB& lob, const void* data, const std::int64_t* lengthIndicator,
                         std::int32_t encoding) noexcept;
  // The LOBs of the last execution dropped: WriteLOBs and handles.
  void releaseLOBParameters() noexcept;
  // The kept output row converted into the bound buffer of every bound OUT
  // and IN OUT parameter (by address: the first row's address), each
  // bounded by its buffer length: ORVEX_OK, ORVEX_SUCCESS_WITH_INFO,
  // ORVEX_DATA_TRUNC when any was truncated (the others still filled, the
  // indicator of the truncated one holding the full length), or
  // ORVEX_NOT_OK when a conversion failed.
  ORVEX_Retcode fillOutputBindings() noexcept;
  // The field of output parameter `index` in the kept output row: false
  // with runtime error 59 when the row does not hold it whole.
  bool locateOutputField(std::int32_t index, const std::uint8_t*& field,
                         std::uint64_t& length) noexcept;
  // The value of LOB output parameter `index` (`target` its translator,
  // `field` its descriptor): into a LOB variable a handle hosted by the
  // statement; else piecewise into `buffer`, consecutive reads of one
  // parameter going on where the last stopped (`startPosition`, when
  // given, 1-based; 0 counts as 1).
  ORVEX_Retcode readOutputLOB(Conversion::Translator& target, std::int32_t index,
                              const std::uint8_t* field, std::uint64_t length,
                              std::int32_t hostType, void* buffer, std::int64_t* indicator,
                              std::int64_t size, bool terminate,
                              const std::int64_t* startPosition) noexcept;
  // The close of a read handle of a LOB output parameter: its ReadLOB
  // closed (runtime error 118 for one this statement does not hold).
  ORVEX_Retcode closeOutputLOB(LOB& lob) noexcept;
  // getObject's conversion, without its trace and keeping the errors.
  ORVEX_Retcode convertOutputParameter(std::int32_t index, std::int32_t hostType, void* buffer,
                                       std::int64_t* indicator, std::int64_t size, bool terminate,
                                       const std::int64_t* startPosition = nullptr) noexcept;
  // The row counts of a ROWSAFFECTED part into the row status.
  void setRowsAffected(const Communication::Protocol::Part& part) noexcept;
  // The value supplied at execute for row `row` of parameter `index`, or null.
  const SuppliedValue* suppliedValue(std::uint32_t index, std::uint64_t row) const noexcept;
  Conversion::ConnectionSettings translatorSettings() const noexcept;

  ParseInfo* parseInfo_ = nullptr;                // one reference; null before prepare
  // The internal-table reader's parameters: the 1-based index of the one
  // input parameter bound as BRISC ITAB (0 for none; runtime error 70 for
  // two); the valid record it is bound to, or null with the error (152 for
  // none, or one without table, memory or a whole table, 140 for another
  // version, 153 for a chunk outside its memory); the PARAMETERS part of
  // the bound row without the internal-table parameter (none when it is
  // the only input parameter).
  ORVEX_Retcode findItabParameter(std::uint32_t& index) noexcept;
  const BriscItabParamData_v0_0* itabParameterRecord(std::uint32_t index) noexcept;
  ORVEX_Retcode writeItabQueryParameters(RequestPacket& packet,
                                         Communication::Protocol::RequestSegment& segment,
                                         std::uint32_t itabParameter) noexcept;
  // The row counts of a completed internal table: rows affected their sum,
  // the row status of the rows the list holds.
  void takeItabRowCounts(const Communication::Protocol::Part& part, std::uint32_t rows) noexcept;

  zqtc::vector<Conversion::Parameter> bindings_;  // by index - 1; host type 0: not bound
  std::uint64_t bindingType_ = 0;
  bool directExecuteMode_ = false;
  // The OUTPUTPARAMETERS row of the last execution, where its reply holds it.
  OutputRow outputRow_;
  bool hasOutputRow_ = false;
  // Data at execute: the values still to be supplied, in order.
  zqtc::vector<SuppliedValue> supplied_;
  bool dataAtExecute_ = false;
  std::size_t currentSupplied_ = 0;  // index into supplied_ + 1; 0: none asked for yet
  // The bytes of LOB values collected for the execution so far, and, once
  // the execution went with LOB values open, its result.
  std::uint64_t collectedLOBBytes_ = 0;
  bool streamingLOBs_ = false;
  ORVEX_Retcode streamedExecuteResult_ = ORVEX_OK;
  zqtc::allocated_ptr<ItabWriter> itabWriter_;
  zqtc::allocated_ptr<ItabReader> itabReader_;
  // The physical connection the last execution ran on (its LOB locators').
  std::int32_t lobConnectionId_ = 0;
  // The physical connection whose reply brought the output row (that of
  // its LOB locators), and the piecewise read of a LOB output parameter.
  std::int32_t outputConnectionId_ = 0;
  std::int32_t outputLOBIndex_ = 0;
  std::int64_t outputLOBPosition_ = 1;
};

}  // namespace ORVEX
