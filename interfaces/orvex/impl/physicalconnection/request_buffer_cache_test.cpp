#include "interfaces/orvex/impl/physicalconnection/request_buffer_cache.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "zqt/base/allocator.h"

namespace ORVEX {
namespace {

constexpr std::uint64_t kPacketSize = 4096;
constexpr std::uint64_t kLimit = 8192;

// A connection whose lent buffers go back to the cache under test.
class CachingConnection final : public testing::FakePacketConnection {
 public:
  void releasePacketBuffer(std::uint8_t* buffer, std::uint64_t size) noexcept override {
    cache.release(buffer, size, kPacketSize);
  }
  RequestBufferCache cache{zqtc::allocator::get_default()};
};

std::int32_t take(CachingConnection& c, RequestPacket& packet, Error& error, std::uint64_t size) {
  return c.cache.getRequestPacket(packet, error, size, kPacketSize, kLimit, c);
}

TEST(RequestBufferCacheTest, APacketSizeBufferIsLentAndTheLastReleasedOneIsReused) {
  CachingConnection c;
  zqtc::allocator& a = zqtc::allocator::get_default();
  Error error(a);
  RequestPacket first(nullptr, a);
  ASSERT_EQ(take(c, first, error, 0), 0);  // 0: the packet size
  EXPECT_EQ(first.getSize(), kPacketSize);
  EXPECT_TRUE(first.hasBufferLender());
  EXPECT_EQ(first.getVarpartSize(), kPacketSize - 32);
  std::uint8_t* const firstBuffer = first.getBuffer();
  first.releaseBuffer();
  EXPECT_TRUE(c.cache.holdsBuffer());

  RequestPacket second(nullptr, a);
  ASSERT_EQ(take(c, second, error, kPacketSize), 0);
  EXPECT_EQ(second.getBuffer(), firstBuffer);  // reused
  EXPECT_FALSE(c.cache.holdsBuffer());

  // With both out, releasing two keeps the second one released.
  RequestPacket third(nullptr, a);
  ASSERT_EQ(take(c, third, error, 0), 0);
  std::uint8_t* const thirdBuffer = third.getBuffer();
  EXPECT_NE(thirdBuffer, firstBuffer);
  second.releaseBuffer();
  third.releaseBuffer();
  RequestPacket fourth(nullptr, a);
  ASSERT_EQ(take(c, fourth, error, 0), 0);
  EXPECT_EQ(fourth.getBuffer(), thirdBuffer);
}

TEST(RequestBufferCacheTest, OtherSizesAreNeverCachedAndTheLimitHolds) {
  CachingConnection c;
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    std::uint64_t size;
    std::int32_t result;
    std::int32_t errorCode;
  };
  const Case cases[] = {
      {100, 0, 0},
      {kLimit, 0, 0},
      {kLimit + 1, 1, -10924},  // Request packet too large (more than PACKETSIZELIMIT)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    Error error(a);
    RequestPacket packet(nullptr, a);
    EXPECT_EQ(take(c, packet, error, k.size), k.result);
    EXPECT_EQ(error.getErrorCode(), k.errorCode);
    EXPECT_EQ(packet.getBuffer() != nullptr, k.result == 0);
    EXPECT_FALSE(packet.hasBufferLender());
    packet.releaseBuffer();
    EXPECT_FALSE(c.cache.holdsBuffer());
  }
}

}  // namespace
}  // namespace ORVEX
