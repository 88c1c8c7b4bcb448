#include "interfaces/orvex/impl/batch/batch_stream.h"

#include <cstring>

#include "interfaces/orvex/impl/batch/statement_execution_context.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/resultset/retcode_from_error.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/translators/translator_item.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

constexpr std::uint8_t EXECUTE = 13;
constexpr std::int32_t REPREPARE_CODE = 716;
constexpr std::int32_t BATCH_STOPPING_CODE = 590;
constexpr std::int64_t DATA_AT_EXEC = -2;
constexpr std::int64_t DATA_AT_EXEC_OFFSET = -100;

bool hasFailure(const Error& error) noexcept {
  if (!error.hasError()) return false;
  const ORVEX_Retcode rc = retcodeFromError(error);
  return rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO;
}

// A new error holding a copy of entry `index` of `from`.
void copyEntry(Error& to, const Error& from, std::int64_t index) {
  to.addError(from.getErrorCode(index), from.getErrorLevel(index), from.getErrorPosition(index),
              from.getSQLState(index), from.getErrorText(index), from.getErrorTextLength(index),
              ORVEX_StringEncodingType::UTF8);
}

}  // namespace

BatchStream::BatchStream(StatementExecutionContext& context, std::int32_t connectionId,
                         bool autoCommit, SiteTypeVolumeId location) noexcept
    : context_(context),
      connectionId_(connectionId),
      location_(location),
      autoCommit_(autoCommit),
      request_(context.statement().connection().home.traceRuntime(),
               context.statement().connection().home.getAllocator()),
      saved_(context.statement().connection().home.getAllocator()),
      totalStatus_(context.statement().connection().home.getAllocator()),
      requestStatus_(context.statement().connection().home.getAllocator()),
      error_(context.statement().connection().home.getAllocator()) {}

BatchStream::~BatchStream() { releaseRequest(); }

void BatchStream::releaseRequest() noexcept {
  request_.releaseBuffer();
  reply_.release();
  segment_ = P::RequestSegment();
  parameters_ = P::ParametersPart();
  hasPart_ = false;
}

ORVEX_Retcode BatchStream::initializeRequest(Error& error) {
  PreparedStatement& s = context_.statement();
  const Session::StatementRoles& c = s.connection();
  if (c.requests.getRequestPacket(request_, error, 0) != 0) return ORVEX_NOT_OK;
  ParseInfo* info = s.getParseInfo();
  Session::StatementId statement = info->getStatementId(connectionId_);
  if (statement.id == 0) {
    const ORVEX_Retcode rc = s.reprepare(connectionId_);
    if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
      error.appendErrors(s.error());
      releaseRequest();
      return rc;
    }
    statement = info->getStatementId(connectionId_);
    if (statement.id == 0) {
      error.setRuntimeError(s, RuntimeError::NO_PREPARED_SQL_COMMAND);
      releaseRequest();
      return ORVEX_NOT_OK;
    }
  }
  const StatementSettings& settings = c.settings.sessionSettings();
  const std::int64_t timeout =
      settings.queryTimeoutSupported ? std::int64_t{s.getQueryTimeout()} : 0;
  segment_ = request_.addSegment(EXECUTE, settings.autoCommit, info->isScrollable(),
                                 c.requests.packetConnection(), connectionId_, timeout, false);
  if (!segment_.isValid()) {
    releaseRequest();
    error.setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  if (firstRequest_) {
    // Only the first request of a stream carries the command information.
    if (!s.addCommandInfo(segment_, error)) {
      releaseRequest();
      return ORVEX_NOT_OK;
    }
    firstRequest_ = false;
  }
  const std::uint8_t options = segment_.getCommandOptions();
  segment_.setCommandOptions(context_.routingMode() == 1
                                 ? static_cast<std::uint8_t>(options | EXECUTE_LOCALLY)
                                 : static_cast<std::uint8_t>(options & ~EXECUTE_LOCALLY));
  if (segment_.addStatementIDPart(statement.id) != 0) {
    releaseRequest();
    error.setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  segment_.setCommit(autoCommit_ ? 1 : 0);
  const P::Part part = segment_.addParametersPart();
  if (!part.isValid()) {
    releaseRequest();
    error.setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  parameters_ = P::ParametersPart(part);
  hasPart_ = true;
  return ORVEX_OK;
}

void BatchStream::recordRowFailed(std::int64_t row) {
  context_.addRowError(row, error_);
  // Nothing of the row stays in the request.
  parameters_.usedLength = 0;
  parameters_.currentHeaderLength = 0;
  parameters_.currentDataLength = 0;
  parameters_.lastValueStart = 0;
  parameters_.lastValueLength = 0;
}

ORVEX_Retcode BatchStream::putRow(std::int64_t row, std::uint32_t startIndex) {
  PreparedStatement& s = context_.statement();
  MethodTraceScope trace(s.connection().home.traceRuntime(), "BatchStream::putRow");
  error_.clear();
  if (!hasPart_) {
    const ORVEX_Retcode rc = initializeRequest(error_);
    if (rc != ORVEX_OK) {
      recordRowFailed(row);
      return trace.returns(rc);
    }
  } else if (parameters_.getArgumentCount() >=
             s.connection().settings.sessionSettings().maxBatchRowCount) {
    return trace.returns(handleBufferFull(row, 1));
  }
  ParseInfo& info = *s.getParseInfo();
  TranslatorArray& translators = info.parameters();
  const Conversion::ConnectionSettings settings = s.batchTranslatorSettings();
  const Conversion::TranslatorItem item(s, error_, s.connection().home.getAllocator(), settings);
  const auto rowSize = static_cast<std::int64_t>(s.getBindingType());
  const std::int64_t at = row - 1;
  bool truncated = false;
  for (std::uint32_t i = startIndex; i <= translators.size(); ++i) {
    Conversion::Translator* t = translators.getTranslator(i);
    if (t == nullptr || t->getMode() == Conversion::PARAMETER_MODE_OUT) continue;
    const Conversion::Parameter* binding = s.getParameterBinding(i);
    if (binding == nullptr) {
      error_.setRuntimeError(s, RuntimeError::PARAMETER_NOT_BOUND, static_cast<std::int32_t>(i));
      recordRowFailed(row);
      return trace.returns(ORVEX_NOT_OK);
    }
    if (const std::int64_t* indicator = binding->indicatorAt(at, rowSize)) {
      if (*indicator == DATA_AT_EXEC || *indicator <= DATA_AT_EXEC_OFFSET) {
        // Values supplied at execute are not split: the row is not sent.
        return trace.returns(ORVEX_NOT_OK);
      }
    }
    if (t->isLOBColumn()) {
      error_.setRuntimeError(s, RuntimeError::FEATURE_NOT_IMPLEMENTED, "\"LOB handling\"",
                             "batch_stream.cpp", static_cast<std::int32_t>(__LINE__));
      recordRowFailed(row);
      return trace.returns(ORVEX_NOT_OK);
    }
    const ORVEX_Retcode rc = t->translateInput(parameters_, *binding, item, at, rowSize);
    if (rc == ORVEX_BUFFER_FULL) return trace.returns(handleBufferFull(row, i));
    s.traceInputValue(i, *binding, rc, at, rowSize, false, t->isEncrypted());
    if (rc == ORVEX_NOT_OK || rc == ORVEX_OVERFLOW || rc == ORVEX_NO_DATA_FOUND) {
      recordRowFailed(row);
      return trace.returns(rc == ORVEX_OVERFLOW ? ORVEX_OVERFLOW : ORVEX_NOT_OK);
    }
    if (rc == ORVEX_DATA_TRUNC) truncated = true;
  }
  if (parameters_.extendLength(parameters_.usedLength) != 0) {
    error_.setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
    recordRowFailed(row);
    return trace.returns(ORVEX_NOT_OK);
  }
  parameters_.usedLength = 0;
  parameters_.lastValueStart = 0;
  parameters_.lastValueLength = 0;
  parameters_.incrementArgumentCount();
  requestStatus_.entries.push_back({row, BATCH_ROW_FAILED});
  ++requestStatus_.count;
  ++rowsPut_;
  return trace.returns(truncated ? ORVEX_DATA_TRUNC : ORVEX_OK);
}

ORVEX_Retcode BatchStream::handleBufferFull(std::int64_t row, std::uint32_t index) {
  if (hasPart_ && parameters_.getArgumentCount() == 0) {
    // Not even an empty request holds the row: it can never be sent.
    error_.setRuntimeError(context_.statement(), RuntimeError::REQUEST_PACKET_TOO_LARGE);
    recordRowFailed(row);
    continueIndex_ = 0;
    saved_.clear();
    return ORVEX_NOT_OK;
  }
  saved_.clear();
  continueIndex_ = 0;
  if (index >= 2) {
    continueIndex_ = index;
    const std::uint8_t* pending = parameters_.getRowAt(0);
    if (pending != nullptr) saved_.assign(pending, pending + parameters_.usedLength);
  }
  parameters_.usedLength = 0;
  parameters_.currentHeaderLength = 0;
  parameters_.currentDataLength = 0;
  parameters_.lastValueStart = 0;
  parameters_.lastValueLength = 0;
  return ORVEX_BUFFER_FULL;
}

ORVEX_Retcode BatchStream::continueRow(std::int64_t row) {
  MethodTraceScope trace(context_.statement().connection().home.traceRuntime(),
                         "BatchStream::continueRow");
  if (continueIndex_ == 0) return trace.returns(putRow(row, 1));
  error_.clear();
  const ORVEX_Retcode rc = initializeRequest(error_);
  if (rc != ORVEX_OK) {
    recordRowFailed(row);
    return trace.returns(rc);
  }
  if (parameters_.getRoom() < saved_.size()) {
    return trace.returns(handleBufferFull(row, continueIndex_));
  }
  if (!saved_.empty()) std::memcpy(parameters_.getRowAt(0), saved_.data(), saved_.size());
  parameters_.usedLength = static_cast<std::uint32_t>(saved_.size());
  const std::uint32_t index = continueIndex_;
  continueIndex_ = 0;
  return trace.returns(putRow(row, index));
}

ORVEX_Retcode BatchStream::send() {
  PreparedStatement& s = context_.statement();
  MethodTraceScope trace(s.connection().home.traceRuntime(), "BatchStream::send");
  context_.recordRequestRowCount(
      hasPart_ ? static_cast<std::uint32_t>(parameters_.getArgumentCount()) : 0);
  if (hasPart_) segment_.closePart(parameters_);
  messageType_ = segment_.isValid() ? segment_.getMessageType() : 0;
  Error local(s.connection().home.getAllocator());
  const std::uint32_t flags = REQUEST_FLAGS;
  memberWhenSent_ = s.connection().transaction.isWriteTransactionMember(connectionId_);
  const ORVEX_Retcode rc = s.connection().requests.sqlasend(connectionId_, request_, flags, local);
  if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
    handlePacketError(local);
    mergeRowStatus();
    releaseRequest();
    return trace.returns(ORVEX_NOT_OK);
  }
  sent_ = true;
  return trace.returns(rc);
}

void BatchStream::setStatusesWithErrors(const P::Part& rows, const Error& error) {
  zqtc::allocator& a = context_.statement().connection().home.getAllocator();
  const auto counts = static_cast<std::uint64_t>(rows.getArgumentCount() < 0
                                                     ? 0
                                                     : rows.getArgumentCount());
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < requestStatus_.entries.size(); ++i) {
    BatchRowEntry& entry = requestStatus_.entries[i];
    const std::int32_t value =
        i < counts ? rows.getInt4(static_cast<std::uint32_t>(i * 4)) : 0;
    if (value != BATCH_ROW_FAILED) {
      entry.status = value;
      continue;
    }
    entry.status = BATCH_ROW_FAILED;
    Error own(a);
    if (next < error.getErrorCount()) {
      copyEntry(own, error, static_cast<std::int64_t>(next++));
    } else {
      own.addRuntimeError(RuntimeError::NO_ERROR_FOR_ROW);
    }
    requestStatus_.setError(entry.row, own, a);
  }
}

ORVEX_Retcode BatchStream::receive(bool& errorFlag, bool& retryFlag, bool allowRetry) {
  PreparedStatement& s = context_.statement();
  const Session::StatementRoles& c = s.connection();
  MethodTraceScope trace(c.home.traceRuntime(), "BatchStream::receive");
  errorFlag = false;
  retryFlag = false;
  Error local(c.home.getAllocator());
  ORVEX_Retcode result = ORVEX_NOT_OK;
  if (!sent_) {
    local.setRuntimeError(s, RuntimeError::INVALID_REQUEST_PACKET);
    handlePacketError(local);
    errorFlag = true;
  } else {
    const std::uint32_t flags = REQUEST_FLAGS;
    const ORVEX_Retcode rc = c.requests.sqlareceive(connectionId_, request_, reply_, flags,
                                                    messageType_, autoCommit_, local);
    sent_ = false;
    const ReplySegment segment = reply_.getFirstSegment(&c.requests.packetConnection());
    const bool received = rc == ORVEX_OK || rc == ORVEX_SUCCESS_WITH_INFO || segment.isValid();
    if (allowRetry && local.getErrorCount() == 1 && local.getErrorCode(0) == REPREPARE_CODE) {
      // The statement's routing is stale: the reply's routing taken, the
      // statement prepared again here, the batch starts over.
      if (segment.isValid()) takeRouting(segment);
      const ORVEX_Retcode again = s.reprepare(connectionId_);
      retryFlag = again == ORVEX_OK || again == ORVEX_SUCCESS_WITH_INFO;
      if (retryFlag) return trace.returns(ORVEX_NOT_OK);
    }
    if (!received) {
      handlePacketError(local);
      errorFlag = true;
    } else if (rolledBack(c.transaction, local)) {
      if (!hasFailure(local)) {
        local.setRuntimeError(s, RuntimeError::INTERNAL_ERROR,
                              "split batch execute rolled back but server did not set an error");
      }
      handlePacketError(local);
      errorFlag = true;
    } else if (!segment.isValid()) {
      local.setRuntimeError(s, RuntimeError::INVALID_REPLY_PACKET);
      handlePacketError(local);
      errorFlag = true;
    } else {
      s.workloadReplayContext().updateFromReply(segment, true);
      bool hadRowCounts = false;
      P::PartCursor parts(segment);
      while (parts.next()) {
        const P::Part& part = parts.part();
        switch (static_cast<P::PartKind>(part.getPartKind())) {
          case P::PartKind::ROWSAFFECTED:
            hadRowCounts = true;
            if (hasFailure(local)) {
              setStatusesWithErrors(part, local);
              result = ORVEX_NOT_OK;
            } else if (static_cast<std::uint64_t>(part.getArgumentCount() < 0
                                                      ? 0
                                                      : part.getArgumentCount()) ==
                       requestStatus_.count) {
              for (std::size_t i = 0; i < requestStatus_.entries.size(); ++i) {
                requestStatus_.entries[i].status = part.getInt4(static_cast<std::uint32_t>(i * 4));
              }
              result = ORVEX_OK;
            } else {
              local.setRuntimeError(s, RuntimeError::INVALID_ROW_COUNT_NUMBER,
                                    static_cast<std::int32_t>(part.getArgumentCount()),
                                    static_cast<std::int32_t>(requestStatus_.count));
              handlePacketError(local);
              errorFlag = true;
              result = ORVEX_NOT_OK;
            }
            break;
          case P::PartKind::STATEMENT_CONTEXT: {
            P::StatementContextPart context(part);
            s.updateDiagnosticData(context);
            break;
          }
          case P::PartKind::TABLE_LOCATION:
          case P::PartKind::PARTITION_INFO:
            break;  // taken after the walk
          default:
            if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
              *out << "Unhandled part kind: " << P::partKindName(part.getPartKind()) << '\n';
            }
            break;
        }
      }
      takeRouting(segment);
      if (hasFailure(local) && !hadRowCounts) {
        handlePacketError(local);
        if (local.getErrorCode(0) == BATCH_STOPPING_CODE) errorFlag = true;
      }
    }
  }
  mergeRowStatus();
  releaseRequest();
  return trace.returns(result);
}

bool BatchStream::rolledBack(const Session::TransactionView& transaction,
                             const Error& local) const {
  // In auto-commit every reply ends the transaction.
  if (autoCommit_ || transaction.isWriteTransactionMember(connectionId_)) return false;
  return memberWhenSent_ || !hasFailure(local);
}

void BatchStream::takeRouting(const ReplySegment& segment) {
  PreparedStatement& s = context_.statement();
  ParseInfo& info = *s.getParseInfo();
  const PreparedStatementKeys keys(s);
  bool partitionSeen = false;
  P::PartCursor parts(segment);
  while (parts.next()) {
    const P::Part& part = parts.part();
    if (part.getPartKind() == P::partKindCode(P::PartKind::TABLE_LOCATION) && !partitionSeen) {
      info.addTableLocations(part);
    } else if (part.getPartKind() == P::partKindCode(P::PartKind::PARTITION_INFO)) {
      info.addPartitionInformation(part, keys, !partitionSeen);
      partitionSeen = true;
    }
  }
}

ORVEX_Retcode BatchStream::handlePacketError(const Error& error) {
  if (conversionError_ || requestStatus_.entries.empty()) return ORVEX_NOT_OK;
  zqtc::allocator& a = context_.statement().connection().home.getAllocator();
  for (std::size_t i = 0; i < requestStatus_.entries.size(); ++i) {
    BatchRowEntry& entry = requestStatus_.entries[i];
    entry.status = BATCH_ROW_FAILED;
    Error own(a);
    if (i == 0) {
      own.assign(error);
    } else {
      own.addRuntimeError(RuntimeError::ROW_NOT_PROCESSED);
    }
    requestStatus_.setError(entry.row, own, a);
  }
  return ORVEX_NOT_OK;
}

void BatchStream::finish() noexcept {
  if (hasPart_) {
    parameters_.setPartAttributes(static_cast<std::uint8_t>(parameters_.getPartAttributes() | 0x01));
  }
}

void BatchStream::abort() {
  if (requestStatus_.entries.empty()) return;
  PreparedStatement& s = context_.statement();
  Error local(s.connection().home.getAllocator());
  local.addRuntimeError(RuntimeError::ROW_NOT_PROCESSED);
  handlePacketError(local);
  mergeRowStatus();
  releaseRequest();
}

void BatchStream::handleConversionError() noexcept {
  conversionError_ = true;
  for (BatchRowEntry& entry : requestStatus_.entries) entry.status = 0;
  requestStatus_.count = 0;
}

void BatchStream::mergeRowStatus() {
  try {
    for (const BatchRowEntry& entry : requestStatus_.entries) totalStatus_.entries.push_back(entry);
    zqtc::allocator& a = context_.statement().connection().home.getAllocator();
    for (const auto& e : requestStatus_.errors) {
      if (totalStatus_.errors.find(e.first) == totalStatus_.errors.end()) {
        totalStatus_.errors.try_emplace(e.first, a).first->second.assign(e.second);
      }
    }
  } catch (const zqtc::exception&) {
    totalStatus_.allocationFailed = true;
  }
  requestStatus_.clear();
}

void BatchStream::collectStatus(zqtc::map<std::int64_t, std::int32_t>& statuses,
                                zqtc::map<std::int64_t, Error>& errors, bool& allocationFailed) {
  try {
    zqtc::allocator& a = context_.statement().connection().home.getAllocator();
    for (const BatchRowEntry& entry : totalStatus_.entries) {
      statuses.try_emplace(entry.row, entry.status);
    }
    for (const auto& e : totalStatus_.errors) {
      auto inserted = errors.try_emplace(e.first, a);
      if (inserted.second) inserted.first->second.assign(e.second);
    }
  } catch (const zqtc::exception&) {
    allocationFailed = true;
  }
  if (totalStatus_.allocationFailed) allocationFailed = true;
}

}  // namespace ORVEX
