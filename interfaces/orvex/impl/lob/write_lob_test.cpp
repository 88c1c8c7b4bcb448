#include "interfaces/orvex/impl/lob/write_lob.h"

#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/lob/testing/lob_fixture.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"

namespace ORVEX::Conversion {
namespace {

namespace P = Communication::Protocol;
namespace PT = Communication::Protocol::testing;
using ORVEX::testing::LOBFixture;

struct Part {
  explicit Part(std::size_t capacity) : buffer(capacity) {}
  P::ParametersPart parameters() { return P::ParametersPart(buffer.part()); }
  P::WriteLOBRequestPart request() { return P::WriteLOBRequestPart(buffer.part()); }
  PT::PartBuffer buffer;
};

// Writes the descriptor into a row of `part` and closes the row.
void describe(WriteLOB& lob, P::ParametersPart& part, LOBFixture& f) {
  ASSERT_EQ(lob.putExecuteDescriptor(part, f.item), ORVEX_OK);
  ASSERT_EQ(part.extendLength(part.usedLength), 0);
  part.usedLength = 0;
}

TEST(WriteLOB, DataBehindTheRowsThenInWriteLOBRequests) {
  LOBFixture f;
  const std::string value(100, 'v');
  std::int64_t length = 100;
  WriteLOB lob(1, 1, 27, 1, value.data(), 100, &length, false, false);
  // 10 descriptor bytes and 70 free: 64 of them are taken (a multiple of 8).
  Part part(80);
  P::ParametersPart parameters = part.parameters();
  describe(lob, parameters, f);
  EXPECT_EQ(lob.transferStream(parameters, f.item, true, true, false), ORVEX_DATA_TRUNC);
  EXPECT_EQ(parameters.getBufferLength(), 74);
  EXPECT_EQ(parameters.getInt1(1), 2);   // data included
  EXPECT_EQ(parameters.getInt4(2), 64);  // its length
  EXPECT_EQ(parameters.getInt4(6), 10);  // where it starts
  EXPECT_FALSE(lob.isFinished());

  const std::uint8_t locator[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  lob.assignLocator(locator, 4);
  Part request(100);
  P::WriteLOBRequestPart entries = request.request();
  bool full = false;
  EXPECT_EQ(lob.transferStream(entries, f.item, true, false, &full), ORVEX_OK);
  EXPECT_TRUE(lob.isFinished());
  EXPECT_EQ(entries.getArgumentCount(), 1);
  EXPECT_EQ(entries.getBufferLength(), 21 + 36);
  EXPECT_EQ(entries.getInt1(8), 6);
  EXPECT_EQ(entries.getInt8(9), -1);
  EXPECT_EQ(entries.getInt4(17), 36);
  std::int64_t more = 1;
  EXPECT_EQ(lob.setData("x", &more, 1, false, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastCode(), -10318);
}

TEST(WriteLOB, ReserveAndRequestRoom) {
  LOBFixture f;
  const std::string value(10, 'v');
  std::int64_t length = 10;
  WriteLOB lob(1, 1, 27, 1, value.data(), 10, &length, false, false);
  Part part(60);
  P::ParametersPart parameters = part.parameters();
  describe(lob, parameters, f);
  lob.setRequestReserve(100);
  EXPECT_EQ(lob.transferStream(parameters, f.item, true, false, false), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastCode(), -10901);
  // A request part with no more than an entry header free takes nothing.
  Part request(21);
  P::WriteLOBRequestPart entries = request.request();
  bool full = false;
  EXPECT_EQ(lob.transferStream(entries, f.item, true, false, &full), ORVEX_DATA_TRUNC);
  EXPECT_TRUE(full);
  EXPECT_EQ(entries.getBufferLength(), 0);
  // No room for the descriptor at all.
  Part tiny(9);
  P::ParametersPart none = tiny.parameters();
  EXPECT_EQ(lob.putExecuteDescriptor(none, f.item), ORVEX_BUFFER_FULL);
}

TEST(WriteLOB, LengthsOfThePieces) {
  LOBFixture f;
  struct Case {
    std::int32_t hostType;
    const char* data;
    std::uint64_t bufferLength;
    std::int64_t indicator;  // -99: none
    bool terminate;
    std::int32_t written;  // -1: refused
  };
  const Case cases[] = {
      {2, "abc\0zz", 10, -3, false, 3},    {1, "abc", 3, -99, false, 0},
      {2, "abcdef", 6, -99, true, 6},      {2, "abc\0ef", 6, -99, true, 3},
      {2, "abcdef", 4, -99, false, 4},     {4, "\xC3\xA9", 2, 2, false, 2},
      {21, "a\0b\0\0\0", 6, -3, false, 2}, {1, "abc", 3, -7, false, -1},
      {7, "abc", 3, 3, false, -1},
  };
  for (const Case& c : cases) {
    std::int64_t indicator = c.indicator;
    WriteLOB lob(2, 1, 25, c.hostType, c.data, c.bufferLength,
                 c.indicator == -99 ? nullptr : &indicator, c.terminate, false);
    Part part(200);
    P::ParametersPart parameters = part.parameters();
    describe(lob, parameters, f);
    const ORVEX_Retcode rc = lob.transferStream(parameters, f.item, true, true, false);
    if (c.written < 0) {
      EXPECT_EQ(rc, ORVEX_NOT_OK) << c.hostType << " " << c.indicator;
      continue;
    }
    EXPECT_EQ(rc, ORVEX_OK) << c.hostType << " " << c.indicator;
    EXPECT_EQ(parameters.getInt4(2), c.written) << c.hostType << " " << c.indicator;
    EXPECT_EQ(parameters.getInt1(1), 6);
  }
}

TEST(WriteLOB, AnEmptyValueIsFinishedAtOnceAndNullHasNoDescriptor) {
  LOBFixture f;
  std::int64_t zero = 0;
  WriteLOB empty(1, 1, 25, 2, "", 0, &zero, false, false);
  Part part(100);
  P::ParametersPart parameters = part.parameters();
  describe(empty, parameters, f);
  EXPECT_EQ(empty.transferStream(parameters, f.item, true, true, false), ORVEX_OK);
  EXPECT_EQ(parameters.getInt1(1), 6);
  EXPECT_EQ(parameters.getInt4(2), 0);
  EXPECT_TRUE(empty.isFinished());
  std::int64_t null = -1;
  WriteLOB none(1, 2, 25, 2, "", 0, &null, false, false);
  Part otherPart(100);
  P::ParametersPart other = otherPart.parameters();
  EXPECT_EQ(none.putExecuteDescriptor(other, f.item), ORVEX_OK);
  EXPECT_EQ(other.usedLength, 0U);
  EXPECT_TRUE(none.isFinished());
}

TEST(WriteLOB, CharacterDataIsSentAsCesu8AndLOBHandlesWaitForTheirData) {
  LOBFixture f;
  const char16_t text[] = u"a\u00e9";
  std::int64_t length = 4;
  WriteLOB lob(1, 1, 26, 21, text, 4, &length, false, false);
  Part part(100);
  P::ParametersPart parameters = part.parameters();
  describe(lob, parameters, f);
  EXPECT_EQ(lob.transferStream(parameters, f.item, true, true, false), ORVEX_OK);
  EXPECT_EQ(parameters.getInt4(2), 3);
  EXPECT_EQ(parameters.getInt1(10), 'a');
  EXPECT_EQ(parameters.getInt1(11), 0xC3);

  WriteLOB handle(1, 1, 27, 22, nullptr, 16, nullptr, false, false);
  Part second(100);
  P::ParametersPart p2 = second.parameters();
  describe(handle, p2, f);
  EXPECT_EQ(handle.transferStream(p2, f.item, true, true, false), ORVEX_OK);
  EXPECT_EQ(p2.getInt1(1), 2);
  EXPECT_FALSE(handle.isFinished());
  Part third(100);
  P::WriteLOBRequestPart request = third.request();
  EXPECT_EQ(handle.transferStream(request, f.item, true, false, nullptr), ORVEX_OK);
  EXPECT_EQ(request.getBufferLength(), 0);
  // setData_encoding with UCS-4 takes the pieces as ASCII.
  EXPECT_EQ(handle.setData_encoding("ab", nullptr, 2, false, 8, f.item), ORVEX_OK);
  EXPECT_EQ(handle.getDataHostType(), 2);
}

// Each character host type's text goes out as CESU-8: "a\u00e9" in the
// host type's own encoding is the three bytes 'a', C3, A9 of the piece.
TEST(WriteLOB, EachCharacterHostTypeIsReadInItsOwnEncoding) {
  struct Case {
    std::int32_t hostType;
    std::string bytes;
  };
  const Case cases[] = {
      {ORVEX_HOSTTYPE_UTF8, std::string("a\xC3\xA9")},
      {ORVEX_HOSTTYPE_CESU8, std::string("a\xC3\xA9")},
      {ORVEX_HOSTTYPE_UCS2_BE, std::string("\0a\0\xE9", 4)},
      {ORVEX_HOSTTYPE_UCS2_LE, std::string("a\0\xE9\0", 4)},
      {ORVEX_HOSTTYPE_UCS4_BE, std::string("\0\0\0a\0\0\0\xE9", 8)},
      {ORVEX_HOSTTYPE_UCS4_LE, std::string("a\0\0\0\xE9\0\0\0", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostType);
    LOBFixture f;
    auto length = static_cast<std::int64_t>(c.bytes.size());
    WriteLOB lob(1, 1, 26, c.hostType, c.bytes.data(), c.bytes.size(), &length, false, false);
    Part part(100);
    P::ParametersPart parameters = part.parameters();
    describe(lob, parameters, f);
    ASSERT_EQ(lob.transferStream(parameters, f.item, true, true, false), ORVEX_OK);
    EXPECT_EQ(parameters.getInt4(2), 3);
    EXPECT_EQ(parameters.getInt1(10), 'a');
    EXPECT_EQ(parameters.getInt1(11), 0xC3);
    EXPECT_EQ(parameters.getInt1(12), 0xA9);
    EXPECT_TRUE(lob.isFinished());
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
