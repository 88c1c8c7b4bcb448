#include "interfaces/orvex/impl/physicalconnection/send_receive_steps.h"

#include <mutex>
#include <utility>

#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/session_trace_lines.h"
#include "interfaces/orvex/impl/physicalconnection/statement_context.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "platform/clock.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

std::int64_t currentTimeMicroseconds() noexcept {
  static const std::uint64_t frequency = platform::counter_frequency();
  if (frequency == 0) return 0;
  const std::uint64_t counts = platform::monotonic_counter();
  return static_cast<std::int64_t>(counts / frequency * 1000000 +
                                   counts % frequency * 1000000 / frequency);
}

namespace {

// The trace runtime of a step and its level word, read once for the lines
// of the step; the level is checked here, where most lines end.
struct StepTrace {
  explicit StepTrace(PacketConnection& connection) noexcept
      : runtime(connection.getErrorTraceRuntime()),
        flags(runtime != nullptr ? runtime->getTraceFlags() : 0) {}

  zqtc::ostream* sqlLine() const noexcept {
    return runtime == nullptr || traceLevelOf(flags, TRACE_SHIFT_SQL) < TRACE_LEVEL_INFO
               ? nullptr
               : sessionTraceLine(*runtime, flags, TRACE_SHIFT_SQL, TRACE_LEVEL_INFO);
  }
  // Whether the connection's packet trace prints requests.
  bool tracesPackets() const noexcept {
    return runtime != nullptr && traceLevelOf(flags, TRACE_SHIFT_PACKET) >= TRACE_LEVEL_INFO;
  }

  TraceRuntime* runtime;
  TraceLevelWord flags;
};

zqtc::ostream* sqlLine(PacketConnection& connection) noexcept {
  return StepTrace(connection).sqlLine();
}

}  // namespace

void SendReceiveSteps::setCurrentPhysicalConnection(const PhysicalHandle& physical) noexcept {
  PhysicalHandle previous;  // released after the slot is unlocked
  std::lock_guard<Synchronization::WordLock> hold(slotMutex_);
  previous = std::move(current_);
  current_ = physical;
  if (current_) current_->setBusy(true);
}

void SendReceiveSteps::clearCurrentPhysicalConnection() noexcept {
  PhysicalHandle previous;  // released after the slot is unlocked
  std::lock_guard<Synchronization::WordLock> hold(slotMutex_);
  if (current_) current_->setBusy(false);
  previous = std::move(current_);
}

SendReceiveSteps::PhysicalHandle SendReceiveSteps::getCurrentPhysicalConnection() const noexcept {
  std::lock_guard<Synchronization::WordLock> hold(slotMutex_);
  return current_;
}

void SendReceiveSteps::noteCommunicationError(std::int32_t code, const char* message) noexcept {
  lastError_.valid = true;
  lastError_.at = localTraceTime();
  try {
    lastError_.text = std::to_string(code) + " : " + (message == nullptr ? "" : message);
  } catch (...) {
    lastError_.text.clear();
  }
}

void SendReceiveSteps::recordFailure(const char* step, const RuntimeErrorRecord& record,
                                     const void* address) noexcept {
  lastError_.valid = true;
  lastError_.at = localTraceTime();
  try {
    lastError_.text = std::to_string(record.code) + " : " + record.message;
  } catch (...) {
    lastError_.text.clear();
  }
  if (zqtc::ostream* out = sqlLine(*connection_)) {
    *out << "::COMMUNICATION ERROR - " << step << " - " << lastError_.text.c_str() << " - ";
    printTimestamp(*out, lastError_.at);
    *out << " [" << address << "]";
    endSessionTraceLine(*out);
  }
}

bool SendReceiveSteps::doSend(const PhysicalHandle& physical, RequestPacket& request, Error& error,
                              RuntimeErrorRecord& record, bool allowedDuringReconnect,
                              std::uint8_t*& buffer, std::uint64_t& capacity) noexcept {
  // A request that does not go out keeps no hole: whoever looks at it
  // again (a retry, a trace) finds it whole.
  Communication::Protocol::BorrowedBytes& borrowed = request.borrowedBytes();
  if (!physical || (reconnecting_ && !allowedDuringReconnect)) {
    borrowed.fill();
    error.setRuntimeError(*connection_, RuntimeError::SESSION_NOT_CONNECTED);
    return false;
  }
  if (updateStatementContextInRequest(request, *connection_, error) != ORVEX_OK) {
    borrowed.fill();
    return false;
  }
  const StepTrace lines(*connection_);
  // The packet trace prints the request from its buffer: the borrowed
  // bytes go in first.
  if (!borrowed.empty() && lines.tracesPackets()) borrowed.fill();
  request.prepareForSending(*connection_, *physical);
  buffer = request.getBuffer();
  const std::uint64_t length =
      Communication::Protocol::PacketHeader::SIZE + request.getOrderedVarpartLength();
  capacity = Communication::Protocol::PacketHeader::SIZE + request.getVarpartSize();
  setCurrentPhysicalConnection(physical);
  if (zqtc::ostream* out = lines.sqlLine()) {
    *out << "CONNECTION OBJECT : [" << static_cast<const void*>(connection_) << "]";
    endSessionTraceLine(*out);
  }
  counters_.values[ProfileCounters::BYTES_SENT] += length;
  const bool sent = physical->send(
      buffer, length, counters_.values[ProfileCounters::WIRE_BYTES_SENT], record, &borrowed);
  // The reply may come into the buffer of a request that went out.
  if (!sent) {
    borrowed.fill();
    recordFailure("doSend", record, static_cast<const void*>(&physical));
    return false;
  }
  borrowed.drop();
  ++counters_.values[ProfileCounters::SENDS];
  if (zqtc::ostream* out = lines.sqlLine()) {
    *out << "SEND TIME: " << physical->getStatistics().lastSendTime << " USEC";
    endSessionTraceLine(*out);
  }
  return true;
}

bool SendReceiveSteps::doReceive(PhysicalConnection& physical, std::uint8_t*& buffer,
                                 std::uint64_t& length, RuntimeErrorRecord& record) noexcept {
  receiving_.store(true, std::memory_order_release);
  const bool received = physical.receive(
      buffer, length, counters_.values[ProfileCounters::WIRE_BYTES_RECEIVED], *allocator_, record);
  receiving_.store(false, std::memory_order_release);
  if (!received) {
    recordFailure("doReceive", record, static_cast<const void*>(connection_));
    return false;
  }
  counters_.values[ProfileCounters::BYTES_RECEIVED] += length;
  ++counters_.values[ProfileCounters::RECEIVES];
  if (zqtc::ostream* out = sqlLine(*connection_)) {
    *out << "RECV TIME: " << physical.getStatistics().lastReceiveTime << " USEC";
    endSessionTraceLine(*out);
  }
  return true;
}

void SendReceiveSteps::traceCommunicationError(const char* context, const char* message) noexcept {
  if (zqtc::ostream* out = sqlLine(*connection_)) {
    *out << "::COMMUNICATION ERROR - " << context << "(comm err) - " << message << ' ';
    printTimestamp(*out, lastError_.at);
    *out << " [" << static_cast<const void*>(connection_) << "]";
    endSessionTraceLine(*out);
  }
}

}  // namespace ORVEX
