// Malformed received packets: every length field too small, too large,
// negative or misaligned, and truncations at every byte, each refused with a
// layout fault; every reader run over each of them stays inside the exact
// bytes received (the sanitizer build catches any read past them).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/testing/packet_walk.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::PacketBuilder;

// A sound reply: segment 1 at 32 with parts at 56 (13 data bytes, padded
// to 16) and 88 (8 bytes); segment 2 at 112 with an option part at 136 (6
// bytes, padded to 8). 160 bytes.
Bytes soundReply() {
  PacketBuilder b(256);
  Segment s = b.addReplySegment(2, 5);
  Part p = b.addPart(s, 5);
  std::vector<std::uint8_t> data(13, 0x41);
  p.addData(data.data(), 13);
  p.incrementArgumentCount();
  b.closePart(s, p);
  Part q = b.addPart(s, 12);
  q.addInt8(1);
  q.incrementArgumentCount();
  b.closePart(s, q);
  Segment t = b.addReplySegment(2, 7);
  OptionsPart<ConnectOptionsEnum> o(b.addPart(t, 42));
  o.addIntOption(ConnectOptionsEnum::ConnectionID, 9);
  o.incrementArgumentCount();
  b.closePart(t, o);
  b.finishReply();
  return b.bytes();
}

LayoutFault walk(const Bytes& bytes) {
  // An exact copy on the heap, so that a read past the end is a sanitizer
  // report.
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  testing::ReadSink sink;
  return testing::walkPacket(Packet(exact.data(), exact.size()), sink);
}

TEST(MalformedPackets, TheSoundReplyIsRead) {
  const Bytes bytes = soundReply();
  ASSERT_EQ(bytes.size(), 160u);
  EXPECT_EQ(walk(bytes), LayoutFault::NONE);
}

TEST(MalformedPackets, EveryLengthFieldOutOfRangeIsAFault) {
  using F = LayoutFault;
  struct Case {
    const char* name;
    std::size_t offset;
    int width;  // 2 or 4
    std::int64_t value;
    LayoutFault fault;
  };
  const Case cases[] = {
      {"varpart length +1", 12, 4, 129, F::VARPART_PAST_BUFFER},
      {"varpart length +8", 12, 4, 136, F::VARPART_PAST_BUFFER},
      {"varpart length all ones", 12, 4, 0xFFFFFFFF, F::VARPART_PAST_BUFFER},
      {"varpart length 0", 12, 4, 0, F::VARPART_TOO_SHORT},
      {"varpart length 23", 12, 4, 23, F::VARPART_TOO_SHORT},
      {"varpart length cuts the first segment", 12, 4, 79, F::SEGMENT_PAST_VARPART},
      {"varpart length cuts the second segment", 12, 4, 119, F::SEGMENT_PAST_VARPART},
      {"varpart length misaligned into segment 2", 12, 4, 100, F::SEGMENTS_MISSING},
      {"one segment more than sent", 20, 2, 3, F::SEGMENTS_MISSING},
      {"all segments", 20, 2, 0xFFFF, F::SEGMENTS_MISSING},
      {"segment length 0", 32, 4, 0, F::SEGMENT_TOO_SHORT},
      {"segment length 23", 32, 4, 23, F::SEGMENT_TOO_SHORT},
      {"segment length -1", 32, 4, -1, F::SEGMENT_TOO_SHORT},
      {"segment length INT_MIN", 32, 4, INT_MIN, F::SEGMENT_TOO_SHORT},
      {"segment length INT_MAX", 32, 4, INT_MAX, F::SEGMENT_PAST_VARPART},
      {"segment length past the varpart", 32, 4, 129, F::SEGMENT_PAST_VARPART},
      {"segment length into the next segment", 32, 4, 121, F::SEGMENTS_MISSING},
      {"segment length 24 with parts", 32, 4, 24, F::PART_HEADER_PAST_SEGMENT},
      {"segment length 39 with parts", 32, 4, 39, F::PART_HEADER_PAST_SEGMENT},
      {"segment length cuts the second part header", 32, 4, 71, F::PART_HEADER_PAST_SEGMENT},
      {"segment length cuts the second part data", 32, 4, 72, F::PART_DATA_PAST_SEGMENT},
      {"segment length misaligned into the second part", 32, 4, 79, F::PART_DATA_PAST_SEGMENT},
      {"segment length misaligned past the parts", 32, 4, 81, F::SEGMENT_PAST_VARPART},
      {"last segment length +1", 112, 4, 49, F::SEGMENT_PAST_VARPART},
      {"last segment length -1", 112, 4, 47, F::NONE},  // only padding cut
      {"last segment length -3", 112, 4, 45, F::PART_DATA_PAST_SEGMENT},
      {"32,768 parts", 40, 2, 32768, F::TOO_MANY_PARTS},
      {"65,535 parts", 40, 2, 0xFFFF, F::TOO_MANY_PARTS},
      {"one part more than sent", 40, 2, 3, F::PARTS_MISSING},
      {"32,767 parts", 40, 2, 32767, F::PARTS_MISSING},
      {"buffer length -1", 64, 4, -1, F::NEGATIVE_BUFFER_LENGTH},
      {"buffer length INT_MIN", 64, 4, INT_MIN, F::NEGATIVE_BUFFER_LENGTH},
      {"buffer length INT_MAX", 64, 4, INT_MAX, F::PART_DATA_PAST_SEGMENT},
      {"buffer length past the segment", 64, 4, 41, F::PART_DATA_PAST_SEGMENT},
      {"buffer length misaligned into the next part", 64, 4, 17, F::PART_DATA_PAST_SEGMENT},
      {"buffer length within its padding", 64, 4, 16, F::NONE},
      {"second buffer length past the segment", 96, 4, 9, F::PART_DATA_PAST_SEGMENT},
      {"second buffer length -8", 96, 4, -8, F::NEGATIVE_BUFFER_LENGTH},
      {"last buffer length past the varpart", 144, 4, 9, F::PART_DATA_PAST_SEGMENT},
      {"last buffer length within its padding", 144, 4, 8, F::NONE},
      {"last buffer length all ones", 144, 4, -1, F::NEGATIVE_BUFFER_LENGTH},
  };
  for (const Case& c : cases) {
    Bytes bytes = soundReply();
    testing::patchField(bytes, c.offset, c.width, c.value);
    EXPECT_EQ(walk(bytes), c.fault) << c.name << ": " << layoutFaultText(walk(bytes));
  }
}

TEST(MalformedPackets, EveryTruncationIsAFault) {
  const Bytes bytes = soundReply();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    const LayoutFault fault = walk(cut);
    EXPECT_TRUE(fault ==
                (n < 32 ? LayoutFault::NO_PACKET_HEADER : LayoutFault::VARPART_PAST_BUFFER))
        << n << ": " << layoutFaultText(fault);
  }
  // Cut as well in the varpart length: the frame is refused or ends early.
  for (std::size_t n = 32; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    storeUInt32(cut.data() + 12, static_cast<std::uint32_t>(n - 32));
    EXPECT_NE(walk(cut), LayoutFault::NONE) << n;
  }
}

TEST(MalformedPackets, EveryByteValueAtEveryHeaderByteStaysInside) {
  // Not each of these is a fault (many values are sound); none may read
  // outside the bytes.
  const Bytes sound = soundReply();
  const std::size_t headerBytes[] = {12, 13, 14, 15, 20, 21, 32, 33, 34, 35, 40,  41, 58,
                                     59, 60, 64, 65, 66, 67, 90, 96, 97, 99, 144, 147};
  int faults = 0;
  for (std::size_t at : headerBytes) {
    for (int v = 0; v < 256; ++v) {
      Bytes bytes = sound;
      bytes[at] = static_cast<std::uint8_t>(v);
      faults += walk(bytes) != LayoutFault::NONE;
    }
  }
  EXPECT_GT(faults, 0);
}

}  // namespace
}  // namespace Communication::Protocol
