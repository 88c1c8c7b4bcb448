// Validation of received replies, what it alone does: the received count
// and the header alone, the pad bytes a last part may lack, and the lengths
// it normalises. Each reply is validated in an exact heap copy and, when it
// passes, walked by every reader of the layer (testing::validated). The
// malformations both readers meet are tested in malformed_reply_test.cpp.
#include "interfaces/orvex/impl/protocol/reply_validation.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "interfaces/orvex/impl/protocol/testing/reply_readers.h"
#include "interfaces/orvex/impl/protocol/testing/reply_samples.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;

using testing::Validated;
using testing::validated;

TEST(ReplyValidation, ASoundReplyChangesOnlyInItsBufferSizes) {
  const Bytes bytes = testing::sampleReply();
  ASSERT_EQ(bytes.size(), 208u);
  const Validated o = validated(bytes);
  ASSERT_EQ(o.fault, LayoutFault::NONE);
  Bytes expected = bytes;
  storeInt32(expected.data() + 68, 208 - 72);  // the bytes after each part header
  storeInt32(expected.data() + 140, 208 - 144);
  storeInt32(expected.data() + 188, 208 - 192);
  EXPECT_EQ(testing::upperHex(o.after.data(), o.after.size()),
            testing::upperHex(expected.data(), expected.size()));
}

TEST(ReplyValidation, TheHeaderAloneAndTheReceivedCount) {
  Bytes header(32, 0);
  EXPECT_EQ(validated(header).fault, LayoutFault::NONE);  // varpart 0, no segments
  EXPECT_EQ(validated(Bytes(31, 0)).fault, LayoutFault::NO_PACKET_HEADER);
  EXPECT_EQ(validated(header, 31).fault, LayoutFault::NO_PACKET_HEADER);
  // More received than the buffer holds, or more than a reply may have.
  EXPECT_EQ(validated(header, 33).fault, LayoutFault::NO_PACKET_HEADER);
  EXPECT_FALSE(validateReply(Packet(), 32));
  Bytes big(32, 0);
  EXPECT_FALSE(validateReply(Packet(big.data(), std::size_t{1} << 32), 2147483648ull));
  EXPECT_FALSE(validateReply(Packet(big.data(), std::size_t{1} << 32), (1ull << 32) + 32));
  // Varpart length 1,000 with 999 bytes after the header.
  Bytes short1000(32 + 999, 0);
  storeUInt32(short1000.data() + 12, 1000);
  EXPECT_EQ(validated(short1000).fault, LayoutFault::VARPART_PAST_BUFFER);
}

TEST(ReplyValidation, OnlyTheLastPartOfTheReplyMayLackPadBytes) {
  // The sender did not send 5 of the last part's 7 pad bytes: the last
  // segment is cut to the bytes present.
  Bytes bytes = testing::sampleReply();
  ASSERT_GT(bytes.size(), 32u + 5);
  bytes.resize(bytes.size() - 5);
  storeUInt32(bytes.data() + 12, static_cast<std::uint32_t>(bytes.size() - 32));
  const Validated o = validated(bytes);
  ASSERT_EQ(o.fault, LayoutFault::NONE);
  EXPECT_EQ(loadInt32(o.after.data() + 152), 51);       // segment length
  EXPECT_EQ(loadInt32(o.after.data() + 176 + 12), 11);  // buffer size: bytes after the header

  // Segment 1 alone, its TRANSACTION FLAGS part 2 bytes short of its pad.
  Bytes first = testing::sampleReply();
  storeUInt16(first.data() + 20, 1);
  first.resize(150);
  storeUInt32(first.data() + 12, 118);
  const Validated alone = validated(first);
  ASSERT_EQ(alone.fault, LayoutFault::NONE);
  EXPECT_EQ(loadInt32(alone.after.data() + 32), 118);
  // The same shortfall where a part follows.
  storeUInt16(first.data() + 40, 3);
  EXPECT_EQ(validated(first).fault, LayoutFault::PART_DATA_PAST_SEGMENT);
}

TEST(ReplyValidation, LengthsAreNormalised) {
  Bytes bytes = testing::sampleReply();
  storeUInt32(bytes.data() + 16, 3);  // varpart size below the varpart length
  storeInt32(bytes.data() + 32, 24);  // segment length below its parts
  storeInt32(bytes.data() + 68, 1);   // buffer sizes that say nothing
  storeInt32(bytes.data() + 140, -1);
  storeInt32(bytes.data() + 188, 1 << 30);
  storeInt32(bytes.data() + 152, 100);  // last segment: the 44 bytes past the varpart are refused
  EXPECT_EQ(validated(bytes).fault, LayoutFault::SEGMENT_PAST_VARPART);
  storeInt32(bytes.data() + 152, 56);
  const Validated o = validated(bytes);
  ASSERT_EQ(o.fault, LayoutFault::NONE);
  EXPECT_EQ(loadUInt32(o.after.data() + 16), 176u);
  EXPECT_EQ(loadInt32(o.after.data() + 32), 120);
  // Every part's buffer size is the number of reply bytes after its header.
  EXPECT_EQ(loadInt32(o.after.data() + 68), 208 - 72);
  EXPECT_EQ(loadInt32(o.after.data() + 140), 208 - 144);
  EXPECT_EQ(loadInt32(o.after.data() + 188), 208 - 192);
}

}  // namespace
}  // namespace Communication::Protocol
