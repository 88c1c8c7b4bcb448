#include "interfaces/orvex/impl/batch/statement_execution_context.h"

#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace {

// The statement's row status array holds the public form.
constexpr std::int32_t PUBLIC_SUCCESS_NO_INFO = -3;
constexpr std::int32_t PUBLIC_EXECUTE_FAILED = -2;
constexpr std::int32_t MEMORY_ALLOCATION_FAILED_CODE = -10760;

bool splitsByMethod(std::int32_t method) noexcept {
  return method == PARTITION_ROUND_ROBIN || method == PARTITION_HASH ||
         method == PARTITION_RANGE;
}

bool isHashOrRange(std::int32_t method) noexcept {
  return method >= PARTITION_HASH && method <= PARTITION_RANGE_UNSPLIT;
}

}  // namespace

StatementExecutionContext::StatementExecutionContext(PreparedStatement& statement)
    : statement_(statement),
      allocator_(statement.connection().home.getAllocator()),
      keys_(statement),
      rowCount_(static_cast<std::int64_t>(statement.getRowArraySize())),
      rowsPerStreamLimit_(rowCount_),
      bindingType_(statement.getBindingType()),
      streams_(allocator_),
      streamsBySite_(allocator_),
      rowErrors_(allocator_),
      rowStatus_(allocator_),
      partitionText_(allocator_) {
  try {
    initializeBatchStreams();
  } catch (const zqtc::exception&) {
    statement_.error().addMemoryAllocationFailed(2);
  }
}

StatementExecutionContext::~StatementExecutionContext() = default;

bool StatementExecutionContext::addStream(std::int32_t connectionId, SiteTypeVolumeId location) {
  void* block = zqtc::allocator::allocate(allocator_, sizeof(BatchStream));
  const bool autoCommit = statement_.connection().settings.sessionSettings().autoCommit;
  StreamPtr stream(new (block) BatchStream(*this, connectionId, autoCommit, location), allocator_);
  streams_.push_back(std::move(stream));
  return true;
}

bool StatementExecutionContext::initializeBatchStreams() {
  const Session::StatementRoles& c = statement_.connection();
  const ParseInfo& info = *statement_.getParseInfo();
  if (c.settings.sessionSettings().distributionMode >= DISTRIBUTION_STATEMENT &&
      info.locations().size() > 1) {
    createPartitionBatchStreams();
  } else {
    createSingleHostBatchStream();
  }
  if (streams_.size() >= 2) {
    rowsPerStreamLimit_ = rowCount_ / static_cast<std::int64_t>(streams_.size()) + 1;
  }
  return !streams_.empty();
}

bool StatementExecutionContext::createSingleHostBatchStream() {
  ParseInfo& info = *statement_.getParseInfo();
  const Session::StatementRoles& c = statement_.connection();
  std::int32_t id = 0;
  if (isHashOrRange(info.partitioning().rootMethod())) {
    id = pickConnectionByCurrentRow();
  } else if (info.locations().empty()) {
    id = c.transaction.primaryConnectionForStatement();
  } else {
    id = c.routing.selectPhysicalConnection(
        StatementLocations(info.locations().data(), info.locations().size()), info.locationIndex(),
        info.isUpdateCommand(), statement_.error());
  }
  if (id == 0) return false;
  addStream(id, {});
  return true;
}

bool StatementExecutionContext::createPartitionBatchStreams() {
  ParseInfo& info = *statement_.getParseInfo();
  const Session::StatementRoles& c = statement_.connection();
  const std::int32_t method = info.partitioning().rootMethod();
  if (rowCount_ < c.settings.sessionSettings().splitBatchThreshold || !splitsByMethod(method)) {
    return createSingleHostBatchStream();
  }
  const StatementLocations locations(info.locations().data(), info.locations().size());
  ConnectionIdSet ids(allocator_);
  if (!c.routing.getAllPhysicalConnections(ids, locations, info.isUpdateCommand(),
                                           statement_.error()) ||
      ids.empty()) {
    return createSingleHostBatchStream();
  }
  // The physical connection of each location: the stream a decided row of
  // that location goes to.
  zqtc::map<std::uint64_t, std::int32_t> connectionOf(allocator_);
  for (const SiteTypeVolumeId& location : info.locations()) {
    const std::int32_t id =
        c.routing.selectPhysicalConnection(location, info.isUpdateCommand(), statement_.error());
    if (id != 0) connectionOf.try_emplace(PartitioningTree::locationKey(location), id);
  }
  for (const std::int32_t id : ids) {
    SiteTypeVolumeId first;
    for (const auto& entry : connectionOf) {
      if (entry.second == id) {
        first = PartitioningTree::locationOfKey(entry.first);
        break;
      }
    }
    addStream(id, first);
    for (const auto& entry : connectionOf) {
      if (entry.second == id) streamsBySite_.try_emplace(entry.first, streams_.size() - 1);
    }
  }
  const std::int32_t primary = c.transaction.primaryConnectionForStatement();
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (streams_[i]->connectionId() == primary) primaryStream_ = static_cast<std::int32_t>(i);
  }
  if (streams_.size() == 1) {
    routingMode_ = 0;
  } else if (method == PARTITION_ROUND_ROBIN) {
    routingMode_ = 1;
    rowsPerBlock_ = static_cast<std::uint32_t>(rowCount_ / static_cast<std::int64_t>(streams_.size()));
  } else {
    routingMode_ = 2;
  }
  return true;
}

std::int32_t StatementExecutionContext::pickConnectionByCurrentRow() {
  ParseInfo& info = *statement_.getParseInfo();
  const Session::StatementRoles& c = statement_.connection();
  if (checkParameterBinding() == ORVEX_OK) {
    SiteTypeVolumeId site;
    bool localOnly = false;
    if (info.partitioning().decidePartition(
            site, keys_, static_cast<std::uint64_t>(currentRow_ - 1), bindingType_, partitionText_,
            localOnly, c.home.traceRuntime()) == 0) {
      return c.routing.selectPhysicalConnection(site, info.isUpdateCommand(), statement_.error());
    }
  }
  if (info.locations().empty()) return c.transaction.primaryConnectionForStatement();
  return c.routing.selectPhysicalConnection(
      StatementLocations(info.locations().data(), info.locations().size()), info.locationIndex(),
      info.isUpdateCommand(), statement_.error());
}

ORVEX_Retcode StatementExecutionContext::getStreamForRow(BatchStream*& stream) {
  const auto count = static_cast<std::uint32_t>(streams_.size());
  if (count == 0) return ORVEX_NOT_OK;
  if (count == 1) {
    stream = streams_[0].get();
    return ORVEX_OK;
  }
  auto advance = [&] {
    streamIndex_ = streamIndex_ + 1 >= count ? 0 : streamIndex_ + 1;
    blockRowCount_ = 0;
  };
  if (routingMode_ == 2) {
    ParseInfo& info = *statement_.getParseInfo();
    SiteTypeVolumeId site;
    bool localOnly = false;
    if (info.partitioning().decidePartition(
            site, keys_, static_cast<std::uint64_t>(currentRow_ - 1), bindingType_, partitionText_,
            localOnly, statement_.connection().home.traceRuntime()) == 0) {
      const auto found = streamsBySite_.find(PartitioningTree::locationKey(site));
      if (found != streamsBySite_.end()) {
        stream = streams_[found->second].get();
        return ORVEX_OK;
      }
    }
    // Not computable, or a location without a stream: the primary's stream
    // (whose server forwards or refuses the row), else the next in turn.
    if (primaryStream_ >= 0) {
      stream = streams_[static_cast<std::size_t>(primaryStream_)].get();
      return ORVEX_OK;
    }
    stream = streams_[streamIndex_].get();
    advance();
    return ORVEX_OK;
  }
  if (routingMode_ == 1) {
    if (static_cast<std::int64_t>(streams_[streamIndex_]->rowsPut()) >= rowsPerStreamLimit_) {
      advance();
    }
    ++blockRowCount_;
    stream = streams_[streamIndex_].get();
    if (blockRowCount_ > rowsPerBlock_) advance();
    return ORVEX_OK;
  }
  return ORVEX_NOT_OK;
}

void StatementExecutionContext::recordRequestRowCount(std::uint32_t rows) noexcept {
  if (streams_.empty()) return;
  if (rows > static_cast<std::uint64_t>(rowCount_) / streams_.size()) return;
  if (rowsPerBlockSamples_ == 0) {
    rowsPerBlock_ = rows;
    rowsPerBlockSamples_ = 1;
    return;
  }
  rowsPerBlock_ = static_cast<std::uint32_t>(
      (static_cast<double>(rowsPerBlockSamples_) * rowsPerBlock_ + rows) /
      (static_cast<double>(rowsPerBlockSamples_) + 1));
  ++rowsPerBlockSamples_;
}

void StatementExecutionContext::addRowError(std::int64_t row, const Error& error) {
  rowStatus_.try_emplace(row, BATCH_ROW_FAILED);
  auto inserted = rowErrors_.try_emplace(row, allocator_);
  if (inserted.second) inserted.first->second.assign(error);
}

void StatementExecutionContext::merge(ORVEX_Retcode code) noexcept {
  if (returnCode_ == ORVEX_OK) {
    returnCode_ = code;
  } else if (returnCode_ == ORVEX_OVERFLOW && code == ORVEX_NOT_OK) {
    returnCode_ = ORVEX_NOT_OK;
  }
}

ORVEX_Retcode StatementExecutionContext::fail(ORVEX_Retcode code) {
  merge(code);
  return finalizeBatchErrorProcessing(false);
}

ORVEX_Retcode StatementExecutionContext::checkParameterBinding() {
  const ParseInfo& info = *statement_.getParseInfo();
  const auto count = static_cast<std::uint32_t>(info.getParameterCount());
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (!info.isInputParameter(i)) continue;
    const Conversion::Parameter* binding = statement_.getParameterBinding(i);
    if (binding == nullptr || binding->hostType == 0) {
      statement_.error().setRuntimeError(statement_, RuntimeError::PARAMETER_NOT_BOUND,
                                         static_cast<std::int32_t>(i));
      return ORVEX_NOT_OK;
    }
  }
  return ORVEX_OK;
}

bool StatementExecutionContext::resetBatchStreams() {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(),
                         "StatementExecutionContext::resetBatchStreams");
  returnCode_ = ORVEX_OK;
  blockRowCount_ = 0;
  rowsPerBlock_ = 1;
  rowsPerBlockSamples_ = 0;
  streamIndex_ = 0;
  currentRow_ = 1;
  tracedRow_ = 0;
  primaryStream_ = -1;
  try {
    streams_.clear();
    streamsBySite_.clear();
    statement_.error().clear();
    rowsPerStreamLimit_ = rowCount_;
    routingMode_ = 0;
    initializeBatchStreams();
  } catch (const zqtc::exception&) {
    statement_.error().addMemoryAllocationFailed(1);
    return false;
  }
  return true;
}

ORVEX_Retcode StatementExecutionContext::processData(bool datasetComplete) {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(),
                         "StatementExecutionContext::processData");
  statement_.workloadReplayContext().clear();
  if (checkParameterBinding() != ORVEX_OK) return trace.returns(ORVEX_NOT_OK);
  if (streams_.empty()) {
    if (!statement_.error().hasError()) {
      statement_.error().setRuntimeError(statement_, RuntimeError::INVALID_REQUEST_PACKET);
    }
    return trace.returns(fail(ORVEX_NOT_OK));
  }
  const bool firstBatch = currentRow_ == 1;
  bool allowRetry = firstBatch;
  int retries = 0;
  for (;;) {
    int exchanges = 0;
    ORVEX_Retcode last = ORVEX_OK;
    ORVEX_Retcode retryCode = ORVEX_OK;
    bool retry = false;
    bool errorFlag = false;
    while (!retry && currentRow_ <= rowCount_) {
      BatchStream* stream = nullptr;
      const ORVEX_Retcode routed = getStreamForRow(stream);
      if (routed != ORVEX_OK) return trace.returns(fail(routed));
      if (stream->isSent()) {
        const ORVEX_Retcode rc = stream->receive(errorFlag, retry, allowRetry);
        if (retry) {
          retryCode = rc;
          break;
        }
        if (errorFlag) return trace.returns(fail(rc));
      }
      if (currentRow_ > tracedRow_) {
        // Each row's number once, before its first values.
        statement_.traceRowNumber(static_cast<std::uint64_t>(currentRow_),
                                  static_cast<std::uint64_t>(rowCount_));
        tracedRow_ = currentRow_;
      }
      last = stream->putRow(currentRow_, 1);
      if (last == ORVEX_OK || last == ORVEX_DATA_TRUNC || last == ORVEX_OVERFLOW) {
        ++currentRow_;
        merge(last);
        continue;
      }
      if (last == ORVEX_NOT_OK) {
        merge(ORVEX_NOT_OK);
        return trace.returns(finalizeBatchErrorProcessing(true));
      }
      if (last == ORVEX_NEED_DATA) return trace.returns(ORVEX_NEED_DATA);
      if (last != ORVEX_BUFFER_FULL) continue;
      const ORVEX_Retcode sent = stream->send();
      if (sent != ORVEX_OK && sent != ORVEX_SUCCESS_WITH_INFO) return trace.returns(fail(sent));
      ++exchanges;
      const ORVEX_Retcode received = stream->receive(errorFlag, retry, allowRetry);
      if (retry) {
        retryCode = received;
        break;
      }
      if (errorFlag) return trace.returns(fail(received));
      last = stream->continueRow(currentRow_);
      if (last == ORVEX_OK || last == ORVEX_DATA_TRUNC || last == ORVEX_OVERFLOW) {
        ++currentRow_;
        merge(last);
      } else if (last == ORVEX_NEED_DATA) {
        return trace.returns(ORVEX_NEED_DATA);
      } else if (last == ORVEX_NOT_OK) {
        // The row fails where it stands (it does not fit even an empty
        // request, or its request could not be opened).
        merge(ORVEX_NOT_OK);
        return trace.returns(finalizeBatchErrorProcessing(true));
      }
    }
    if (!retry) {
      if (!datasetComplete) return trace.returns(last);
      for (std::size_t i = 0; i < streams_.size() && !retry; ++i) {
        BatchStream& stream = *streams_[i];
        if (stream.hasNoPendingRows()) continue;
        stream.finish();
        if (!stream.hasRows()) continue;
        const ORVEX_Retcode sent = stream.send();
        if (sent != ORVEX_OK && sent != ORVEX_SUCCESS_WITH_INFO) return trace.returns(fail(sent));
        ++exchanges;
        const ORVEX_Retcode received = stream.receive(errorFlag, retry, allowRetry);
        if (retry) {
          retryCode = received;
          break;
        }
        if (errorFlag) return trace.returns(fail(received));
      }
      if (!retry) {
        merge(last);
        return trace.returns(finalizeBatchErrorProcessing(false));
      }
    }
    // Stale routing: the streams anew from the updated routing, every row
    // again from row 1.
    if (!resetBatchStreams()) return trace.returns(fail(retryCode));
    ++retries;
    allowRetry = firstBatch && exchanges == 1 && retries < 3;
  }
}

ORVEX_Retcode StatementExecutionContext::finalizeBatchErrorProcessing(bool conversionError) {
  MethodTraceScope trace(statement_.connection().home.traceRuntime(),
                         "StatementExecutionContext::finalizeBatchErrorProcessing");
  ORVEX_Retcode result = returnCode_;
  bool allocationFailed = false;
  for (StreamPtr& stream : streams_) {
    if (stream->isSent()) {
      bool errorFlag = false;
      bool retryFlag = false;
      (void)stream->receive(errorFlag, retryFlag, false);
    } else {
      if (conversionError) stream->handleConversionError();
      stream->abort();
    }
    stream->collectStatus(rowStatus_, rowErrors_, allocationFailed);
  }
  Error collected(allocator_);
  std::int32_t* status = statement_.getRowStatus();
  std::int64_t& affected = statement_.batchRowsAffected();
  if (affected < 0) affected = 0;
  for (std::int64_t row = 1; row <= rowCount_; ++row) {
    std::int32_t& out = status[row - 1];
    const auto found = rowStatus_.find(row);
    if (found == rowStatus_.end()) {
      result = ORVEX_NOT_OK;
      out = PUBLIC_EXECUTE_FAILED;
      if (allocationFailed) {
        statement_.error().addMemoryAllocationFailed(1);
      } else {
        collected.addRuntimeError(RuntimeError::ROW_NOT_PROCESSED);
      }
      continue;
    }
    const std::int32_t value = found->second;
    if (value == BATCH_ROW_FAILED) {
      out = PUBLIC_EXECUTE_FAILED;
      result = ORVEX_NOT_OK;
      const auto error = rowErrors_.find(row);
      if (error != rowErrors_.end() && error->second.getErrorCode(0) == MEMORY_ALLOCATION_FAILED_CODE) {
        allocationFailed = true;
        statement_.error().addMemoryAllocationFailed(1);
      } else if (error != rowErrors_.end() && error->second.getErrorCount() > 0) {
        const Error& e = error->second;
        collected.addError(e.getErrorCode(0), e.getErrorLevel(0), e.getErrorPosition(0),
                           e.getSQLState(0), e.getErrorText(0), e.getErrorTextLength(0),
                           ORVEX_StringEncodingType::UTF8);
      } else {
        collected.addRuntimeError(RuntimeError::ROW_NOT_PROCESSED);
      }
    } else if (value == BATCH_ROW_NO_COUNT) {
      ++affected;
      out = PUBLIC_SUCCESS_NO_INFO;
    } else if (value >= 0) {
      out = value;
      affected += value;
    }
  }
  if (!allocationFailed) {
    statement_.error().clear();
    statement_.error().appendErrors(collected);
  }
  return trace.returns(result);
}

ORVEX_Retcode executeSplitBatch(PreparedStatement& statement) noexcept {
  try {
    StatementExecutionContext context(statement);
    if (statement.error().hasError()) return ORVEX_NOT_OK;
    return context.processData(true);
  } catch (const zqtc::exception&) {
    statement.error().addMemoryAllocationFailed(1);
    return ORVEX_NOT_OK;
  }
}

}  // namespace ORVEX
