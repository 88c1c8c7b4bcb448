#include "interfaces/orvex/impl/physicalconnection/request_buffer_cache.h"

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/trace/error_trace_runtime.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/allocator.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

RequestBufferCache::~RequestBufferCache() {
  if (std::uint8_t* cached = slot_.exchange(nullptr)) {
    zqtc::allocator::deallocate(allocator_, cached);
  }
}

std::int32_t RequestBufferCache::getRequestPacket(RequestPacket& packet, Error& error,
                                                  std::uint64_t size, std::uint64_t packetSize,
                                                  std::uint64_t packetSizeLimit,
                                                  PacketConnection& lender) noexcept {
  ORVEX_METHOD_TRACE(trace, lender.getErrorTraceRuntime(), "Connection::getRequestPacket");
  if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
    *out << "packetsize=" << size << '\n';
  }
  packet.releaseBuffer();
  if (size != 0) {
    if (zqtc::ostream* out = trace.stream(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG)) {
      *out << "packetSizeLimit=" << packetSizeLimit << '\n';
    }
    if (size > packetSizeLimit) {
      error.setRuntimeError(lender, RuntimeError::REQUEST_PACKET_TOO_LARGE);
      return trace.returns(std::int32_t{1});
    }
  } else {
    size = packetSize;
  }
  const bool lent = size == packetSize;
  std::uint8_t* buffer = lent ? slot_.exchange(nullptr) : nullptr;
  if (buffer == nullptr) {
    buffer = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(
        lent ? allocator_ : packet.getAllocator(), static_cast<std::size_t>(size)));
  }
  if (buffer == nullptr) {
    error.addMemoryAllocationFailed(1);
    return trace.returns(std::int32_t{1});
  }
  packet.setBuffer(buffer, static_cast<std::size_t>(size), lent ? &lender : nullptr);
  return trace.returns(std::int32_t{0});
}

void RequestBufferCache::release(std::uint8_t* buffer, std::uint64_t size,
                                 std::uint64_t packetSize) noexcept {
  if (buffer == nullptr) return;
  if (size == packetSize) buffer = slot_.exchange(buffer);
  if (buffer != nullptr) zqtc::allocator::deallocate(allocator_, buffer);
}

}  // namespace ORVEX
