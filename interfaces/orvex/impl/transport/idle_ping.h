// ORVEX::IdlePing, the work item (work.h) that shows the server, once per
// interval, that an idle physical connection is still alive: it sends a
// 56-byte PING request (message type 25) and reads no reply.
//
// Rules this class keeps:
// * The ping holds only a weak reference to its physical connection: it
//   never keeps a connection alive, and becomes obsolete once the
//   connection is gone.
// * It never waits for the connection: it takes the connection's mutex
//   only with a non-blocking attempt, so a connection in use is skipped
//   for that interval. Without pingDuringRequest it also skips a
//   connection whose request still waits for its reply.
// * Each run, whether it pings or not, makes the next one due one interval
//   after its start; without a positive interval the ping is never due. Times are wall-clock
//   milliseconds in 64 bits; the time until due is clipped to the largest wait a work item can ask
//   for.
// * A failed send is kept as the connection's communication error, which
//   its next send reports; the ping itself never raises.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "interfaces/orvex/impl/transport/work.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

// The wall clock the ping reads; tests supply one they set.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Milliseconds since 1970-01-01 UTC.
  virtual std::uint64_t currentTimeMillis() noexcept = 0;
  // The system's wall clock (System::currentTimeMillis); never destroyed.
  static WallClock& system() noexcept;

 protected:
  WallClock() = default;
  WallClock(const WallClock&) = default;
  WallClock& operator=(const WallClock&) = default;
};

class IdlePing final : public Work {
 public:
  // The PING request: a packet header and one segment header.
  static constexpr std::uint32_t REQUEST_SIZE = 56;
  // The zeroed buffer it is built in.
  static constexpr std::uint32_t BUFFER_SIZE = 448;
  // The communication time-out while the ping is sent.
  static constexpr std::int32_t SEND_TIMEOUT_MS = 5000;

  // A ping of `connection` every `intervalSeconds`, first due at once.
  // `allocator` (for the request buffer) and `clock` outlive the ping.
  IdlePing(const PhysicalConnectionHandle& connection, std::int64_t intervalSeconds,
           bool pingDuringRequest, zqtc::allocator& allocator,
           WallClock& clock = WallClock::system()) noexcept;

  // Sends the ping when the connection is there, free, connected and (unless
  // pingDuringRequest) waiting for no reply; see the file comment.
  void run() noexcept override;
  // True once the connection is gone.
  bool isObsolete() noexcept override;
  // 0 when the interval since the last run has passed, else the
  // microseconds left (at most Work::NOT_DUE). Always NOT_DUE with an
  // interval of 0 or less: such a ping never comes due.
  std::uint32_t getTimeUntilDue() noexcept override;

  // Builds the PING request in `buffer` of BUFFER_SIZE zeroed bytes.
  static void buildRequest(std::uint8_t* buffer) noexcept;

 private:
  void send(PacketPhysicalConnection& connection) noexcept;

  zqtc::allocator& allocator_;  // not owned
  WallClock& clock_;            // not owned
  WeakReference<PacketPhysicalConnection> connection_;
  std::uint64_t lastRun_;          // wall-clock milliseconds
  std::uint64_t intervalMs_ = 0;   // 0 until the first run
  std::uint64_t intervalSeconds_;  // 0 (also for a negative interval): never due
  bool pingDuringRequest_;
};

}  // namespace ORVEX
