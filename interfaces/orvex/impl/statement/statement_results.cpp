// What an execution leaves in the statement: its results, walked one after
// the other; the rows affected and the row status; the server statistics
// of the STATEMENT CONTEXT parts of its replies; and the reset every
// execution starts with.
//
// The current result index runs from 0 to the number of results plus one:
// the walk that moves past the last result leaves it at the number of
// results (no current result any more), one more call raises it once
// more, and every later call finds nothing.
#include <algorithm>
#include <new>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// The iteration modes of getMoreResults that close results; any other
// closes nothing.
constexpr std::int32_t CLOSE_CURRENT_RESULT = 1;  // the result that was current
constexpr std::int32_t CLOSE_ALL_RESULTS = 3;     // every result before the new one

// The two SQL trace lines of a statistics getter: `opener` with the
// object's address, then `label`, the value and `unit`.
void traceFigure(Session::ItemHome& home, const char* opener, const void* object, const char* label,
                 std::int64_t value, const char* unit) noexcept {
  sqlTrace(home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << '\n' << opener << '[' << object << "]\n" << label << value << unit << '\n';
  });
}

}  // namespace

void Statement::setRowStatus(std::uint64_t row, std::int64_t count) noexcept {
  if (row >= rowStatus_.size()) return;
  if (count == -3) {
    rowStatus_[row] = ROW_EXECUTE_FAILED;
  } else if (count == -2) {
    rowStatus_[row] = ROW_SUCCESS_NO_INFO;
    rowsAffected_ += 1;
  } else if (count >= 0) {
    rowStatus_[row] = count <= INT32_MAX ? static_cast<std::int32_t>(count) : ROW_SUCCESS_NO_INFO;
    rowsAffected_ = rowsAffected_ < 0 ? count : rowsAffected_ + count;
  }
}

void Statement::extractRowsAffected(const P::RowsAffectedPart& part, std::int64_t& count) noexcept {
  const std::int32_t value = part.getArgumentCount() >= 1 ? part.getInt4(0) : 0;
  count = value;
  if (value == -1) {
    deferredRowsAffected_ = true;
    if (functionCode_ == 2) count = 1;
  } else {
    deferredRowsAffected_ = false;
  }
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "RESULT COUNT: " << count;
    if (value == -1) out << " ***CLIENT MODIFIED***";
    out << '\n';
  });
}

ORVEX_Retcode Statement::resetResults(bool clearResultSet) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::resetResults");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "clearResultSet=" << clearResultSet << '\n';
  }
  clearReconnected();
  printLines_.clear();
  if (clearResultSet) {
    for (ResultSet*& r : results_) {
      if (!r->isClosed()) r->close();
      r->~ResultSet();
      ResultSet::freeBlock(connection_.home, r);
      r = nullptr;
    }
    results_.clear();
    currentResult_ = 0;
  }
  rowsAffected_ = 0;
  autoCommitAtSend_ = false;
  workloadReplayContext_.clear();
  return trace.returns(ORVEX_OK);
}

void Statement::resetDiagnosticData() noexcept {
  serverProcessingTime_ = 0;
  serverCPUTime_ = 0;
  serverMemoryUsage_ = 0;
}

void Statement::updateDiagnosticData(P::StatementContextPart& part) noexcept {
  // Each value: the int64 two bytes after its option's start, when the
  // option is there and its 10 bytes lie within the part; the three options
  // found in one walk over the part.
  constexpr std::uint8_t ids[] = {
      static_cast<std::uint8_t>(P::StatementContextEnum::ServerProcessingTime),
      static_cast<std::uint8_t>(P::StatementContextEnum::ServerCPUTime),
      static_cast<std::uint8_t>(P::StatementContextEnum::ServerMemoryUsage)};
  std::uint32_t found[3];
  part.findOptionIds(ids, found, 3);
  const auto value = [&part](std::uint32_t position) -> std::int64_t {
    if (position == P::StatementContextPart::NOT_FOUND) return 0;
    part.moveToOption(position);
    return part.getBigInt();
  };
  addDiagnosticData(value(found[0]), value(found[1]), value(found[2]));
}

void Statement::addDiagnosticData(std::int64_t processing, std::int64_t cpu,
                                  std::int64_t memory) noexcept {
  serverProcessingTime_ += processing;
  serverCPUTime_ += cpu;
  serverMemoryUsage_ = std::max(serverMemoryUsage_, memory);
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "SERVER PROCESSING TIME: " << processing << " USEC\nSERVER CPU TIME: " << cpu
        << " USEC\nSERVER MEMORY USAGE: " << memory << " BYTES\n";
  });
}

void Statement::parseStatementContext(ReplyPacket& reply) noexcept {
  if (reply.getBuffer() == nullptr) return;
  const ReplySegment segment = reply.getFirstSegment(&connection_.requests.packetConnection());
  if (!segment.isValid()) return;
  functionCode_ = segment.getFunctionCode();
  workloadReplayContext_.updateFromReply(segment, false);
  for (P::PartCursor parts(segment); parts.next();) {
    if (parts.part().getPartKind() == P::partKindCode(P::PartKind::STATEMENT_CONTEXT)) {
      P::StatementContextPart context(parts.part());
      updateDiagnosticData(context);
    }
  }
}

std::int64_t Statement::getRowsAffected() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getRowsAffected");
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET ROWS AFFECTED [" << static_cast<const void*>(this) << "]\n";
  });
  // A count taken in auto-commit mode stays good after a reconnect; any
  // other belongs to a transaction the reconnect ended.
  if (!autoCommitAtSend_ && assertNotReconnected() != ORVEX_OK) {
    return trace.returns(std::int64_t{0});
  }
  sqlTrace(connection_.home, TRACE_LEVEL_INFO,
           [&](zqtc::ostream& out) { out << "ROWS: " << rowsAffected_ << '\n'; });
  return trace.returns(rowsAffected_);
}

std::int64_t Statement::getServerProcessingTime() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getServerProcessingTime");
  traceFigure(connection_.home, "::GET SERVER PROCESSING TIME ", this,
              "TIME: ", serverProcessingTime_, " usec");
  return trace.returns(serverProcessingTime_);
}

std::int64_t Statement::getServerCPUTime() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getServerCPUTime");
  traceFigure(connection_.home, "::GET SERVER CPU TIME ", this, "CPU TIME: ", serverCPUTime_,
              " usec");
  return trace.returns(serverCPUTime_);
}

std::int64_t Statement::getServerMemoryUsage() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::getServerMemoryUsage");
  traceFigure(connection_.home, "::GET SERVER MEMORY USAGE", this,
              "MEMORY USAGE: ", serverMemoryUsage_, " bytes");
  return trace.returns(serverMemoryUsage_);
}

// ---- Multiple results ----

ORVEX_Retcode Statement::getMoreResults(std::int32_t iterationMode,
                                        bool useColumnBindings) noexcept {
  const Session::StatementRoles& c = connection_;
  MethodTraceScope trace(c.home.traceRuntime(), "Statement::getMoreResults");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "iterationMode=" << iterationMode << "\nuseColumnBindings=" << useColumnBindings
         << '\n';
  }
  clearItemErrors();
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::GET MORE RESULTS (" << currentResult_ << ") [" << static_cast<const void*>(this)
        << "]\n";
  });
  const auto noDataFound = [&c]() {
    sqlTrace(c.home, TRACE_LEVEL_WARNING,
             [](zqtc::ostream& out) { out << "*** NO DATA FOUND ***\n"; });
    return ORVEX_NO_DATA_FOUND;
  };
  const std::uint64_t count = results_.size();
  if (count == 0 || currentResult_ > count) return trace.returns(noDataFound());
  const std::uint64_t current = ++currentResult_;
  ORVEX_Retcode rc = ORVEX_OK;
  if (current < count) {
    ResultSet& next = *results_[current];
    if (useColumnBindings) {
      // The copy reports its own failures (a lost allocation included)
      // into the statement's list; nothing is closed then.
      const ORVEX_Retcode copied = next.copyBindInformation(*results_[current - 1], itemErrors());
      if (copied != ORVEX_OK) return trace.returns(copied);
    }
    sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
      printResultSetId(out << "RESULTSET ID: ", next.getResultSetID()) << '\n';
    });
  } else {
    rc = noDataFound();
  }
  // Closed result sets stay in the list until the next execution.
  const std::uint64_t end = std::min(current, count);  // the results before the new index
  std::uint64_t first = end;
  if (iterationMode == CLOSE_CURRENT_RESULT) first = current - 1;
  if (iterationMode == CLOSE_ALL_RESULTS) first = 0;
  for (std::uint64_t i = first; i < end; ++i) {
    if (!results_[i]->isClosed()) results_[i]->close();
  }
  return trace.returns(rc);
}

bool Statement::hasNextResult() noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::hasNextResult");
  clearItemErrors();
  sqlTrace(connection_.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "\n::HAS NEXT RESULT (" << currentResult_ << ") [" << static_cast<const void*>(this)
        << "]\n";
  });
  return trace.returns(!results_.empty() && currentResult_ + 1 < results_.size());
}

ORVEX_Retcode Statement::addMetaResultSet(const ResultSet::CachedView& cachedView) noexcept {
  MethodTraceScope trace(connection_.home.traceRuntime(), "Statement::addMetaResultSet");
  void* block = ResultSet::newBlock(connection_.home);
  if (block == nullptr) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  ResultSet* resultSet = nullptr;
  try {
    // Complete and closed on the server: nothing to fetch, no cursor to
    // release.
    resultSet = new (block)
        ResultSet(*this, nullptr, nullptr, resultSetType_, concurrency_, maxRows_, true, true,
                  holdability_, transactionNumber_, cachedView, false, nullptr, 0);
    results_.push_back(resultSet);
  } catch (const zqtc::exception&) {
    if (resultSet != nullptr) {
      resultSet->~ResultSet();
    }
    ResultSet::freeBlock(connection_.home, block);
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(ORVEX_OK);
}

}  // namespace ORVEX

namespace ORVEX {

ORVEX_Retcode Statement::getPrintLine(std::int32_t hostType, void* buffer,
                                      std::int64_t* lengthIndicator, std::int64_t bufferSize,
                                      bool terminate) noexcept {
  try {
    return printLines_.fetchLine(hostType, buffer, lengthIndicator, bufferSize, terminate,
                                 itemErrors());
  } catch (const zqtc::exception& e) {
    itemErrors().setFromException(*this, e, RuntimeError::UNHANDLED_EXCEPTION);
    return ORVEX_NOT_OK;
  }
}

}  // namespace ORVEX
