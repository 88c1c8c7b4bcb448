// Validation of received replies: every length field too small, too large,
// negative or misaligned, truncations at every byte, the pad bytes a last
// part may lack, and the lengths validation normalises. Each reply is
// validated in an exact heap copy, so that any read past the bytes
// received is a sanitizer report; every reply that passes is then walked
// by every reader of the layer without a layout fault; the reply step's
// part walk hands out the parts the part cursor does.
#include "interfaces/orvex/impl/protocol/reply_validation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/reply_parts.h"
#include "interfaces/orvex/impl/protocol/testing/packet_walk.h"
#include "interfaces/orvex/impl/protocol/testing/reply_samples.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;

// ReplyPartWalk and PartCursor hand out the same parts of every segment.
void expectSameWalks(Bytes bytes) {
  const Packet packet(bytes.data(), bytes.size());
  for (SegmentCursor segments(packet); segments.next();) {
    PartCursor cursor(segments.segment());
    ReplyPartWalk walk(segments.segment());
    for (bool more = true; more;) {
      more = cursor.next();
      ASSERT_EQ(walk.next(), more);
      if (more) {
        ASSERT_EQ(walk.getHeader(), cursor.part().getHeader());
      }
    }
  }
}

struct Outcome {
  LayoutFault fault;
  Bytes after;  // the bytes after validation
};

// Validates an exact copy of `bytes`; a reply that passes must also walk
// without fault.
Outcome validate(const Bytes& bytes, std::uint64_t received) {
  std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  LayoutFault fault = LayoutFault::NONE;
  const bool valid = validateReply(Packet(exact.data(), exact.size()), received, &fault);
  EXPECT_EQ(valid, fault == LayoutFault::NONE);
  if (valid) {
    testing::ReadSink sink;
    EXPECT_EQ(testing::walkPacket(Packet(exact.data(), exact.size()), sink), LayoutFault::NONE)
        << "validated, but the views refuse it";
  }
  return {fault, Bytes(exact.begin(), exact.end())};
}
Outcome validate(const Bytes& bytes) { return validate(bytes, bytes.size()); }

TEST(ReplyValidation, ASoundReplyChangesOnlyInItsBufferSizes) {
  const Bytes bytes = testing::sampleReply();
  ASSERT_EQ(bytes.size(), 208u);
  const Outcome o = validate(bytes);
  ASSERT_EQ(o.fault, LayoutFault::NONE);
  Bytes expected = bytes;
  storeInt32(expected.data() + 68, 208 - 72);  // the bytes after each part header
  storeInt32(expected.data() + 140, 208 - 144);
  storeInt32(expected.data() + 188, 208 - 192);
  EXPECT_EQ(testing::hex(o.after.data(), o.after.size()),
            testing::hex(expected.data(), expected.size()));
}

TEST(ReplyValidation, TheHeaderAloneAndTheReceivedCount) {
  Bytes header(32, 0);
  EXPECT_EQ(validate(header).fault, LayoutFault::NONE);  // varpart 0, no segments
  EXPECT_EQ(validate(Bytes(31, 0)).fault, LayoutFault::NO_PACKET_HEADER);
  EXPECT_EQ(validate(header, 31).fault, LayoutFault::NO_PACKET_HEADER);
  // More received than the buffer holds, or more than a reply may have.
  EXPECT_EQ(validate(header, 33).fault, LayoutFault::NO_PACKET_HEADER);
  EXPECT_FALSE(validateReply(Packet(), 32));
  Bytes big(32, 0);
  EXPECT_FALSE(validateReply(Packet(big.data(), std::size_t{1} << 32), 2147483648ull));
  EXPECT_FALSE(validateReply(Packet(big.data(), std::size_t{1} << 32), (1ull << 32) + 32));
  // Varpart length 1,000 with 999 bytes after the header.
  Bytes short1000(32 + 999, 0);
  storeUInt32(short1000.data() + 12, 1000);
  EXPECT_EQ(validate(short1000).fault, LayoutFault::VARPART_PAST_BUFFER);
}

TEST(ReplyValidation, EveryLengthFieldOutOfRange) {
  using F = LayoutFault;
  struct Case {
    const char* name;
    std::size_t offset;
    int width;  // 2 or 4
    std::int64_t value;
    LayoutFault fault;
  };
  const Case cases[] = {
      {"varpart length +1", 12, 4, 177, F::VARPART_PAST_BUFFER},
      {"varpart length all ones", 12, 4, 0xFFFFFFFF, F::VARPART_PAST_BUFFER},
      {"varpart length 0", 12, 4, 0, F::VARPART_TOO_SHORT},
      {"varpart length 23", 12, 4, 23, F::VARPART_TOO_SHORT},
      {"varpart length below two segment headers", 12, 4, 47, F::VARPART_TOO_SHORT},
      {"varpart length cuts the first segment", 12, 4, 119, F::SEGMENT_PAST_VARPART},
      {"varpart length ends with the first segment", 12, 4, 120, F::SEGMENTS_MISSING},
      {"varpart length cuts the second header", 12, 4, 143, F::SEGMENTS_MISSING},
      {"varpart length cuts 8 bytes of the last segment", 12, 4, 168, F::SEGMENT_PAST_VARPART},
      {"varpart length cuts 7 pad bytes", 12, 4, 169, F::NONE},
      {"no segments", 20, 2, 0, F::NONE},
      {"one segment more than sent", 20, 2, 3, F::SEGMENTS_MISSING},
      {"all segments", 20, 2, 0xFFFF, F::VARPART_TOO_SHORT},
      {"segment length 0", 32, 4, 0, F::SEGMENT_TOO_SHORT},
      {"segment length 23", 32, 4, 23, F::SEGMENT_TOO_SHORT},
      {"segment length -1", 32, 4, -1, F::SEGMENT_TOO_SHORT},
      {"segment length INT_MIN", 32, 4, INT_MIN, F::SEGMENT_TOO_SHORT},
      {"segment length INT_MAX", 32, 4, INT_MAX, F::SEGMENT_PAST_VARPART},
      {"segment length past the varpart", 32, 4, 177, F::SEGMENT_PAST_VARPART},
      {"segment length raised to its parts from 24", 32, 4, 24, F::NONE},
      {"segment length raised to its parts from 119", 32, 4, 119, F::NONE},
      {"segment length into the next segment", 32, 4, 121, F::SEGMENT_PAST_VARPART},
      {"segment length slack into the next segment", 32, 4, 128, F::SEGMENT_PAST_VARPART},
      {"last segment length -1", 152, 4, -1, F::SEGMENT_TOO_SHORT},
      {"last segment length 1 past the varpart", 152, 4, 57, F::NONE},  // cut back
      {"last segment length 7 past the varpart", 152, 4, 63, F::NONE},
      {"last segment length 8 past the varpart", 152, 4, 64, F::SEGMENT_PAST_VARPART},
      {"last segment length raised to its part", 152, 4, 24, F::NONE},
      {"32,768 parts", 40, 2, 32768, F::TOO_MANY_PARTS},
      {"65,535 parts", 40, 2, 0xFFFF, F::TOO_MANY_PARTS},
      {"32,767 parts", 40, 2, 32767, F::PART_DATA_PAST_SEGMENT},
      {"one part more than sent", 40, 2, 3, F::PART_DATA_PAST_SEGMENT},
      {"no parts", 40, 2, 0, F::NONE},
      {"last segment with 32,768 parts", 160, 2, 32768, F::TOO_MANY_PARTS},
      {"last segment with one part more", 160, 2, 2, F::PART_HEADER_PAST_SEGMENT},
      {"buffer length -1", 64, 4, -1, F::NEGATIVE_BUFFER_LENGTH},
      {"buffer length INT_MIN", 64, 4, INT_MIN, F::NEGATIVE_BUFFER_LENGTH},
      {"buffer length INT_MAX", 64, 4, INT_MAX, F::PART_DATA_PAST_SEGMENT},
      {"buffer length past the varpart", 64, 4, 137, F::PART_DATA_PAST_SEGMENT},
      {"buffer length within its padding", 64, 4, 49, F::NONE},
      {"buffer length misaligned into the next part", 64, 4, 57, F::PART_DATA_PAST_SEGMENT},
      {"second buffer length misaligned into segment 2", 136, 4, 9, F::SEGMENT_PAST_VARPART},
      {"second buffer length -8", 136, 4, -8, F::NEGATIVE_BUFFER_LENGTH},
      {"last buffer length within its padding", 184, 4, 16, F::NONE},
      {"last buffer length past the varpart", 184, 4, 17, F::PART_DATA_PAST_SEGMENT},
      {"last buffer length all ones", 184, 4, -1, F::NEGATIVE_BUFFER_LENGTH},
  };
  for (const Case& c : cases) {
    Bytes bytes = testing::sampleReply();
    testing::patchField(bytes, c.offset, c.width, c.value);
    const LayoutFault fault = validate(bytes).fault;
    EXPECT_EQ(fault, c.fault) << c.name << ": " << layoutFaultText(fault);
  }
}

TEST(ReplyValidation, EveryTruncation) {
  const Bytes bytes = testing::sampleReply();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(validate(cut).fault,
              n < 32 ? LayoutFault::NO_PACKET_HEADER : LayoutFault::VARPART_PAST_BUFFER)
        << n;
    // Cut as well in the varpart length: only the last 7 pad bytes may go.
    if (n < 32) continue;
    storeUInt32(cut.data() + 12, static_cast<std::uint32_t>(n - 32));
    EXPECT_EQ(validate(cut).fault == LayoutFault::NONE, n >= 201) << n;
  }
}

TEST(ReplyValidation, OnlyTheLastPartOfTheReplyMayLackPadBytes) {
  // The sender did not send 5 of the last part's 7 pad bytes: the last
  // segment is cut to the bytes present.
  Bytes bytes = testing::sampleReply();
  ASSERT_GT(bytes.size(), 32u + 5);
  bytes.resize(bytes.size() - 5);
  storeUInt32(bytes.data() + 12, static_cast<std::uint32_t>(bytes.size() - 32));
  const Outcome o = validate(bytes);
  ASSERT_EQ(o.fault, LayoutFault::NONE);
  EXPECT_EQ(loadInt32(o.after.data() + 152), 51);       // segment length
  EXPECT_EQ(loadInt32(o.after.data() + 176 + 12), 11);  // buffer size: bytes after the header

  // Segment 1 alone, its TRANSACTION FLAGS part 2 bytes short of its pad.
  Bytes first = testing::sampleReply();
  storeUInt16(first.data() + 20, 1);
  first.resize(150);
  storeUInt32(first.data() + 12, 118);
  const Outcome alone = validate(first);
  ASSERT_EQ(alone.fault, LayoutFault::NONE);
  EXPECT_EQ(loadInt32(alone.after.data() + 32), 118);
  // The same shortfall where a part follows.
  storeUInt16(first.data() + 40, 3);
  EXPECT_EQ(validate(first).fault, LayoutFault::PART_DATA_PAST_SEGMENT);
}

TEST(ReplyValidation, LengthsAreNormalised) {
  Bytes bytes = testing::sampleReply();
  storeUInt32(bytes.data() + 16, 3);  // varpart size below the varpart length
  storeInt32(bytes.data() + 32, 24);  // segment length below its parts
  storeInt32(bytes.data() + 68, 1);   // buffer sizes that say nothing
  storeInt32(bytes.data() + 140, -1);
  storeInt32(bytes.data() + 188, 1 << 30);
  storeInt32(bytes.data() + 152, 100);  // last segment: the 44 bytes past the varpart are refused
  EXPECT_EQ(validate(bytes).fault, LayoutFault::SEGMENT_PAST_VARPART);
  storeInt32(bytes.data() + 152, 56);
  const Outcome o = validate(bytes);
  ASSERT_EQ(o.fault, LayoutFault::NONE);
  EXPECT_EQ(loadUInt32(o.after.data() + 16), 176u);
  EXPECT_EQ(loadInt32(o.after.data() + 32), 120);
  // Every part's buffer size is the number of reply bytes after its header.
  EXPECT_EQ(loadInt32(o.after.data() + 68), 208 - 72);
  EXPECT_EQ(loadInt32(o.after.data() + 140), 208 - 144);
  EXPECT_EQ(loadInt32(o.after.data() + 188), 208 - 192);
}

TEST(ReplyValidation, EveryByteValueAtEveryHeaderByteStaysInside) {
  // Not each of these is refused; none may read outside the bytes, and
  // every one that passes walks without fault (validate checks both).
  const Bytes sound = testing::sampleReply();
  const std::size_t headerBytes[] = {12,  13,  15,  20,  21,  32,  33,  35,  40,  41,  64,
                                     65,  67,  136, 137, 139, 152, 153, 155, 160, 161, 184,
                                     185, 187, 56,  58,  60,  128, 130, 132, 176, 178, 180};
  int refused = 0;
  for (std::size_t at : headerBytes) {
    for (int v = 0; v < 256; ++v) {
      Bytes bytes = sound;
      bytes[at] = static_cast<std::uint8_t>(v);
      expectSameWalks(bytes);  // before validation mends anything
      refused += validate(bytes).fault != LayoutFault::NONE;
    }
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace Communication::Protocol
