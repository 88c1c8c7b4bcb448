// Reply parsing and result-set creation: the parts of an execution's
// reply segment read in order (result set ids and their metadata, first
// rows, rows affected, statement context, result set options, reply
// options, print lines), and one result set made per result set id with
// its fetch information and first chunk. The parts are judged against the
// segment's function code: a reply whose parts contradict it is broken
// (runtime error 79), never a success.
//
// The parse state lives in one ReplyParse for the call: views into the
// reply, and the translator arrays built for it, which it gives back
// unless a result set took them.
#include <cstring>
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/context_option_parts.h"
#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/metadata_parts.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/resultset/rows_part_check.h"
#include "interfaces/orvex/impl/resultset/translator_array.h"
#include "interfaces/orvex/impl/statement/column_translator_failure.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

bool isQueryFunctionCode(std::int16_t code) noexcept { return code == 5 || code == 6 || code == 9; }
bool isDMLFunctionCode(std::int16_t code) noexcept { return code >= 2 && code <= 4; }

// A new, empty translator array on `allocator`; raises zqtc::bad_alloc.
TranslatorArray* newArray(zqtc::allocator& allocator) {
  void* block = zqtc::allocator::allocate(allocator, sizeof(TranslatorArray));
  return new (block) TranslatorArray(allocator);
}

void releaseArray(TranslatorArray* array) noexcept {
  if (array == nullptr) return;
  zqtc::allocator& allocator = array->allocator();
  array->~TranslatorArray();
  zqtc::allocator::deallocate(allocator, array);
}

}  // namespace

class ReplyParse {
 public:
  // `trace` is the parse's method trace.
  ReplyParse(Statement& statement, TranslatorArray* callerColumns, const MethodTraceScope& trace)
      : s_(statement),
        c_(statement.connection_),
        trace_(trace),
        callerColumns_(callerColumns),
        allocator_(c_.home.getAllocator()),
        furtherParts_(allocator_),
        furtherKeys_(allocator_),
        furtherArrays_(allocator_),
        options_(allocator_),
        replay_(allocator_) {}
  ReplyParse(const ReplyParse&) = delete;
  ReplyParse& operator=(const ReplyParse&) = delete;
  // Gives back every array built here that no result set took.
  ~ReplyParse() {
    releaseArray(built_);
    for (TranslatorArray*& a : furtherArrays_) releaseArray(a);
  }

  ORVEX_Retcode run(const ReplySegment& segment, bool* describe, std::int32_t connectionId);

 private:
  // Reads the parts in order (those the validation kept when they are all,
  // ReplyPartCursor). The same walk gives the statement's workload
  // replay figures (WorkloadReplayContext::updateFromReply), from every
  // part, whatever the parse of one of them gives or raises.
  ORVEX_Retcode readParts(const ReplySegment& segment, bool* describe, std::int32_t connectionId);
  ORVEX_Retcode readPart(const Communication::Protocol::Part& part, bool* describe,
                         std::int32_t connectionId);
  ORVEX_Retcode takeMetadata(const P::Part& part, bool* describe);
  ORVEX_Retcode createResultSets();
  // createResultSet for one key; `array` is handed over unless `shared`.
  ORVEX_Retcode create(const Session::ResultSetId& key, TranslatorArray* array, bool shared,
                       const P::Part& part, bool rowNotFound, bool closed);
  // Whether the parts agree with the function code, which alone decides
  // whether the reply has a result: a query's code needs a result set id,
  // every other code allows neither an id nor rows (a RESULTSET part that
  // only says that no row was found is allowed).
  bool answersItsFunctionCode() const noexcept;
  // The translators the connection kept from an earlier result when they
  // describe `metadata` exactly (translator_array.h), now this parse's;
  // else null, and the connection keeps them.
  TranslatorArray* takeKeptColumns(const P::ResultSetMetaDataPart& metadata) noexcept;
  // The key the last RESULTSETID part named; false before the first.
  bool lastKey(Session::ResultSetId& key) const noexcept;
  void debugLine(const char* text, const char* detail = "") const noexcept;

  Statement& s_;
  const Session::StatementRoles& c_;
  const MethodTraceScope& trace_;
  TranslatorArray* callerColumns_;  // not owned
  // The figures the reply keeps from the connection's reply processing
  // (statement_figures.h); null: none.
  const StatementFigures* figures_ = nullptr;
  zqtc::allocator& allocator_;  // the connection's
  std::int16_t functionCode_ = 0;
  P::Part firstPart_;
  bool hasFirstPart_ = false;
  zqtc::vector<P::Part> furtherParts_;
  Session::ResultSetId firstKey_;
  zqtc::vector<Session::ResultSetId> furtherKeys_;
  std::uint32_t idCount_ = 0;
  TranslatorArray* built_ = nullptr;              // the first array when built here (owned)
  TranslatorArray* firstArray_ = nullptr;         // built_ or the caller's
  zqtc::vector<TranslatorArray*> furtherArrays_;  // owned
  std::uint32_t metadataAccepted_ = 0;
  std::uint32_t metadataParts_ = 0;
  bool metadataChanged_ = false;
  ResultSetPartMap options_;
  ResultSetPartMap replay_;
  std::int64_t rowsAffected_ = 0;
  bool partitionSeen_ = false;
  ORVEX_Retcode result_ = ORVEX_OK;
};

void ReplyParse::debugLine(const char* text, const char* detail) const noexcept {
  ConnectionTrace(c_.home.traceRuntime(), &c_.home)
      .line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING, text, detail);
}

bool ReplyParse::answersItsFunctionCode() const noexcept {
  if (isQueryFunctionCode(functionCode_)) return idCount_ != 0;
  if (idCount_ != 0) return false;
  const auto holdsRows = [](const P::Part& part) {
    return part.getArgumentCount() != 0 || part.getReadableLength() != 0;
  };
  if (hasFirstPart_ && holdsRows(firstPart_)) return false;
  for (const P::Part& part : furtherParts_) {
    if (holdsRows(part)) return false;
  }
  return true;
}

TranslatorArray* ReplyParse::takeKeptColumns(const P::ResultSetMetaDataPart& metadata) noexcept {
  // With the method trace on, the translators are built anew, so that the
  // trace shows every execution's building.
  if (TraceSwitches::isOn(TraceSwitches::methodSwitchFor(TRACE_SHIFT_METHOD))) return nullptr;
  if (c_.settings.sessionSettings().clientSideEncryptionVersion != 0) return nullptr;
  // Only TranslatorArray is a KeptColumns (kept_columns.h).
  auto* kept = static_cast<TranslatorArray*>(c_.home.keptColumns());
  if (kept == nullptr || !kept->describesExactly(metadata, c_.settings.translatorSettings())) {
    return nullptr;
  }
  c_.home.releaseKeptColumns();
  return kept;
}

bool ReplyParse::lastKey(Session::ResultSetId& key) const noexcept {
  if (idCount_ == 0) return false;
  key = idCount_ == 1 ? firstKey_ : furtherKeys_[furtherKeys_.size() - 1];
  return true;
}

ORVEX_Retcode ReplyParse::takeMetadata(const P::Part& part, bool* describe) {
  P::ResultSetMetaDataPart metadata(part);
  if (c_.settings.sessionSettings().clientSideEncryptionVersion != 0) {
    metadata.setExtensionPresent(true);
    metadata.scanColumnEntries();
  }
  const bool first = metadataParts_++ == 0;
  if (first && callerColumns_ != nullptr && callerColumns_->matchesMetaData(metadata)) {
    firstArray_ = callerColumns_;
    ++metadataAccepted_;
    return ORVEX_OK;
  }
  if (first && callerColumns_ != nullptr) metadataChanged_ = true;
  if (first && callerColumns_ == nullptr) {
    if (TranslatorArray* kept = takeKeptColumns(metadata)) {
      built_ = kept;
      firstArray_ = kept;
      ++metadataAccepted_;
      if (describe != nullptr) *describe = true;
      return ORVEX_OK;
    }
  }
  TranslatorArray* array = newArray(allocator_);
  if (first) {
    built_ = array;
    firstArray_ = array;
  } else {
    try {
      furtherArrays_.push_back(array);
    } catch (...) {
      releaseArray(array);
      throw;
    }
  }
  if (s_.parseResultSetMetaData(metadata, *array) != ORVEX_OK) return ORVEX_NOT_OK;
  ++metadataAccepted_;
  if (describe != nullptr) *describe = true;
  return ORVEX_OK;
}

ORVEX_Retcode ReplyParse::readParts(const ReplySegment& segment, bool* describe,
                                    std::int32_t connectionId) {
  constexpr std::uint8_t REPLAY = P::partKindCode(P::PartKind::WORKLOAD_REPLAY_CONTEXT);
  WorkloadReplayContext::Reading replayFigures;
  const auto storeFigures = [&]() {
    if (segment.isValid()) s_.workloadReplayContext_.store(replayFigures, false);
  };
  figures_ = segment.getStatementFigures();
  ReplyPartCursor parts(segment);
  ORVEX_Retcode rc = ORVEX_OK;
  try {
    while (parts.next()) {
      const P::Part& part = parts.part();
      if (part.getPartKind() == REPLAY) replayFigures.take(part);
      if (rc == ORVEX_OK) rc = readPart(part, describe, connectionId);
    }
  } catch (...) {
    while (parts.next()) {
      if (parts.part().getPartKind() == REPLAY) replayFigures.take(parts.part());
    }
    storeFigures();
    throw;
  }
  storeFigures();
  if (rc != ORVEX_OK) return rc;
  if (parts.fault() != P::LayoutFault::NONE) {
    s_.itemErrors().setRuntimeError(s_, RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode ReplyParse::readPart(const P::Part& part, bool* describe, std::int32_t connectionId) {
  const std::uint8_t kind = part.getPartKind();
  switch (static_cast<P::PartKind>(kind)) {
    case P::PartKind::RESULTSET:
      trace_.line("parseResult parsing ResultSet");
      if (!hasFirstPart_) {
        firstPart_ = part;
        hasFirstPart_ = true;
      } else {
        furtherParts_.push_back(part);
      }
      break;
    case P::PartKind::ROWSAFFECTED:
      s_.extractRowsAffected(P::RowsAffectedPart(part), rowsAffected_);
      break;
    case P::PartKind::RESULTSETID: {
      Session::ResultSetId key;
      key.connectionId = connectionId;
      if (part.copyOut(key.bytes, 0, sizeof key.bytes) != 0) {
        s_.itemErrors().setRuntimeError(s_, RuntimeError::INVALID_REPLY_PACKET);
        return ORVEX_NOT_OK;
      }
      if (idCount_ == 0) {
        firstKey_ = key;
      } else {
        furtherKeys_.push_back(key);
      }
      ++idCount_;
      sqlTrace(c_.home, TRACE_LEVEL_INFO,
               [&](zqtc::ostream& out) { printResultSetId(out << "RESULTSET ID:", key) << '\n'; });
      break;
    }
    case P::PartKind::TABLE_LOCATION:
      if (!partitionSeen_) {
        s_.handleTableParameterPart(P::TableLocationPart(part));
        if (describe != nullptr) *describe = true;
      }
      break;
    case P::PartKind::WRITELOB_REPLY:
      break;
    case P::PartKind::STATEMENT_CONTEXT: {
      // The part the connection's reply processing read the figures from
      // is not walked again.
      if (figures_ != nullptr && figures_->part == part.getHeader()) {
        s_.addDiagnosticData(figures_->processing, figures_->cpu, figures_->memory);
      } else {
        P::StatementContextPart context(part);
        s_.updateDiagnosticData(context);
      }
      break;
    }
    case P::PartKind::PARTITION_INFO:
      s_.handlePartitionInformation(P::PartitionInformationPart(part), !partitionSeen_);
      partitionSeen_ = true;
      if (describe != nullptr) *describe = true;
      break;
    case P::PartKind::RESULTSETMETADATA:
      trace_.line("parseResult parsing ResultSetMetadata");
      if (takeMetadata(part, describe) != ORVEX_OK) return ORVEX_NOT_OK;
      break;
    case P::PartKind::RESULTSETOPTIONS:
    case P::PartKind::WORKLOAD_REPLAY_CONTEXT: {
      const bool isOptions = kind == P::partKindCode(P::PartKind::RESULTSETOPTIONS);
      Session::ResultSetId key;
      if (!lastKey(key)) {
        debugLine(isOptions ? "Missing ResultSetIDPart for ResultSetOptionPart, ignoring"
                            : "Missing ResultSetIDPart for WorkloadReplayContextPart, ignoring");
        break;
      }
      (isOptions ? options_ : replay_).try_emplace(key, part);
      break;
    }
    case P::PartKind::SQL_REPLY_OPTIONS: {
      P::SQLReplyOptionsPart replyOptions(part);
      const ORVEX_Retcode rc = s_.handleSQLReplyOptions(replyOptions);
      if (rc != ORVEX_OK) return rc;
      break;
    }
    case P::PartKind::SQL_PRINT_OPTIONS: {
      P::PrintOptionsPart lines(part);
      if (!s_.printLines_.addLines(lines)) zqtc::throw_bad_alloc(__FILE__, __LINE__);
      break;
    }
    default:
      debugLine("Unhandled part kind: ", P::partKindName(kind));
      break;
  }
  return ORVEX_OK;
}

ORVEX_Retcode ReplyParse::create(const Session::ResultSetId& key, TranslatorArray* array,
                                 bool shared, const P::Part& part, bool rowNotFound, bool closed) {
  ResultSet::CachedView cachedView;
  s_.getCachedViewTimestamp(options_, key, cachedView);
  bool hasHash = false;
  zqtc::string hash(allocator_);
  s_.retrieveWorkloadReplayResultHash(replay_, key, hasHash, hash);
  return s_.createResultSet(key, array, shared, part, rowNotFound, closed, cachedView, hasHash,
                            hash);
}

ORVEX_Retcode ReplyParse::createResultSets() {
  const auto attribute = [](const P::Part& part, std::uint8_t bit) {
    return (part.getPartAttributes() & bit) != 0;
  };
  // The first array: a prepared statement may take new metadata over and
  // give its own array; the caller's or a substituted one stays shared.
  TranslatorArray* first = firstArray_ != nullptr ? firstArray_ : callerColumns_;
  bool shared = first != built_ || first == nullptr;
  if (metadataChanged_ && built_ != nullptr) {
    first = s_.updateColumnMetaData(built_);
    shared = first != built_;
  }
  if (!shared) built_ = nullptr;  // the result set takes it, also when it fails

  // A rows part that says no row was found but announces rows breaks the
  // whole reply: no result set is made, also for the results before it.
  bool contradictory = hasFirstPart_ && saysNoRowButHoldsRows(firstPart_);
  for (const P::Part& part : furtherParts_) {
    contradictory = contradictory || saysNoRowButHoldsRows(part);
  }
  if (contradictory) {
    s_.itemErrors().setRuntimeError(s_, RuntimeError::INVALID_REPLY_PACKET);
    if (!shared) releaseArray(first);
    return ORVEX_NOT_OK;
  }

  if (idCount_ > 1) {
    if (metadataAccepted_ != idCount_) {
      s_.itemErrors().setRuntimeError(s_, RuntimeError::INCOMPLETE_RESULT_DESCRIPTION);
      if (!shared) releaseArray(first);
      return ORVEX_NOT_OK;
    }
    ORVEX_Retcode rc = create(firstKey_, first, shared, firstPart_,
                              attribute(firstPart_, P::PartAttributes::ROW_NOT_FOUND),
                              attribute(firstPart_, P::PartAttributes::RESULTSET_CLOSED));
    if (rc == ORVEX_OK && callerColumns_ != nullptr && first != callerColumns_) {
      s_.updateColumnMetaData(first);
    }
    for (std::size_t i = 0; i < furtherKeys_.size(); ++i) {
      TranslatorArray* array = i < furtherArrays_.size() ? furtherArrays_[i] : nullptr;
      if (array != nullptr) furtherArrays_[i] = nullptr;
      if (rc != ORVEX_OK) {
        releaseArray(array);
        continue;
      }
      const bool hasPart = i < furtherParts_.size();
      const P::Part part = hasPart ? furtherParts_[i] : P::Part();
      rc = create(furtherKeys_[i], array, false, part,
                  hasPart && attribute(part, P::PartAttributes::ROW_NOT_FOUND),
                  hasPart && attribute(part, P::PartAttributes::RESULTSET_CLOSED));
    }
    return rc;
  }
  if (!hasFirstPart_) s_.countInOwner(Statement::RESULT_SET_ID_WITHOUT_ROWS_COUNTER, 1);
  if (metadataAccepted_ == 0 && callerColumns_ == nullptr) {
    s_.itemErrors().setRuntimeError(s_, RuntimeError::INVALID_REPLY_PACKET);
    if (!shared) releaseArray(first);
    return ORVEX_NOT_OK;
  }
  return create(firstKey_, first, shared, firstPart_, result_ == ORVEX_NO_DATA_FOUND,
                attribute(firstPart_, P::PartAttributes::RESULTSET_CLOSED));
}

ORVEX_Retcode ReplyParse::run(const ReplySegment& segment, bool* describe,
                              std::int32_t connectionId) {
  s_.functionCode_ = segment.getFunctionCode();
  s_.countFunctionCode();
  functionCode_ = s_.getFunctionCode();
  if (functionCode_ == 1) c_.transaction.onDDL();
  if (functionCode_ == 11) c_.transaction.onCommit();
  if (functionCode_ == 12) c_.transaction.onRollback();
  if (describe != nullptr) *describe = false;

  if (const ORVEX_Retcode rc = readParts(segment, describe, connectionId); rc != ORVEX_OK) {
    return rc;
  }
  if (!answersItsFunctionCode()) {
    s_.itemErrors().setRuntimeError(s_, RuntimeError::INVALID_REPLY_PACKET);
    return ORVEX_NOT_OK;
  }
  if (hasFirstPart_ && (firstPart_.getPartAttributes() & P::PartAttributes::ROW_NOT_FOUND) != 0) {
    sqlTrace(c_.home, TRACE_LEVEL_WARNING,
             [](zqtc::ostream& out) { out << "*** ROW NOT FOUND ***\n"; });
    result_ = ORVEX_NO_DATA_FOUND;
  } else if (isDMLFunctionCode(functionCode_) &&
             c_.settings.sessionSettings().simulateNoDataFound && rowsAffected_ == 0) {
    result_ = ORVEX_NO_DATA_FOUND;
  }
  if (isQueryFunctionCode(functionCode_)) result_ = createResultSets();
  if (result_ == ORVEX_OK) {
    if (s_.getRowArraySize() == 1 && rowsAffected_ > 0) {
      s_.setRowStatus(0, rowsAffected_);
    } else {
      s_.rowsAffected_ = rowsAffected_;
    }
  }
  return result_;
}

ORVEX_Retcode Statement::parseReply(ReplyPacket& reply, bool* describe,
                                    TranslatorArray* columnMetaData) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::parseReply");
  // The view the connection's reply processing read, when the frame reads
  // as its walk left it.
  const ReplySegment& segment = reply.keptFirstSegment(&connection_.requests.packetConnection());
  if (!segment.isValid()) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(
      parseResult(segment, describe, reply.getPhysicalConnectionId(), columnMetaData));
}

ORVEX_Retcode Statement::parseResult(const ReplySegment& segment, bool* describe,
                                     std::int32_t connectionId, TranslatorArray* columnMetaData) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::parseResult");
  try {
    ReplyParse parse(*this, columnMetaData, trace);
    return trace.returns(parse.run(segment, describe, connectionId));
  } catch (const zqtc::bad_alloc&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
}

ORVEX_Retcode Statement::parseResultSetMetaData(P::ResultSetMetaDataPart& part,
                                                TranslatorArray& array) {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::parseResultSetMetaData");
  std::uint32_t nameArea = 0;
  if (!part.checkColumnLayout(nameArea)) {
    itemErrors().setRuntimeError(*this, RuntimeError::INVALID_REPLY_PACKET);
    return trace.returns(ORVEX_NOT_OK);
  }
  const Conversion::ConnectionSettings settings = connection_.settings.translatorSettings();
  const Conversion::TranslatorItem item(*this, itemErrors(), connection_.home.getAllocator(),
                                        settings);
  const auto columns = static_cast<std::uint32_t>(part.getArgumentCount());
  // The layout check found this many descriptors in the part.
  if (!array.reserve(columns)) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  for (std::uint32_t i = 0; i < columns; ++i) {
    const std::uint32_t column = array.size() + 1;
    try {
      ClientEncryption::ColumnCipherRef cipher;
      const std::uint8_t flag = part.getExtensionFlag(column - 1);
      if ((flag & 1) != 0) {
        // A column encrypted on the client: its values are decrypted with
        // the column key its descriptor names.
        const std::uint8_t* keyId = part.getExtensionKeyId(column - 1);
        if (keyId != nullptr)
          cipher = connection_.home.columnCipher(keyId, flag, ClientEncryption::CipherUse::Decrypt,
                                                 *this, itemErrors());
        if (cipher == nullptr && itemErrors().hasError()) return trace.returns(ORVEX_NOT_OK);
      }
      Conversion::TranslatorRef translator = Conversion::createColumnTranslator(
          column, part, nameArea, item, cipher, Conversion::ColumnNaming::Later);
      if (translator == nullptr) return trace.returns(ORVEX_NOT_OK);
      if (!array.addTranslator(std::move(translator))) {
        itemErrors().addMemoryAllocationFailed(1);
        return trace.returns(ORVEX_NOT_OK);
      }
    } catch (const zqtc::bad_alloc&) {
      itemErrors().addMemoryAllocationFailed(1);
      return trace.returns(ORVEX_NOT_OK);
    } catch (const zqtc::exception& e) {
      e.caught();
      reportColumnTranslatorFailure(itemErrors(), *this);
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  if (!array.keepColumnDescriptions(part, nameArea)) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  if (!part.isExtensionPresent()) array.markKeepable(settings);
  return trace.returns(ORVEX_OK);
}

ORVEX_Retcode Statement::createResultSet(const Session::ResultSetId& key,
                                         TranslatorArray* translators, bool sharedTranslators,
                                         const P::Part& resultSetPart, bool rowNotFound,
                                         bool closed, const ResultSet::CachedView& cachedView,
                                         bool hasReplayHash,
                                         const zqtc::string& replayHash) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::createResultSet");
  // The result set's block holds its fetch information, built first: the
  // first chunk reads it.
  void* block = ResultSet::newBlock(connection_.home);
  if (block == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    if (!sharedTranslators) releaseArray(translators);
    return trace.returns(ORVEX_NOT_OK);
  }
  auto* info =
      new (ResultSet::fetchInfoRoom(block)) FetchInfo(*this, key, translators, sharedTranslators);
  const auto giveUp = [&]() {
    info->~FetchInfo();
    ResultSet::freeBlock(connection_.home, block);
  };
  if (!sharedTranslators) {
    sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
      out << "COLUMNS: " << info->getColumnCount() << '\n';
      for (std::int32_t i = 1; i <= info->getColumnCount(); ++i) {
        const Conversion::Translator* t = info->getColumnTranslator(i);
        out << "  " << i << ": TYPE " << static_cast<int>(t->getTypeCode()) << " LENGTH "
            << t->getLength() << '\n';
      }
    });
  }
  FetchChunk* chunk = nullptr;
  if (!rowNotFound) {
    chunk = FetchChunk::create(*this, FetchChunk::FIRST_ROWS, 1, resultSetPart, key.connectionId,
                               maxRows_, -1, nullptr, info, resultSetType_);
    if (chunk == nullptr) {
      itemErrors().addMemoryAllocationFailed(1);
      giveUp();
      return trace.returns(ORVEX_NOT_OK);
    }
  }
  ResultSet* resultSet = nullptr;
  try {
    // A result without a replay hash (the common case) copies nothing.
    const char* hashBytes = replayHash.empty() ? nullptr : replayHash.data();
    resultSet = new (block) ResultSet(*this, info, chunk, resultSetType_, concurrency_, maxRows_,
                                      rowNotFound, closed, holdability_, transactionNumber_,
                                      cachedView, hasReplayHash, hashBytes, replayHash.size());
  } catch (const zqtc::exception&) {
    // The result set ended its chunk and fetch info.
    ResultSet::freeBlock(connection_.home, block);
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  try {
    results_.push_back(resultSet);
  } catch (const zqtc::exception&) {
    resultSet->drop();
    resultSet->~ResultSet();
    ResultSet::freeBlock(connection_.home, resultSet);
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX

namespace ORVEX {

void Statement::retrieveWorkloadReplayResultHash(ResultSetPartMap& replay,
                                                 const Session::ResultSetId& key, bool& hasHash,
                                                 zqtc::string& hash) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(),
                         "Statement::retrieveWorkloadReplayResultHash");
  hash.clear();
  hasHash = false;
  if (const auto found = replay.find(key); found != replay.end()) {
    try {
      hasHash = appendReplayResultHash(found->second, hash);
    } catch (const zqtc::exception&) {
      hash.clear();
      itemErrors().addMemoryAllocationFailed(1);
    }
  }
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "WORKLOAD REPLAY RESULT HASH " << (hasHash ? "SET " : "NOT SET ") << '['
        << static_cast<const void*>(this) << "]\n";
  });
}

}  // namespace ORVEX
