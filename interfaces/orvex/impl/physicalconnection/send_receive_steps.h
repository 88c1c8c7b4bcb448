// ORVEX::SendReceiveSteps: the send step and the receive step of every
// round trip of a logical connection on one of its physical connections.
// The send step stamps the request with the session id and packet count of
// the physical connection, brings its statement context up to date, notes
// the physical connection as the one with a request in flight, counts and
// times the send; the receive step receives the reply into the request's
// buffer and counts it. A failed transfer is recorded as the connection's
// last communication error ("<code> : <message>" and the local time) and
// traced.
//
// Threads: the steps run on the thread of the connection's current call.
// Cancel and abort read the in-flight slot from other threads: they get
// their own counted reference (getCurrentPhysicalConnection) under the
// slot's own mutex; the receive-in-progress and reconnect-in-progress
// flags are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "basisclient/synchronization/word_lock.h"
#include "interfaces/orvex/impl/physicalconnection/profile_counters.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "interfaces/orvex/impl/trace/id_printers.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class Error;
class PacketConnection;
class PhysicalConnection;
class RequestPacket;
struct RuntimeErrorRecord;

// The last failed send or receive of a connection.
struct LastCommunicationError {
  bool valid = false;
  TraceTimeRecord at{};
  std::string text;  // the code, " : " and the message
};

// A monotonic time in microseconds; 0 when the platform has no counter.
std::int64_t currentTimeMicroseconds() noexcept;

class SendReceiveSteps {
 public:
  using PhysicalHandle = SharedReference<PhysicalConnection>;

  // `connection` (traces, errors, the statement context) and `allocator`
  // (replies that do not fit the request's buffer) outlive the steps.
  SendReceiveSteps(PacketConnection& connection, zqtc::allocator& allocator) noexcept
      : connection_(&connection), allocator_(&allocator) {}
  SendReceiveSteps(const SendReceiveSteps&) = delete;
  SendReceiveSteps& operator=(const SendReceiveSteps&) = delete;

  // Sends `request` on `physical`: false with runtime error 5 on `error`
  // without a physical connection or during a reconnect that the request
  // may not pass; false with the statement context's error; false with
  // `record` filled when the transfer failed. `buffer` and `capacity`
  // receive the request's buffer and its size, in which the reply is then
  // received.
  bool doSend(const PhysicalHandle& physical, RequestPacket& request, Error& error,
              RuntimeErrorRecord& record, bool allowedDuringReconnect, std::uint8_t*& buffer,
              std::uint64_t& capacity) noexcept;
  // Receives the reply into `buffer` (of `length` bytes; on return the
  // reply's length; a larger reply arrives in a new buffer of the
  // allocator, the caller's to free).
  bool doReceive(PhysicalConnection& physical, std::uint8_t*& buffer, std::uint64_t& length,
                 RuntimeErrorRecord& record) noexcept;

  // The in-flight slot: set marks the physical connection busy, clear
  // unmarks it; get hands out a counted reference, empty when none.
  void setCurrentPhysicalConnection(const PhysicalHandle& physical) noexcept;
  void clearCurrentPhysicalConnection() noexcept;
  PhysicalHandle getCurrentPhysicalConnection() const noexcept;

  void setReconnectInProgress(bool on) noexcept {
    reconnecting_.store(on, std::memory_order_release);
  }
  bool isReconnectInProgress() const noexcept {
    return reconnecting_.load(std::memory_order_acquire);
  }
  bool isReceiveInProgress() const noexcept { return receiving_.load(std::memory_order_acquire); }

  const ProfileCounters& counters() const noexcept { return counters_; }
  const LastCommunicationError& lastCommunicationError() const noexcept { return lastError_; }
  // Records a session the server ended as the last communication error:
  // the local time and "<code> : <message>"; nothing is traced.
  void noteCommunicationError(std::int32_t code, const char* message) noexcept;
  // "::COMMUNICATION ERROR - <context>(comm err) - <message> <time> [<connection>]"
  // when the SQL trace is on.
  void traceCommunicationError(const char* context, const char* message) noexcept;

 private:
  void recordFailure(const char* step, const RuntimeErrorRecord& record,
                     const void* address) noexcept;

  PacketConnection* connection_;
  zqtc::allocator* allocator_;
  // Guards current_ against cancel and abort. A plain word lock: nothing
  // that holds it takes it again (a reference the slot drops is released
  // after it is unlocked), and a round trip takes it twice.
  mutable Synchronization::WordLock slotMutex_;
  PhysicalHandle current_;  // the physical connection with a request in flight
  std::atomic<bool> receiving_{false};
  std::atomic<bool> reconnecting_{false};  // read by cancel on other threads
  ProfileCounters counters_;
  LastCommunicationError lastError_;
};

}  // namespace ORVEX
