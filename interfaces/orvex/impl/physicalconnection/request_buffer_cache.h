// ORVEX::RequestBufferCache: the request buffers of one logical
// connection. A request of the packet size is lent a buffer: the cached one
// when it is free, else a new block of the cache's allocator; either comes
// back through release. Any other size gets a block of the packet's
// allocator, which the packet frees. The cache keeps at most one
// buffer of exactly the packet size: the one released last; a buffer of
// another size is freed at once.
//
// The slot changes only by atomic exchange, so buffers may be taken and
// given back on any thread without the connection's API mutex.
#pragma once

#include <atomic>
#include <cstdint>

namespace zqtc {
class allocator;
}

namespace ORVEX {

class Error;
class PacketConnection;
class RequestPacket;

class RequestBufferCache {
 public:
  // Packet size and limit without a physical connection.
  static constexpr std::uint64_t DEFAULT_PACKET_SIZE = 1048576;
  static constexpr std::uint64_t DEFAULT_PACKET_SIZE_LIMIT = 2147483647;

  // Buffers are freed through `allocator`, which outlives the cache.
  explicit RequestBufferCache(zqtc::allocator& allocator) noexcept : allocator_(allocator) {}
  // Frees the cached buffer.
  ~RequestBufferCache();
  RequestBufferCache(const RequestBufferCache&) = delete;
  RequestBufferCache& operator=(const RequestBufferCache&) = delete;

  // Gives `packet` a buffer of `size` bytes (0: `packetSize`), reset to an
  // empty packet. A size above `packetSizeLimit` is runtime error 211 on
  // `error`, no memory a memory allocation failure: 1, the packet without
  // buffer. A lent buffer names `lender` (the connection, which forwards
  // its release here). 0 on success.
  std::int32_t getRequestPacket(RequestPacket& packet, Error& error, std::uint64_t size,
                                std::uint64_t packetSize, std::uint64_t packetSizeLimit,
                                PacketConnection& lender) noexcept;
  // Takes back `buffer` of `size` bytes: cached when of `packetSize`
  // (freeing the one cached before), else freed.
  void release(std::uint8_t* buffer, std::uint64_t size, std::uint64_t packetSize) noexcept;
  // True while a buffer waits in the cache (for tests and traces).
  bool holdsBuffer() const noexcept { return slot_.load(std::memory_order_acquire) != nullptr; }

 private:
  zqtc::allocator& allocator_;
  std::atomic<std::uint8_t*> slot_{nullptr};  // owned; packet size bytes of allocator_
};

}  // namespace ORVEX
