// What an execution leaves in the statement besides its result sets: the
// rows affected and the row status, the server statistics of the
// STATEMENT CONTEXT part, and the reset every execution starts with.
#include <algorithm>

#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace P = Communication::Protocol;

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
  sqlTrace(*connection_, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "RESULT COUNT: " << count;
    if (value == -1) out << " ***CLIENT MODIFIED***";
    out << '\n';
  });
}

ORVEX_Retcode Statement::resetResults(bool clearResultSet) noexcept {
  MethodTraceScope trace(connection_->traceRuntime(), "Statement::resetResults");
  clearReconnected();
  printLines_.clear();
  if (clearResultSet) {
    zqtc::allocator& allocator = connection_->getAllocator();
    for (ResultSet*& r : results_) {
      if (!r->isClosed()) r->close();
      r->~ResultSet();
      zqtc::allocator::deallocate(allocator, r);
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
  // option is there and its 10 bytes lie within the part.
  const auto value = [&part](P::StatementContextEnum id) -> std::int64_t {
    return part.findOption(id) == 0 ? part.getBigInt() : 0;
  };
  const std::int64_t processing = value(P::StatementContextEnum::ServerProcessingTime);
  const std::int64_t cpu = value(P::StatementContextEnum::ServerCPUTime);
  const std::int64_t memory = value(P::StatementContextEnum::ServerMemoryUsage);
  serverProcessingTime_ += processing;
  serverCPUTime_ += cpu;
  serverMemoryUsage_ = std::max(serverMemoryUsage_, memory);
  sqlTrace(*connection_, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    out << "SERVER PROCESSING TIME: " << processing << " USEC\nSERVER CPU TIME: " << cpu
        << " USEC\nSERVER MEMORY USAGE: " << memory << " BYTES\n";
  });
}

void Statement::parseStatementContext(ReplyPacket& reply) noexcept {
  if (reply.getBuffer() == nullptr) return;
  const ReplySegment segment = reply.getFirstSegment(&connection_->packetConnection());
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

}  // namespace ORVEX
