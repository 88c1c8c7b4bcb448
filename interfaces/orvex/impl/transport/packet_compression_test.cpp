// Packet compression on buffers: the threshold, the header fields of a
// compressed packet (and every byte that stays), incompressible packets
// left as they are, the 95 % rule, decompression that refuses a block of
// another size or a broken one without writing past the body it was
// given, and the bound on what a block can decompress to, against the
// blocks of the LZ4 library itself.
#include "interfaces/orvex/impl/transport/packet_compression.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <memory>
#include <random>
#include <vector>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX {
namespace {

using testing::Bytes;
namespace P = Communication::Protocol;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

TEST(PacketCompression, TheThresholdAndTheHeaderOfACompressedPacket) {
  zqtc::vector<std::uint8_t> buffer(zqtc::allocator::get_default());
  const Bytes below = testing::commandRequest("REPORT", 10232, 5, 9);
  EXPECT_EQ(PacketCompression::compressRequest(below.data(), below.size(), buffer), 0u);
  const Bytes at = testing::commandRequest("REPORT", 10240, 5, 9);
  const std::size_t length = PacketCompression::compressRequest(at.data(), at.size(), buffer);
  ASSERT_GT(length, 56u);
  EXPECT_LE(length, at.size() * 95 / 100);
  const std::uint8_t* c = buffer.data();
  EXPECT_EQ(P::loadUInt32(c + 12), length - 32);
  EXPECT_EQ(P::loadUInt32(c + 24), P::loadUInt32(at.data() + 12));
  EXPECT_EQ(c[22], at[22] | 2);
  for (std::size_t i = 0; i < 56; ++i) {
    if ((i >= 12 && i < 16) || i == 22 || (i >= 24 && i < 28)) continue;
    EXPECT_EQ(c[i], at[i]) << "header byte " << i;
  }
  // The block decompresses to the body, and the restored header is the
  // packet's own but for the wire length it keeps.
  Bytes back(at.size());
  std::copy(c, c + 56, back.begin());
  ASSERT_TRUE(
      PacketCompression::decompressBody(c + 56, length - 56, back.data() + 56, at.size() - 56));
  PacketCompression::restoreHeader(back.data());
  EXPECT_EQ(P::loadUInt32(back.data() + 24), length - 32);
  P::storeUInt32(back.data() + 24, 0);
  EXPECT_EQ(back, at);
}

TEST(PacketCompression, IncompressiblePacketsGoAsTheyAre) {
  zqtc::vector<std::uint8_t> buffer(zqtc::allocator::get_default());
  Bytes packet = testing::commandRequest("REPORT", 200);
  const Bytes noise = randomBytes(20000, 1);
  packet.insert(packet.end(), noise.begin(), noise.end());
  const Bytes before = packet;
  EXPECT_EQ(PacketCompression::compressRequest(packet.data(), packet.size(), buffer), 0u);
  EXPECT_EQ(packet, before);
}

// A request of 50,000 bytes compressed: the compressed packet in `buffer`,
// `length` bytes long, and the size of the body its block holds.
struct CompressedRequest {
  CompressedRequest() {
    const Bytes packet = testing::commandRequest("REPORT", 50000);
    length = PacketCompression::compressRequest(packet.data(), packet.size(), buffer);
    body = packet.size() - 56;
  }
  const std::uint8_t* block() const { return buffer.data() + 56; }
  zqtc::vector<std::uint8_t> buffer{zqtc::allocator::get_default()};
  std::size_t length = 0;
  std::size_t body = 0;
};

TEST(PacketCompression, DecompressionRefusesAnotherSizeAndBrokenBlocks) {
  const CompressedRequest compressed;
  const auto& buffer = compressed.buffer;
  const std::size_t length = compressed.length;
  ASSERT_GT(length, 0u);
  const std::size_t body = compressed.body;
  Bytes out(body + 100);
  EXPECT_TRUE(PacketCompression::decompressBody(buffer.data() + 56, length - 56, out.data(), body));
  EXPECT_FALSE(
      PacketCompression::decompressBody(buffer.data() + 56, length - 56, out.data(), body + 8));
  EXPECT_FALSE(
      PacketCompression::decompressBody(buffer.data() + 56, length - 56, out.data(), body - 8));
  EXPECT_FALSE(
      PacketCompression::decompressBody(buffer.data() + 56, length - 60, out.data(), body));
  Bytes broken(buffer.data() + 56, buffer.data() + length);
  for (std::size_t i = 0; i < broken.size(); i += 3) broken[i] = 0xFF;
  EXPECT_FALSE(PacketCompression::decompressBody(broken.data(), broken.size(), out.data(), body));
}

// A block that decompresses to more than the body it is given writes
// nothing past that body: the body lies in a block of its own exact size
// (a sanitizer build reports any byte past it), followed by a guard.
TEST(PacketCompression, ABlockLongerThanItsBodyWritesNothingPastIt) {
  const CompressedRequest compressed;
  ASSERT_GT(compressed.length, 0u);
  const std::size_t block = compressed.length - 56;
  const std::size_t body = compressed.body;
  for (const std::size_t shorter : {std::size_t{1}, std::size_t{8}, body / 2, body - 1}) {
    const std::size_t given = body - shorter;
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[given]);
    EXPECT_FALSE(PacketCompression::decompressBody(compressed.block(), block, exact.get(), given))
        << given;
    Bytes guarded(given + 64, 0xA5);
    EXPECT_FALSE(
        PacketCompression::decompressBody(compressed.block(), block, guarded.data(), given))
        << given;
    for (std::size_t i = given; i < guarded.size(); ++i) {
      ASSERT_EQ(guarded[i], 0xA5) << "byte " << i - given << " past a body of " << given;
    }
  }
}

// No block of c bytes decompresses to more than largestBody(c): the
// library's blocks of the most compressible bodies (one byte repeated) stay
// within it, and come within a few percent of it.
TEST(PacketCompression, NoBlockHoldsMoreThanItsLargestBody) {
  for (const std::size_t size : {std::size_t{1} << 10, std::size_t{1} << 16, std::size_t{1} << 20,
                                 std::size_t{1} << 24}) {
    for (const std::uint8_t fill : {std::uint8_t{0}, std::uint8_t{'x'}}) {
      const Bytes body(size, fill);
      Bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(size))));
      const int compressed = LZ4_compress_default(
          reinterpret_cast<const char*>(body.data()), reinterpret_cast<char*>(block.data()),
          static_cast<int>(size), static_cast<int>(block.size()));
      ASSERT_GT(compressed, 0) << size;
      const auto c = static_cast<std::size_t>(compressed);
      Bytes back(size);
      ASSERT_TRUE(PacketCompression::decompressBody(block.data(), c, back.data(), size)) << size;
      EXPECT_EQ(back, body);
      EXPECT_LE(size, PacketCompression::largestBody(c)) << size << " bytes from " << c;
      if (size >= (std::size_t{1} << 20)) {
        EXPECT_GT(size, PacketCompression::largestBody(c) * 95 / 100) << size << " from " << c;
      }
    }
  }
}

}  // namespace
}  // namespace ORVEX
