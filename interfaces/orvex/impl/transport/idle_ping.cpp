#include "interfaces/orvex/impl/transport/idle_ping.h"

#include <cstring>
#include <limits>

#include "basisclient/synchronization/system_mutex.h"
#include "basisclient/system/clock.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace {

class SystemWallClock final : public WallClock {
 public:
  std::uint64_t currentTimeMillis() noexcept override { return System::currentTimeMillis(); }
};

constexpr std::uint64_t MAX_TIME = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept {
  return b > MAX_TIME - a ? MAX_TIME : a + b;
}

}  // namespace

WallClock& WallClock::system() noexcept {
  static SystemWallClock clock;
  return clock;
}

IdlePing::IdlePing(const PhysicalConnectionHandle& connection, std::int64_t intervalSeconds,
                   bool pingDuringRequest, zqtc::allocator& allocator, WallClock& clock) noexcept
    : allocator_(allocator),
      clock_(clock),
      connection_(connection),
      lastRun_(clock.currentTimeMillis()),
      intervalSeconds_(intervalSeconds > 0 ? static_cast<std::uint64_t>(intervalSeconds) : 0),
      pingDuringRequest_(pingDuringRequest) {}

bool IdlePing::isObsolete() noexcept { return connection_.expired(); }

std::uint32_t IdlePing::getTimeUntilDue() noexcept {
  // No interval, no ping: an item due at every turn would ping without pause.
  if (intervalSeconds_ == 0) return NOT_DUE;
  const std::uint64_t now = clock_.currentTimeMillis();
  const std::uint64_t due = saturatingAdd(lastRun_, intervalMs_);
  if (now >= due) return 0;
  const std::uint64_t left = due - now;
  return left >= NOT_DUE / 1000 ? NOT_DUE : static_cast<std::uint32_t>(left * 1000);
}

void IdlePing::buildRequest(std::uint8_t* buffer) noexcept {
  Communication::Protocol::RequestPacket request(buffer, BUFFER_SIZE);
  request.reset(BUFFER_SIZE);
  Communication::Protocol::RequestSegment segment =
      request.addSegment(static_cast<std::uint8_t>(Communication::Protocol::MessageType::PING));
  segment.setLength(static_cast<std::int32_t>(Communication::Protocol::SegmentHeader::SIZE));
  request.setVarpartSize(static_cast<std::uint32_t>(Communication::Protocol::SegmentHeader::SIZE));
}

void IdlePing::send(PacketPhysicalConnection& connection) noexcept {
  auto* buffer =
      static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(allocator_, BUFFER_SIZE));
  if (buffer == nullptr) return;  // no memory: the next interval tries again
  std::memset(buffer, 0, BUFFER_SIZE);
  buildRequest(buffer);
  const std::int32_t timeout = connection.getCommunicationTimeout();
  connection.setCommunicationTimeout(SEND_TIMEOUT_MS);
  CommunicationErrorRecord error;
  if (!connection.send(buffer, REQUEST_SIZE, error)) connection.setCommunicationError(error);
  connection.setCommunicationTimeout(timeout);
  zqtc::allocator::deallocate(allocator_, buffer);
}

void IdlePing::run() noexcept {
  lastRun_ = clock_.currentTimeMillis();
  intervalMs_ = intervalSeconds_ > MAX_TIME / 1000 ? MAX_TIME : intervalSeconds_ * 1000;
  const PhysicalConnectionHandle connection = connection_.lock();
  if (!connection) return;
  Synchronization::SystemMutex* mutex = connection->tryLock();
  if (mutex == nullptr) return;  // in use: skipped for this interval
  if ((pingDuringRequest_ || !connection->isRequestOutstanding()) && connection->isConnected()) {
    send(*connection);
  }
  mutex->unlock();
}

}  // namespace ORVEX
