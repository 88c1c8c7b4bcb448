// The request packet view and the request segment: header reset, segments,
// parts added and closed, the adders of whole parts and the PROFILE times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/request_packet.h"
#include "interfaces/orvex/impl/protocol/request_segment.h"
#include "interfaces/orvex/impl/protocol/testing/packet_description.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

constexpr std::uint8_t EXECUTE = static_cast<std::uint8_t>(MessageType::EXECUTEDIRECT);

// A request buffer of `size` bytes, filled with 0xAA so that a field left
// unwritten shows.
struct RequestBuffer {
  explicit RequestBuffer(std::size_t size) : bytes(size, 0xAA) {
    packet = RequestPacket(bytes.data(), bytes.size());
    packet.reset(size);
  }
  std::vector<std::uint8_t> bytes;
  RequestPacket packet;
};

TEST(RequestPacketView, ResetClearsEveryFieldButTheVarpartSizeWhenGivenZero) {
  RequestBuffer b(256);
  b.packet.setVarpartSize(100);
  std::fill(b.bytes.begin(), b.bytes.begin() + 16, 0xAA);
  std::fill(b.bytes.begin() + 20, b.bytes.begin() + 32, 0xAA);
  b.packet.reset(0);
  EXPECT_EQ(b.packet.getVarpartSize(), 100u);
  for (std::size_t i = 0; i < 32; ++i) {
    if (i < 16 || i >= 20) {
      EXPECT_EQ(b.bytes[i], 0) << "byte " << i;
    }
  }
  b.packet.reset(200);
  EXPECT_EQ(b.packet.getVarpartSize(), 168u);
  b.packet.reset(10);  // no room for a varpart at all
  EXPECT_EQ(b.packet.getVarpartSize(), 0u);
  b.packet.reset(1 << 20);  // clipped to the view
  EXPECT_EQ(b.packet.getVarpartSize(), 224u);
}

TEST(RequestPacketView, SegmentsFollowOneAnotherAndNeedTwentyFourBytes) {
  RequestBuffer b(32 + 24 + 24 + 23);
  RequestSegment first = b.packet.addSegment(EXECUTE);
  ASSERT_TRUE(first.isValid());
  EXPECT_EQ(first.getOffsetInBuffer(), 32u);
  EXPECT_EQ(first.getSegmentKind(), 1);
  EXPECT_EQ(first.getMessageType(), EXECUTE);
  EXPECT_EQ(first.getSegmentNumber(), 1);
  EXPECT_EQ(first.getSegmentLength(), 24);
  for (std::size_t i = 16; i < 24; ++i) EXPECT_EQ(first.getHeader()[i], 0);
  RequestSegment second = b.packet.addSegment(static_cast<std::uint8_t>(MessageType::COMMIT));
  ASSERT_TRUE(second.isValid());
  EXPECT_EQ(second.getSegmentOffset(), 24);
  EXPECT_EQ(second.getSegmentNumber(), 2);
  EXPECT_EQ(b.packet.getVarpartLength(), 48u);
  // 23 bytes left: refused, nothing written.
  const std::vector<std::uint8_t> before = b.bytes;
  EXPECT_FALSE(b.packet.addSegment(EXECUTE).isValid());
  EXPECT_EQ(b.bytes, before);
  EXPECT_EQ(b.packet.getNumberOfSegments(), 2);
  EXPECT_EQ(b.packet.getFirstSegment().getOffsetInBuffer(), 32u);
}

TEST(RequestSegmentParts, AddedPartsTakeTheRestOfTheVarpartAndCloseTo8) {
  RequestBuffer b(32 + 24 + 16 + 64 + 5);  // varpart size 109
  RequestSegment s = b.packet.addSegment(EXECUTE);
  Part command = s.addPart(static_cast<std::uint8_t>(PartKind::COMMAND));
  ASSERT_TRUE(command.isValid());
  // (109 - 0 - 24) rounded down to 8, minus the header.
  EXPECT_EQ(command.getBufferSize(), 80 - 16);
  EXPECT_EQ(command.getBufferLength(), 0);
  EXPECT_EQ(command.getArgumentCount(), 0);
  EXPECT_EQ(s.getNumberOfParts(), 1);
  EXPECT_EQ(s.getSegmentLength(), 40);
  ASSERT_EQ(command.addArgument("select 1", 8), PartStatus::OK);
  ASSERT_EQ(command.addData("xyz", 3), PartStatus::OK);
  s.closePart(command);
  EXPECT_EQ(s.getSegmentLength(), 40 + 16);
  EXPECT_EQ(b.packet.getVarpartLength(), 56u);
  EXPECT_EQ(command.getArgumentCount(), 1);
  for (int i = 11; i < 16; ++i) EXPECT_EQ(command.getData()[i], 0) << i;
  // A second close adds nothing.
  s.closePart(command);
  EXPECT_EQ(s.getSegmentLength(), 56);
  EXPECT_EQ(s.getFreeSpace(), 109 - 56);

  // 53 bytes free: a part with 40 bytes of minimum data needs 56.
  std::int32_t status = -1;
  EXPECT_FALSE(s.addPart(static_cast<std::uint8_t>(PartKind::PARAMETERS), 33, status).isValid());
  EXPECT_EQ(status, PartStatus::BUFFER_FULL);
  EXPECT_TRUE(s.addPart(static_cast<std::uint8_t>(PartKind::PARAMETERS), 32, status).isValid());
  EXPECT_EQ(status, PartStatus::OK);
  const std::string description = testing::describePacket(b.packet, true);
  EXPECT_EQ(description.find("fault"), std::string::npos) << description;
}

TEST(RequestSegmentParts, DiscardTakesBackOnlyTheOpenPart) {
  RequestBuffer b(256);
  RequestSegment s = b.packet.addSegment(EXECUTE);
  Part first = s.addPart(static_cast<std::uint8_t>(PartKind::COMMAND));
  first.addArgument("x", 1);
  s.closePart(first);
  Part second = s.addPart(static_cast<std::uint8_t>(PartKind::PARAMETERS));
  s.discardPart(first);  // not the open one
  EXPECT_EQ(s.getNumberOfParts(), 2);
  s.discardPart(second);
  EXPECT_FALSE(second.isValid());
  EXPECT_EQ(s.getNumberOfParts(), 1);
  EXPECT_EQ(s.getSegmentLength(), 24 + 16 + 8);
  EXPECT_EQ(b.packet.getVarpartLength(), 48u);
}

TEST(RequestSegmentParts, SetLengthRoundsUpAndMovesTheVarpartLength) {
  RequestBuffer b(256);
  RequestSegment s = b.packet.addSegment(EXECUTE);
  s.setLength(61);
  EXPECT_EQ(s.getSegmentLength(), 64);
  EXPECT_EQ(b.packet.getVarpartLength(), 64u);
  s.setLength(24);
  EXPECT_EQ(b.packet.getVarpartLength(), 24u);
  s.setLength(10000);  // beyond the varpart: refused
  EXPECT_EQ(s.getSegmentLength(), 24);
}

// The results of the whole-part adders when the segment is full of parts,
// when there is no room, and when there is no segment.
TEST(RequestSegmentAdders, ReportTheReasonOfARefusal) {
  struct Case {
    const char* name;
    std::int32_t (*add)(RequestSegment&);
    std::int32_t tooManyParts, noRoom, noSegment;
  };
  const Case cases[] = {
      {"RESULTSETID", [](RequestSegment& s) { return s.addResultSetIDPart(-1); }, 3, 2, 1},
      {"STATEMENTID", [](RequestSegment& s) { return s.addStatementIDPart(7); }, 3, 2, 1},
      {"FETCHSIZE", [](RequestSegment& s) { return s.addFetchSizePart(32); }, 3, 1, 1},
      {"OUTPUT STREAM RESULT", [](RequestSegment& s) { return s.addStreamResultPart(1); }, 3, 1, 1},
      {"FETCHOPTIONS", [](RequestSegment& s) { return s.addFetchOptionsPart(5); }, 3, 1, 1},
      {"whole part",
       [](RequestSegment& s) {
         std::int32_t status = PartStatus::OK;
         s.addWholePart(static_cast<std::uint8_t>(PartKind::COMMAND), 1, 1, status);
         return status;
       },
       3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestBuffer full(32 + 24 + 32767 * 16 + 64);
    RequestSegment s = full.packet.addSegment(EXECUTE);
    for (int i = 0; i < 32767; ++i) {
      Part p = s.addPart(static_cast<std::uint8_t>(PartKind::PARAMETERS));
      s.closePart(p);
    }
    EXPECT_FALSE(s.addPart(static_cast<std::uint8_t>(PartKind::COMMAND)).isValid());
    EXPECT_EQ(c.add(s), c.tooManyParts);

    RequestBuffer tight(32 + 24 + 16 + 7);
    RequestSegment t = tight.packet.addSegment(EXECUTE);
    EXPECT_EQ(c.add(t), c.noRoom);
    EXPECT_EQ(t.getNumberOfParts(), 0);

    RequestSegment none;
    EXPECT_EQ(c.add(none), c.noSegment);
  }
}

TEST(RequestSegmentAdders, WriteAndCloseTheirParts) {
  RequestBuffer b(512);
  RequestSegment s = b.packet.addSegment(static_cast<std::uint8_t>(MessageType::FETCHNEXT));
  ASSERT_EQ(s.addResultSetIDPart(-2), PartStatus::OK);
  ASSERT_EQ(s.addStatementIDPart(0x0102030405060708), PartStatus::OK);
  ASSERT_EQ(s.addFetchSizePart(-32), PartStatus::OK);
  ASSERT_EQ(s.addStreamResultPart(9), PartStatus::OK);
  ASSERT_EQ(s.addFetchOptionsPart(1234567890123), PartStatus::OK);
  EXPECT_EQ(s.addParametersPart().getPartKind(), 32);
  EXPECT_EQ(testing::describePacket(b.packet, true),
            "packet session=0 count=0 segments=1\n"
            "segment kind=1 type=71 commit=0 options=0 parts=6\n"
            "part kind=13 attributes=0 arguments=1\n"
            "data FEFFFFFFFFFFFFFF\n"
            "id 18446744073709551614\n"
            "part kind=10 attributes=0 arguments=1\n"
            "data 0807060504030201\n"
            "id 72623859790382856\n"
            "part kind=45 attributes=0 arguments=1\n"
            "data E0FFFFFF\n"
            "part kind=59 attributes=0 arguments=1\n"
            "data 09000000\n"
            "part kind=44 attributes=0 arguments=1\n"
            "data 0104CB04FB711F010000\n"
            "option 1 4 1234567890123\n"
            "part kind=32 attributes=0 arguments=0\n"
            "data \n");
}

// A part written whole (its data written by the caller at the address it
// gives) comes out as the steps it stands for leave it: added, its head
// and bytes appended, its arguments counted, closed. Where those
// steps cannot hold the data, the whole part is refused and nothing of it
// is written. Each case starts a segment (after a part of 5 bytes, when
// `partBefore`) in a buffer of `size` bytes filled with 0xAA.
TEST(RequestSegmentParts, AWholePartIsWhatItsStepsWrite) {
  struct Case {
    const char* name;
    std::size_t size;
    bool partBefore;
    std::uint32_t head, length;
    std::int16_t arguments;
  };
  constexpr std::size_t FRAME = 32 + 24;  // packet and segment header
  const Case cases[] = {
      {"no data", 256, false, 0, 0, 0},
      {"one byte", 256, false, 0, 1, 1},
      {"seven bytes", 256, false, 0, 7, 1},
      {"eight bytes", 256, false, 0, 8, 1},
      {"nine bytes", 256, false, 0, 9, 1},
      {"a head and bytes", 256, false, 4, 13, 1},
      {"a head alone", 256, false, 4, 0, 2},
      {"after another part", 256, true, 4, 20, 1},
      {"in a varpart of no multiple of 8", 256 + 5, false, 0, 9, 1},
      {"filling the varpart", FRAME + 16 + 24, false, 0, 24, 1},
      {"filling it with padding", FRAME + 16 + 24, false, 3, 18, 1},
      {"a byte beyond it", FRAME + 16 + 24, false, 0, 25, 1},
      {"a head beyond it", FRAME + 16 + 24, false, 4, 21, 1},
      {"room for the header alone", FRAME + 16 + 7, false, 0, 1, 1},
      {"beyond it after another part", FRAME + 16 + 8 + 16 + 8, true, 0, 9, 1},
  };
  std::vector<std::uint8_t> source(64);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(0x10 + i);
  const std::uint8_t* head = source.data();
  const std::uint8_t* bytes = source.data() + 32;
  constexpr auto kind = static_cast<std::uint8_t>(PartKind::COMMAND);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = [&c](RequestBuffer& b) {
      RequestSegment s = b.packet.addSegment(EXECUTE);
      if (c.partBefore) {
        Part before = s.addPart(static_cast<std::uint8_t>(PartKind::PARAMETERS));
        before.addArgument("abcde", 5);
        s.closePart(before);
      }
      return s;
    };
    RequestBuffer stepwise(c.size);
    RequestSegment reference = start(stepwise);
    const std::vector<std::uint8_t> before = stepwise.bytes;
    Part part = reference.addPart(kind);
    const bool fits = part.isValid() && part.addData(head, c.head) == PartStatus::OK &&
                      part.addData(bytes, c.length) == PartStatus::OK;
    part.setArgumentCount(c.arguments);
    reference.closePart(part);

    RequestBuffer whole(c.size);
    RequestSegment s = start(whole);
    std::int32_t status = PartStatus::REFUSED;
    std::uint8_t* data = s.addWholePart(kind, c.arguments, c.head + c.length, status);
    if (fits) {
      ASSERT_EQ(status, PartStatus::OK);
      ASSERT_EQ(data, whole.bytes.data() + (reference.getOffsetInBuffer() +
                                            static_cast<std::size_t>(reference.getSegmentLength()) -
                                            padded(c.head + c.length)));
      std::copy(head, head + c.head, data);
      std::copy(bytes, bytes + c.length, data + c.head);
      EXPECT_EQ(whole.bytes, stepwise.bytes);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(status, PartStatus::BUFFER_FULL);
      EXPECT_EQ(whole.bytes, before);
    }
  }
}

// A request whose first segment holds a PROFILE part with `options`.
struct ProfileRequest : RequestBuffer {
  ProfileRequest() : RequestBuffer(256) {}
  ProfilePart addProfile() {
    segment = packet.addSegment(EXECUTE);
    Part command = segment.addPart(static_cast<std::uint8_t>(PartKind::COMMAND));
    segment.closePart(command);
    return ProfilePart(segment.addPart(static_cast<std::uint8_t>(PartKind::PROFILE)));
  }
  void close(ProfilePart& p, std::int32_t count) {
    p.setArgumentCount(count);
    segment.closePart(p);
  }
  RequestSegment segment;
};

TEST(RequestPacketView, ProfileTimesGoIntoTheirBigIntOptions) {
  ProfileRequest r;
  ProfilePart p = r.addProfile();
  p.addBigIntOption(ProfileElementEnum::FirstTime, -1);
  p.addBigIntOption(ProfileElementEnum::SecondTime, -1);
  r.close(p, 2);
  EXPECT_EQ(r.packet.setProfileTimes(111, -222), PartStatus::OK);
  p.reset();
  EXPECT_EQ(p.findOption(ProfileElementEnum::FirstTime), PartStatus::OK);
  EXPECT_EQ(p.getBigInt(), 111);
  EXPECT_EQ(p.findOption(ProfileElementEnum::SecondTime), PartStatus::OK);
  EXPECT_EQ(p.getBigInt(), -222);
}

TEST(RequestPacketView, ProfileTimesReportWhatIsMissing) {
  {
    RequestBuffer empty(256);
    EXPECT_EQ(empty.packet.setProfileTimes(1, 2), PartStatus::REFUSED);  // no segment
    empty.packet.addSegment(EXECUTE);
    EXPECT_EQ(empty.packet.setProfileTimes(1, 2), PartStatus::REFUSED);  // no PROFILE
  }
  {
    ProfileRequest r;  // option 1 is an INT: the first value stays stored
    ProfilePart p = r.addProfile();
    p.addBigIntOption(ProfileElementEnum::FirstTime, -1);
    p.addIntOption(ProfileElementEnum::SecondTime, -1);
    r.close(p, 2);
    EXPECT_EQ(r.packet.setProfileTimes(5, 6), PartStatus::REFUSED);
    p.findOption(ProfileElementEnum::FirstTime);
    EXPECT_EQ(p.getBigInt(), 5);
  }
  {
    ProfileRequest r;  // option 1 missing
    ProfilePart p = r.addProfile();
    p.addBigIntOption(ProfileElementEnum::FirstTime, -1);
    r.close(p, 1);
    EXPECT_EQ(r.packet.setProfileTimes(5, 6), PartStatus::NO_DATA);
  }
}

}  // namespace
}  // namespace Communication::Protocol
