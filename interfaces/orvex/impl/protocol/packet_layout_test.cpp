// The frame of packets, segments and parts: header field offsets, argument
// counts in both forms, padding, and the navigation with its edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::PacketBuilder;

// The little-endian bytes of `value` in `width` bytes.
Bytes le(std::uint64_t value, int width) {
  Bytes out;
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}

Bytes slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(PacketLayout, HeaderFieldsSitAtTheirOffsetsLittleEndian) {
  std::vector<std::uint8_t> buffer(PacketHeader::SIZE + SegmentHeader::SIZE + PartHeader::SIZE);
  Packet packet(buffer.data(), buffer.size());
  packet.setSessionId(0x0102030405060708);
  packet.setPacketCount(-2);
  packet.setVarpartLength(0x11223344);
  packet.setVarpartSize(0x55667788);
  packet.setNumberOfSegments(0xABCD);
  packet.setPacketOptions(PacketHeader::COMPRESSED);
  packet.setCompressedVarpartLength(0x99AABBCC);
  Segment segment(packet, PacketHeader::SIZE);
  segment.setSegmentLength(0x01020304);
  segment.setSegmentOffset(0x05060708);
  segment.setNumberOfParts(0x7FFF);
  segment.setSegmentNumber(-3);
  segment.setSegmentKind(5);
  segment.setMessageType(66);
  segment.setFunctionCode(0x1234);
  Part part(buffer.data() + 56, buffer.data() + buffer.size());
  part.setArgumentCount(40000);
  part.setPartAttributes(0x0A);
  part.setBufferSize(-8);
  buffer[56] = 42;

  struct Field {
    const char* name;
    std::size_t offset;
    Bytes bytes;
  };
  const Field fields[] = {
      {"session id", 0, le(0x0102030405060708, 8)},
      {"packet count", 8, le(0xFFFFFFFE, 4)},
      {"varpart length", 12, le(0x11223344, 4)},
      {"varpart size", 16, le(0x55667788, 4)},
      {"number of segments", 20, le(0xABCD, 2)},
      {"packet options", 22, {2}},
      {"reserved", 23, {0}},
      {"compressed varpart length", 24, le(0x99AABBCC, 4)},
      {"reserved tail", 28, le(0, 4)},
      {"segment length", 32, le(0x01020304, 4)},
      {"segment offset", 36, le(0x05060708, 4)},
      {"number of parts", 40, le(0x7FFF, 2)},
      {"segment number", 42, le(0xFFFD, 2)},
      {"segment kind", 44, {5}},
      {"message type", 45, {66}},
      {"function code", 46, le(0x1234, 2)},
      {"segment reserved", 48, le(0, 8)},
      {"part kind", 56, {42}},
      {"part attributes", 57, {0x0A}},
      {"argument count", 58, le(0xFFFF, 2)},
      {"big argument count", 60, le(40000, 4)},
      {"buffer length", 64, le(0, 4)},
      {"buffer size", 68, le(0xFFFFFFF8, 4)},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(slice(buffer, f.offset, f.bytes.size()), f.bytes) << f.name;
  }
  // The request view of bytes 14 and 15 of the same header.
  EXPECT_EQ(segment.getCommit(), 0x34);
  EXPECT_EQ(segment.getCommandOptions(), 0x12);
  EXPECT_EQ(packet.getSessionId(), 0x0102030405060708);
  EXPECT_EQ(packet.getNumberOfSegments(), 0xABCD);
  EXPECT_EQ(part.getArgumentCount(), 40000);
  EXPECT_EQ(part.getPartKind(), 42);
}

TEST(PacketLayout, ArgumentCountsTakeTheBigFormFrom32767) {
  struct Case {
    std::int32_t count;
    std::int16_t small;
    std::int32_t big;
  };
  const Case direct[] = {{0, 0, 0},          {1, 1, 0},          {32766, 32766, 0},
                         {32767, -1, 32767}, {32768, -1, 32768}, {2147483647, -1, 2147483647}};
  std::uint8_t header[PartHeader::SIZE] = {};
  Part part(header, header + sizeof header);
  for (const Case& c : direct) {
    part.setArgumentCount(c.count);
    EXPECT_EQ(loadInt16(header + 2), c.small) << c.count;
    EXPECT_EQ(loadInt32(header + 4), c.big) << c.count;
    EXPECT_EQ(part.getArgumentCount(), c.count);
  }
  // Counting one by one keeps 32,767 in the 16-bit field.
  const Case counted[] = {{32766, 32767, 0}, {32767, -1, 32768}, {32768, -1, 32769}};
  for (const Case& c : counted) {
    part.setArgumentCount(c.count);
    part.incrementArgumentCount();
    EXPECT_EQ(loadInt16(header + 2), c.small) << c.count;
    EXPECT_EQ(loadInt32(header + 4), c.big) << c.count;
    EXPECT_EQ(part.getArgumentCount(), c.count + 1);
  }
  // A reader sign-extends the 16-bit field and ignores the big one beside it.
  storeInt16(header + 2, -5);
  storeInt32(header + 4, 77);
  EXPECT_EQ(part.getArgumentCount(), -5);
}

TEST(PacketLayout, PartsArePaddedToEightWithZeroBytes) {
  PacketBuilder b(256);
  Segment s = b.addSegment(2);
  Part first = b.addPart(s, 3);
  std::vector<std::uint8_t> data(13, 0xEE);
  ASSERT_EQ(first.addData(data.data(), 13), 0);
  b.closePart(s, first);
  Part second = b.addPart(s, 5);
  b.closePart(s, second);
  // 24 + (16 + 16) + 16.
  EXPECT_EQ(s.getSegmentLength(), 72);
  EXPECT_EQ(b.packet().getVarpartLength(), 72u);
  EXPECT_EQ(slice(b.buffer(), 56 + 16 + 13, 3), Bytes(3, 0));
  Part next = s.getNextPart(s.getFirstPart());
  ASSERT_TRUE(next.isValid());
  EXPECT_EQ(next.getHeader() - b.buffer().data(), 56 + 32);
  EXPECT_EQ(next.getPartKind(), 5);
}

// A reply of two segments: the first with parts of 13 and 8 data bytes, the
// second with one empty part.
PacketBuilder twoSegmentReply() {
  PacketBuilder b(512);
  Segment s1 = b.addReplySegment(2, 5);
  Part p = b.addPart(s1, 5);
  std::vector<std::uint8_t> data(13, 1);
  p.addData(data.data(), 13);
  b.closePart(s1, p);
  Part q = b.addPart(s1, 12);
  q.addInt8(7);
  q.incrementArgumentCount();
  b.closePart(s1, q);
  Segment s2 = b.addReplySegment(5, 0);
  Part r = b.addPart(s2, 6);
  b.closePart(s2, r);
  return b;
}

TEST(PacketNavigation, WalksSegmentsAndPartsOfASoundReply) {
  PacketBuilder b = twoSegmentReply();
  Bytes bytes = b.bytes();
  Packet packet(bytes.data(), bytes.size());
  std::vector<std::uint8_t> kinds;
  std::vector<std::size_t> offsets;
  SegmentCursor segments(packet);
  while (segments.next()) {
    offsets.push_back(segments.segment().getOffsetInBuffer());
    PartCursor parts(segments.segment());
    while (parts.next()) kinds.push_back(parts.part().getPartKind());
    EXPECT_EQ(parts.fault(), LayoutFault::NONE);
  }
  EXPECT_EQ(segments.fault(), LayoutFault::NONE);
  EXPECT_EQ(offsets, (std::vector<std::size_t>{32, 32 + 24 + 32 + 24}));
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{5, 12, 6}));
  EXPECT_EQ(packet.getSegmentByNumber(2).getOffsetInBuffer(), 112u);
  EXPECT_FALSE(packet.getSegmentByNumber(3).isValid());
}

TEST(PacketNavigation, EdgesOfTheFirstAndNextSegment) {
  // 32 bytes with varpart length 0 and no segments: no segment, no fault.
  std::vector<std::uint8_t> empty(32, 0);
  LayoutFault fault = LayoutFault::PARTS_MISSING;
  EXPECT_FALSE(Packet(empty.data(), empty.size()).getFirstSegment(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NONE);
  // Segments announced in a varpart of 0 bytes.
  storeUInt16(empty.data() + 20, 1);
  EXPECT_FALSE(Packet(empty.data(), empty.size()).getFirstSegment(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::VARPART_TOO_SHORT);

  // A segment of length 23 has no next segment and is refused.
  PacketBuilder b(256);
  b.addSegment(2);
  Bytes bytes = b.bytes();
  Packet packet(bytes.data(), bytes.size());
  Segment first = packet.getFirstSegment();
  ASSERT_TRUE(first.isValid());
  EXPECT_FALSE(packet.getNextSegment(first, &fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NONE);
  storeInt32(bytes.data() + 32, 23);
  EXPECT_FALSE(packet.getNextSegment(first, &fault).isValid());
  EXPECT_EQ(fault, LayoutFault::SEGMENT_TOO_SHORT);

  // The last segment of a varpart that ends less than 24 bytes after it.
  std::vector<std::uint8_t> tail = b.bytes();
  tail.resize(tail.size() + 16, 0);
  storeUInt32(tail.data() + 12, 24 + 16);
  Packet withTail(tail.data(), tail.size());
  EXPECT_FALSE(withTail.getNextSegment(withTail.getFirstSegment(), &fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NONE);
}

TEST(PacketNavigation, EdgesOfTheFirstAndNextPart) {
  PacketBuilder b(256);
  b.addSegment(2);
  Bytes bytes = b.bytes();
  Packet packet(bytes.data(), bytes.size());
  LayoutFault fault = LayoutFault::PARTS_MISSING;
  // No parts: no first part.
  EXPECT_FALSE(packet.getFirstSegment().getFirstPart(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NONE);
  // Parts announced in a segment of length below 40: no first part, a fault.
  storeUInt16(bytes.data() + 40, 1);
  EXPECT_FALSE(packet.getFirstSegment().getFirstPart(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::PART_HEADER_PAST_SEGMENT);

  // One part: no next part, even when the segment holds more bytes.
  PacketBuilder c = twoSegmentReply();
  Bytes reply = c.bytes();
  Packet replyPacket(reply.data(), reply.size());
  Segment second = replyPacket.getNextSegment(replyPacket.getFirstSegment());
  Part only = second.getFirstPart();
  ASSERT_TRUE(only.isValid());
  EXPECT_FALSE(second.getNextPart(only, &fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NONE);
  // The next part of a view without part is the first part.
  EXPECT_EQ(second.getNextPart(Part()).getHeader(), only.getHeader());
  // A part of another segment has no next part here.
  EXPECT_FALSE(second.getNextPart(replyPacket.getFirstSegment().getFirstPart()).isValid());
}

TEST(PacketNavigation, LastPartMayLackItsPadding) {
  // The sender left out the last 3 pad bytes; the segment length was cut to
  // the bytes present (as reply validation does).
  PacketBuilder b(256);
  Segment s = b.addReplySegment(2, 5);
  Part p = b.addPart(s, 5);
  std::vector<std::uint8_t> data(13, 1);
  p.addData(data.data(), 13);
  b.closePart(s, p);
  const Bytes whole = b.bytes();
  Bytes bytes(whole.begin(), whole.end() - 3);
  ASSERT_EQ(bytes.size(), 32u + 24 + 16 + 13);
  storeUInt32(bytes.data() + 12, 24 + 16 + 13);
  storeInt32(bytes.data() + 32, 24 + 16 + 13);
  Packet packet(bytes.data(), bytes.size());
  PartCursor parts(packet.getFirstSegment());
  ASSERT_TRUE(parts.next());
  EXPECT_EQ(parts.part().getReadableLength(), 13u);
  EXPECT_FALSE(parts.next());
  EXPECT_EQ(parts.fault(), LayoutFault::NONE);
}

TEST(PacketNavigation, ByteSwappedViewsReadHeaderFieldsInTheOtherOrder) {
  PacketBuilder b = twoSegmentReply();
  Bytes bytes = b.bytes();
  // Swap every field that navigation reads.
  auto swap16 = [&](std::size_t at) { std::swap(bytes[at], bytes[at + 1]); };
  auto swap32 = [&](std::size_t at) {
    std::swap(bytes[at], bytes[at + 3]);
    std::swap(bytes[at + 1], bytes[at + 2]);
  };
  swap32(12);
  swap16(20);
  for (std::size_t segment : {32u, 112u}) {
    swap32(segment);
    swap16(segment + 8);
  }
  for (std::size_t part : {56u, 88u, 136u}) swap32(part + 8);
  Packet swapped(bytes.data(), bytes.size(), 0);
  std::vector<std::uint8_t> kinds;
  for (SegmentCursor segments(swapped); segments.next();) {
    for (PartCursor parts(segments.segment()); parts.next();) {
      kinds.push_back(parts.part().getPartKind());
    }
  }
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{5, 12, 6}));
  // The same bytes read in the wire's order are refused.
  LayoutFault fault = LayoutFault::NONE;
  EXPECT_FALSE(Packet(bytes.data(), bytes.size()).getFirstSegment(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::VARPART_PAST_BUFFER);
}

TEST(PacketNavigation, ViewsWithoutBufferOrHeaderGiveNothing) {
  Packet none;
  LayoutFault fault = LayoutFault::NONE;
  EXPECT_FALSE(none.getFirstSegment(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NO_PACKET_HEADER);
  EXPECT_EQ(none.getVarpartLength(), 0u);
  none.setVarpartLength(5);
  std::vector<std::uint8_t> small(31, 0xFF);
  Packet shortPacket(small.data(), small.size());
  EXPECT_EQ(shortPacket.getSessionId(), 0);
  EXPECT_FALSE(shortPacket.getFirstSegment(&fault).isValid());
  EXPECT_EQ(fault, LayoutFault::NO_PACKET_HEADER);
  EXPECT_FALSE(Segment(shortPacket, 8).isValid());
  Segment noSegment;
  EXPECT_EQ(noSegment.getSegmentLength(), 0);
  EXPECT_FALSE(noSegment.getFirstPart().isValid());
  std::uint8_t tiny[15] = {};
  EXPECT_FALSE(Part(tiny, tiny + sizeof tiny).isValid());
}

}  // namespace
}  // namespace Communication::Protocol
