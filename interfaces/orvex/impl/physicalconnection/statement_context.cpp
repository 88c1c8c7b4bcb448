#include "interfaces/orvex/impl/physicalconnection/statement_context.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/statement_sequence_info.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

namespace {

namespace P = Communication::Protocol;

constexpr std::uint8_t kStatementContextPart = 39;
constexpr std::uint8_t kSequenceInfo = 1;
constexpr std::uint8_t kProcessingTime = 2;
constexpr std::uint8_t kCurrentSchema = 3;
constexpr std::uint8_t kFlags = 4;
constexpr std::uint8_t kReconnectWaitTimeout = 6;
constexpr std::uint8_t kServerCPUTime = 7;
constexpr std::uint8_t kServerMemoryUsage = 8;
constexpr std::uint32_t kGrowth = 512;

zqtc::ostream* line(PacketConnection& connection, std::uint32_t category, std::uint32_t level) {
  TraceRuntime* runtime = connection.getErrorTraceRuntime();
  return runtime == nullptr ? nullptr : sessionTraceLine(*runtime, category, level);
}

void writeSqlLine(PacketConnection& connection, const char* text) {
  if (zqtc::ostream* out = line(connection, TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    *out << text;
    endSessionTraceLine(*out);
  }
}

P::Part findRequestPart(const P::Segment& segment, std::uint8_t kind) noexcept {
  for (P::Part part = segment.getFirstPart(); part.isValid(); part = segment.getNextPart(part)) {
    if (part.getPartKind() == kind) return part;
  }
  return P::Part();
}

// Takes the current option (id, type, 16-bit length, bytes) out of the
// part: the bytes behind it move forward and the freed tail is zeroed.
void removeOption(P::StatementContextPart& context, std::uint32_t valueLength) noexcept {
  std::uint8_t* data = context.getData();
  const std::uint32_t end = static_cast<std::uint32_t>(context.getBufferLength());
  const std::uint32_t at = context.getPosition();
  const std::uint32_t size = 4 + valueLength;
  std::memmove(data + at, data + at + size, end - at - size);
  std::memset(data + end - size, 0, size);
  context.setArgumentCount(context.getArgumentCount() - 1);
}

}  // namespace

ORVEX_Retcode updateStatementContextInRequest(RequestPacket& request, PacketConnection& connection,
                                              Error& error) noexcept {
  const StatementSequenceInfo& info = connection.getStatementSequenceInfo();
  if (request.getStatementContextSetCount() == info.getSetCount()) return ORVEX_OK;
  if (zqtc::ostream* out = line(connection, TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "getStatementContext().getSetCount()=" << info.getSetCount()
         << "\nrequestPacket.getStatementContextSetCount()="
         << request.getStatementContextSetCount();
    endSessionTraceLine(*out);
  }
  writeSqlLine(connection, "StatementContext PART IN REQUEST PACKET NEEDS TO BE UPDATED");
  RequestSegment segment = request.getFirstSegment();
  if (!segment.isValid()) return ORVEX_OK;
  const P::Part found = findRequestPart(segment, kStatementContextPart);
  if (found.isValid()) {
    P::StatementContextPart context(found);
    std::int16_t length = 0;
    const std::uint8_t* bytes =
        context.findOptionId(kSequenceInfo) == 0 ? context.getString(length) : nullptr;
    if (bytes == nullptr) {
      if (!info.hasInfo()) return ORVEX_OK;
      if (zqtc::ostream* out = line(connection, TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR)) {
        *out << "INTERNAL ERROR: FAILED TO UPDATE StatementContext PART IN REQUEST PACKET rc=100";
        endSessionTraceLine(*out);
      }
      error.setRuntimeError(connection, RuntimeError::INTERNAL_ERROR,
                            "request packet has StatementContext and no StatementSequenceInfo "
                            "but needs StatementSequenceInfo");
      return ORVEX_NOT_OK;
    }
    const auto n = static_cast<std::uint32_t>(length);
    if (!info.hasInfo()) {
      removeOption(context, n);
      writeSqlLine(connection, "REMOVED StatementSequenceInfo FROM REQUEST PACKET");
      return ORVEX_OK;
    }
    if (n != info.length()) {
      if (zqtc::ostream* out = line(connection, TRACE_SHIFT_SQL, TRACE_LEVEL_ERROR)) {
        *out << "INTERNAL ERROR: FAILED TO UPDATE StatementContext PART IN REQUEST PACKET"
             << " size in packet: " << n << ", size in conn: " << info.length();
        endSessionTraceLine(*out);
      }
      error.setRuntimeError(connection, RuntimeError::INTERNAL_ERROR,
                            "StatementSequenceInfo in request packet has invalid size");
      return ORVEX_NOT_OK;
    }
    std::memcpy(const_cast<std::uint8_t*>(bytes), info.data(), n);
    return ORVEX_OK;
  }
  if (!info.hasInfo()) return ORVEX_OK;
  if (segment.getFreeSpace() < static_cast<std::int64_t>(kGrowth)) {
    writeSqlLine(connection, "RESIZING PACKET TO MAKE SPACE FOR StatementSequenceInfo");
    if (request.resizePacket(segment, nullptr, kGrowth, connection, error) != 0) {
      return ORVEX_NOT_OK;
    }
  }
  writeSqlLine(connection, "ADDING StatementContextPart TO requestPacket");
  if (request.addStatementContext(segment, connection, 0, false) != 0) {
    error.setRuntimeError(connection, RuntimeError::NO_SPACE_IN_REQUEST_PACKET);
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode updateStatementContextFromReply(PhysicalConnection& physical, const P::Part& part,
                                              std::int32_t executionFlags, ReplyContextState& state,
                                              bool& schemaChanged, StatementFigures& figures,
                                              PacketConnection& connection, Error& error) noexcept {
  schemaChanged = false;
  state.schemaReported = false;
  figures = StatementFigures();
  if (!part.isValid()) return ORVEX_OK;
  P::StatementContextPart context(part);
  // The options the reply may carry for the connection and the statement,
  // found in one walk over the part.
  constexpr std::uint8_t ids[] = {kProcessingTime, kCurrentSchema, kReconnectWaitTimeout,
                                  kFlags,          kServerCPUTime, kServerMemoryUsage};
  std::uint32_t found[std::size(ids)];
  context.findOptionIds(ids, found, std::size(ids));
  const auto at = [&context](std::uint32_t position) {
    if (position == P::StatementContextPart::NOT_FOUND) return false;
    context.moveToOption(position);
    return true;
  };
  figures.part = part.getHeader();
  figures.processing = at(found[0]) ? context.getBigInt() : 0;
  figures.cpu = at(found[4]) ? context.getBigInt() : 0;
  figures.memory = at(found[5]) ? context.getBigInt() : 0;
  physical.addServerProcessingTime(figures.processing);
  if (at(found[1])) {
    std::int16_t length = 0;
    const std::uint8_t* bytes = context.getString(length);
    try {
      const std::string schema =
          bytes == nullptr
              ? std::string()
              : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
      schemaChanged = schema != state.currentSchema;
      state.currentSchema = schema;
      state.schemaReported = true;
    } catch (...) {
      error.addMemoryAllocationFailed(1);
      return ORVEX_NOT_OK;
    }
  }
  if (!state.reconnectWaitTimeoutSet && at(found[2])) {
    const std::int32_t seconds = context.getInt();
    if (zqtc::ostream* out = line(connection, TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
      *out << "RECONNECT WAIT TIMEOUT: " << seconds << " SEC";
      endSessionTraceLine(*out);
    }
    state.reconnectWaitTimeout = seconds;
    state.reconnectAllowed = seconds != 0;
    if (seconds != 0) state.initialReconnectWaitTimeout = seconds;
  }
  if (at(found[3]) && (context.getInt1(context.getPosition() + 2) & 1) != 0 &&
      physical.isHintRouted()) {
    if ((executionFlags & EXECUTION_FORCE_ROUTED) != 0) {
      error.setRuntimeError(connection, RuntimeError::FAILBACK_NOT_ALLOWED);
    } else if ((executionFlags & EXECUTION_FALLBACK_ALLOWED) != 0) {
      error.setRuntimeError(connection, RuntimeError::FALLBACK_TO_PRIMARY);
    } else {
      error.setRuntimeError(connection, RuntimeError::INTERNAL_ERROR,
                            "FallbackRouting flag was set unexpectedly");
    }
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

}  // namespace ORVEX
