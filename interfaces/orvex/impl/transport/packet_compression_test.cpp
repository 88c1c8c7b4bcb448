// Packet compression on buffers: the threshold, the header fields of a
// compressed packet (and every byte that stays), incompressible packets
// left as they are, the 95 % rule, and decompression that refuses a block
// of another size or a broken one.
#include "interfaces/orvex/impl/transport/packet_compression.h"

#include <gtest/gtest.h>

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

TEST(PacketCompression, DecompressionRefusesAnotherSizeAndBrokenBlocks) {
  zqtc::vector<std::uint8_t> buffer(zqtc::allocator::get_default());
  const Bytes packet = testing::commandRequest("REPORT", 50000);
  const std::size_t length =
      PacketCompression::compressRequest(packet.data(), packet.size(), buffer);
  ASSERT_GT(length, 0u);
  const std::size_t body = packet.size() - 56;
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

}  // namespace
}  // namespace ORVEX
