// The connection as its physical connections, its requests and replies and
// its transaction record see it.
#include <cstring>
#include <utility>

#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/logon_settings/connect_property_checks.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_trace.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace ORVEX::Session {

namespace {

// The packet size limit of the connection whose anchor is `anchor`.
std::uint64_t packetSizeLimitOf(const PhysicalConnection* anchor) noexcept {
  return anchor != nullptr ? anchor->getPacketSizeLimit()
                           : PacketConnection::NO_COMMUNICATION_PACKET_SIZE_LIMIT;
}

}  // namespace

std::int32_t Connection::getRequestPacket(RequestPacket& packet, Error& error,
                                          std::uint64_t size) noexcept {
  const Handle anchor = this->anchor();  // the packet size and its limit
  return getRequestPacket(packet, error, size, anchor.get());
}

std::int32_t Connection::getRequestPacketFor(RequestPacket& packet, Error& error,
                                             std::uint64_t required) noexcept {
  const Handle anchor = this->anchor();
  const std::uint64_t packetSize =
      anchor ? anchor->getPacketSize() : PhysicalConnection::MIN_PACKET_SIZE;
  return getRequestPacket(packet, error, required > packetSize ? required : 0, anchor.get());
}

std::int32_t Connection::getRequestPacket(RequestPacket& packet, Error& error, std::uint64_t size,
                                          const PhysicalConnection* anchor) noexcept {
  packet.releaseBuffer();
  const std::uint64_t packetSize =
      anchor != nullptr ? anchor->getPacketSize() : PhysicalConnection::MIN_PACKET_SIZE;
  if (size == 0) size = packetSize;
  if (size > packetSizeLimitOf(anchor)) {
    error.setRuntimeError(asItem(), RuntimeError::REQUEST_PACKET_TOO_LARGE);
    return 1;
  }
  std::uint8_t* buffer = nullptr;
  PacketConnection* lender = nullptr;
  if (size == packetSize) {
    buffer = packetBuffer_.exchange(nullptr);
    if (buffer != nullptr && packetBufferSize_ != size) {
      zqtc::allocator::deallocate(*allocator_, buffer);
      buffer = nullptr;
    }
    if (buffer == nullptr) {
      buffer = static_cast<std::uint8_t*>(
          zqtc::allocator::allocate_no_throw(*allocator_, static_cast<std::size_t>(size)));
    }
    lender = this;
  } else {
    buffer = static_cast<std::uint8_t*>(
        zqtc::allocator::allocate_no_throw(packet.getAllocator(), static_cast<std::size_t>(size)));
  }
  if (buffer == nullptr) {
    error.addMemoryAllocationFailed(1);
    return 1;
  }
  packet.setBuffer(buffer, static_cast<std::size_t>(size), lender);
  return 0;
}

void Connection::releasePacketBuffer(std::uint8_t* buffer, std::uint64_t size) noexcept {
  if (buffer == nullptr) return;
  packetBufferSize_ = size;
  if (std::uint8_t* old = packetBuffer_.exchange(buffer)) {
    zqtc::allocator::deallocate(*allocator_, old);
  }
}

std::uint64_t Connection::getPacketSizeLimit() const noexcept {
  return packetSizeLimitOf(anchor().get());
}

void Connection::traceRequestPacket(const Communication::Protocol::Packet& packet) noexcept {
  tracePacket(packet, &Communication::Protocol::printRequestPacket);
}

void Connection::traceReplyPacket(const Communication::Protocol::Packet& packet) noexcept {
  tracePacket(packet, &Communication::Protocol::printReplyPacket);
}

void Connection::tracePacket(const Communication::Protocol::Packet& packet,
                             PacketPrinter print) noexcept {
  // The switch follows the level word of the client runtime behind
  // runtime_: while the packet category is traced at no level, nothing
  // more is read.
  if (!TraceSwitches::isOn(TraceSwitches::PACKET_ANY)) return;
  const ConnectionTrace trace(runtime_, this);
  if (zqtc::ostream* out = trace.at(TRACE_SHIFT_PACKET, TRACE_LEVEL_INFO)) {
    try {
      print(*out, packet, Communication::Protocol::packetTraceDataLimit());
      out->flush();
    } catch (const zqtc::exception&) {
      // The dump is lost; the packet is sent or read all the same.
    }
  }
}

bool Connection::needsSessionContext() const noexcept {
  return associatedConnectionSet_.in(properties_) || fields_.distributionMode > 1 ||
         settings_.connectPending;
}

PhysicalConnectionHandle Connection::findConnection(std::int32_t id) noexcept {
  return set_.findConnection(id);
}

bool Connection::isIgnoredServerWarning(std::int32_t code) const noexcept {
  for (const std::int32_t ignored : fields_.ignoredServerWarnings) {
    if (ignored == 0 || ignored == code) return true;
  }
  return false;
}

bool Connection::getClientInfo(std::size_t index, ClientInfoEntry& out) const noexcept {
  const auto& entries = clientInfo_.entries();
  if (index >= entries.size()) return false;
  auto it = entries.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(index));
  out.name = it->first.buffer();
  out.nameLength = static_cast<std::uint32_t>(it->first.byteLength());
  out.value = &it->second;
  out.isNull = false;
  return true;
}

const char* Connection::getClientInfoValue(const char* name) const noexcept {
  return clientInfo_.getProperty(name, nullptr);
}

bool Connection::findSession(std::int32_t id, SessionOfConnection& out) const noexcept {
  const Handle session = set_.findConnection(id);
  if (!session) return false;
  std::uint32_t length = 0;
  out.serverConnectionId = session->getServerConnectionId();
  out.sessionId = session->getSessionId();
  out.host = session->getHostName(length);
  out.port = session->getPort();
  return true;
}

void Connection::locationReachabilityChanged(const Location& location, bool reachable) noexcept {
  try {
    const HostPort& address = location.address();
    LocationManager& manager = environment_->locationManager();
    if (reachable) {
      manager.removeUnreachable(address);
    } else {
      manager.addUnreachable(address);
    }
  } catch (const zqtc::exception& e) {
    // The list stays as it was; the next open tries the location again.
    e.caught();
  }
}

zqtc::ostream* Connection::getTraceStream() noexcept {
  TraceContext* writer = runtime_->getTraceWriter();
  return writer == nullptr ? nullptr : writer->getStream(traceLevelBits(TRACE_SHIFT_SQL, 15));
}

void Connection::updatePrimaryConnection(std::int32_t id) { topology_.updatePrimaryConnection(id); }

const char* Connection::PropertyServices::operatingSystemUserName() noexcept {
  return c_.runtime_->getOSUserName().c_str();
}

void Connection::PropertyServices::resizeStatementCache(std::int32_t size, std::int32_t trackSize) {
  c_.parseInfoCache_.resize(size > 0 ? static_cast<std::uint32_t>(size) : 0,
                            trackSize > 0 ? static_cast<std::uint32_t>(trackSize) : 0);
}

std::uint64_t Connection::packetSize() const noexcept {
  const Handle session = anchor();
  return session ? session->getPacketSize() : PhysicalConnection::MIN_PACKET_SIZE;
}

}  // namespace ORVEX::Session
