// The generic part readers and writers and the value length indicator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/value_length_indicator.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::unhex;
using testing::upperHex;

using testing::PartBuffer;

// The test part buffer holds its data within its capacity: data longer than
// the capacity, or a capacity that the header cannot be added to, is refused
// instead of written past the buffer.
TEST(PartBufferHelper, RefusesDataBeyondItsCapacity) {
  EXPECT_THROW(PartBuffer(2, Bytes{1, 2, 3}), std::length_error);
  EXPECT_THROW(PartBuffer(std::numeric_limits<std::size_t>::max() - 8), std::length_error);
  PartBuffer exact(3, Bytes{1, 2, 3});
  EXPECT_EQ(exact.dataHex(), "010203");
}

TEST(PartWriters, AppendLittleEndianValuesUntilTheBufferSize) {
  PartBuffer b(17);
  Part part = b.part();
  EXPECT_EQ(part.addInt1(0xAB), 0);
  EXPECT_EQ(part.addInt2(-2), 0);
  EXPECT_EQ(part.addInt4(0x01020304), 0);
  EXPECT_EQ(part.addInt8(-1), 0);
  EXPECT_EQ(b.dataHex(), "ABFEFF04030201FFFFFFFFFFFFFFFF");
  EXPECT_EQ(part.getFreeSpace(), 2u);
  EXPECT_EQ(part.addInt4(1), 2);  // does not fit: nothing written
  EXPECT_EQ(part.getBufferLength(), 15);
  EXPECT_EQ(part.addData("xy", 2), 0);
  EXPECT_EQ(part.addInt1(1), 2);
  EXPECT_EQ(part.addData("", 0), 0);
  EXPECT_EQ(part.getBufferLength(), 17);
}

TEST(PartWriters, NeverWritePastTheBufferEvenWhenTheBufferSizeSaysSo) {
  PartBuffer b(8, {}, 0, 1000);
  Part part = b.part();
  EXPECT_EQ(part.getFreeSpace(), 8u);
  EXPECT_EQ(part.addInt8(5), 0);
  EXPECT_EQ(part.addInt1(1), 2);
  EXPECT_EQ(part.extendLength(1), 2);
  EXPECT_EQ(part.setBufferLength(9), 2);
  EXPECT_EQ(part.setBufferLength(-1), 2);
  EXPECT_EQ(part.setBufferLength(3), 0);
  EXPECT_EQ(part.getBufferLength(), 3);
  // A buffer length beyond the writable data leaves no free space.
  b.setLength(20);
  EXPECT_EQ(part.getFreeSpace(), 0u);
  EXPECT_EQ(part.getReadableLength(), 8u);
  b.setLength(-4);
  EXPECT_EQ(part.getFreeSpace(), 0u);
  EXPECT_EQ(part.getReadableLength(), 0u);
  EXPECT_EQ(part.addInt1(1), 2);
}

TEST(PartWriters, ArgumentsAndReservations) {
  PartBuffer b(24);
  Part part = b.part();
  EXPECT_EQ(part.addArgument("abc", 3), 0);
  EXPECT_EQ(part.addArgument(nullptr, 0), 0);
  EXPECT_EQ(part.getArgumentCount(), 2);
  std::uint8_t* at = part.reserveArgument(5);
  ASSERT_EQ(at, part.getData() + 3);
  EXPECT_EQ(part.getArgumentCount(), 3);
  EXPECT_EQ(part.reserveArgument(17), nullptr);  // 16 free: refused, not counted
  EXPECT_EQ(part.getArgumentCount(), 3);
  EXPECT_EQ(part.addArgument("0123456789ABCDEFG", 17), 2);  // counted although it failed
  EXPECT_EQ(part.getArgumentCount(), 4);

  std::uint8_t* slot = nullptr;
  std::uint8_t* area = nullptr;
  EXPECT_EQ(part.reserveInt8(4, slot, area), 0);
  EXPECT_EQ(slot, part.getData() + 8);
  EXPECT_EQ(area, part.getData() + 16);
  EXPECT_EQ(part.getBufferLength(), 20);
  // 4 free: the slot is set, nothing reserved.
  EXPECT_EQ(part.reserveInt8(0, slot, area), 2);
  EXPECT_EQ(slot, part.getData() + 20);
  EXPECT_EQ(part.getBufferLength(), 20);
  // 8 free but not 8 + 1: the 8 bytes stay reserved.
  PartBuffer c(8);
  Part tight = c.part();
  EXPECT_EQ(tight.reserveInt8(1, slot, area), 2);
  EXPECT_EQ(tight.getBufferLength(), 8);
}

// Counting n arguments at once leaves the header's two count fields as n
// single counts do: across the switch to the big form, at the big form's
// end, and from the odd negative 16-bit counts.
TEST(PartWriters, ArgumentCountsAddedAtOnceAreThoseCountedOneByOne) {
  struct Start {
    std::int16_t small;
    std::int32_t big;
  };
  // ({5, 99}: a stale big field stays while the 16-bit one counts.)
  const Start starts[] = {{0, 0},           {7, 0},           {32766, 0}, {32767, 0}, {-1, 32768},
                          {-1, 2147483600}, {-1, 2147483647}, {-3, 5},    {5, 99}};
  const std::uint32_t counts[] = {0, 1, 2, 60, 32767, 32768, 100000};
  for (const Start& start : starts) {
    for (std::uint32_t n : counts) {
      PartBuffer once(0);
      PartBuffer oneByOne(0);
      for (PartBuffer* b : {&once, &oneByOne}) {
        storeInt16(b->bytes.data() + PartHeader::ARGUMENT_COUNT, start.small);
        storeInt32(b->bytes.data() + PartHeader::BIG_ARGUMENT_COUNT, start.big);
      }
      once.part().addArgumentCount(n);
      Part p = oneByOne.part();
      for (std::uint32_t k = 0; k < n; ++k) p.incrementArgumentCount();
      EXPECT_EQ(upperHex(once.bytes), upperHex(oneByOne.bytes))
          << start.small << "/" << start.big << " + " << n;
    }
  }
}

TEST(PartWriters, LengthIndicatorsAtTheirBoundaries) {
  struct Case {
    std::uint32_t n;
    const char* indicator;
  };
  const Case cases[] = {{0, "00"},         {245, "F5"},           {246, "F6F600"},
                        {65535, "F6FFFF"}, {65536, "F700000100"}, {100000, "F7A0860100"}};
  for (const Case& c : cases) {
    PartBuffer b(c.n + 5);
    Part part = b.part();
    std::uint8_t* value = part.addLengthIndicator(c.n, false);
    const Bytes expected = unhex(c.indicator);
    ASSERT_EQ(value, part.getData() + expected.size()) << c.n;
    EXPECT_EQ(upperHex(part.getData(), expected.size()), c.indicator);
    EXPECT_EQ(static_cast<std::uint32_t>(part.getBufferLength()), expected.size() + c.n);
    EXPECT_EQ(lengthIndicatorSize(c.n), expected.size());
    // Read back.
    std::uint32_t position = 0;
    std::int32_t length = -7;
    EXPECT_EQ(part.getLengthIndicatedData(position, length), value);
    EXPECT_EQ(length, static_cast<std::int32_t>(c.n));
    EXPECT_EQ(position, expected.size() + c.n);
  }
  // Indicator and bytes must fit together: nothing is written otherwise.
  PartBuffer b(247);
  Part part = b.part();
  EXPECT_EQ(part.addLengthIndicator(246, false), nullptr);
  EXPECT_EQ(part.getBufferLength(), 0);
  EXPECT_EQ(part.addBuffer("abc", 3), 0);
  EXPECT_EQ(b.dataHex(), "03616263");
  PartBuffer one(1);
  Part nul = one.part();
  EXPECT_NE(nul.addLengthIndicator(0, true), nullptr);
  EXPECT_EQ(one.dataHex(), "FF");
  EXPECT_EQ(nul.addLengthIndicator(0, true), nullptr);
  EXPECT_EQ(nul.addBuffer("", 0), 1);
}

TEST(PartReaders, LengthIndicatedFieldsAreCheckedAgainstTheData) {
  struct Case {
    const char* data;
    std::uint32_t position;
    std::int32_t length;   // expected
    std::uint32_t next;    // expected position afterwards
    std::int32_t valueAt;  // data offset of the value, -1: none
  };
  const Case cases[] = {
      {"02 4142", 0, 2, 3, 1},
      {"02 41", 0, 0, 0, -1},  // runs past the data
      {"FF", 0, -1, 1, -1},    // NULL
      {"FA 00", 0, 0, 0, -1},  // 248-254 invalid
      {"F8", 0, 0, 0, -1},
      {"FE", 0, 0, 0, -1},
      {"F6 0300 414243", 0, 3, 6, 3},
      {"F6 03", 0, 0, 0, -1},  // uint16 cut short
      {"F6 0400 414243", 0, 0, 0, -1},
      {"F7 02000000 4142", 0, 2, 7, 5},
      {"F7 020000", 0, 0, 0, -1},    // int32 cut short
      {"F7 FFFFFFFF", 0, 0, 0, -1},  // above 2^31 - 1
      {"F7 FFFFFF7F", 0, 0, 0, -1},
      {"00 00", 1, 0, 2, 2},  // empty value at the end
      {"00", 1, 0, 1, -1},    // position at the end
      {"00", 5, 0, 5, -1},    // position beyond the end
  };
  for (const Case& c : cases) {
    const Bytes data = unhex(c.data);
    PartBuffer b(data.size(), data);
    Part part = b.part();
    std::uint32_t position = c.position;
    std::int32_t length = 99;
    const std::uint8_t* value = part.getLengthIndicatedData(position, length);
    EXPECT_EQ(length, c.length) << c.data;
    EXPECT_EQ(position, c.next) << c.data;
    EXPECT_EQ(value, c.valueAt < 0 ? nullptr : part.getData() + c.valueAt) << c.data;
  }
  std::uint32_t position = 0;
  std::int32_t length = 0;
  EXPECT_EQ(Part().getLengthIndicatedData(position, length), nullptr);
  EXPECT_EQ(readLengthIndicated(nullptr, 0, position, length), nullptr);
}

TEST(PartReaders, GettersStayInsideTheReadableData) {
  PartBuffer b(16);
  Part part = b.part();
  part.addInt8(0x0807060504030201);
  part.addDouble(2.5);
  b.setLength(12);  // the double is cut short
  EXPECT_EQ(part.getInt1(0), 1);
  EXPECT_EQ(part.getInt1(7), 8);
  EXPECT_EQ(part.getInt1(12), 0);
  EXPECT_EQ(part.getInt2(6), 0x0807);
  EXPECT_EQ(part.getInt2(11), 0);
  EXPECT_EQ(part.getInt4(8), 0);
  EXPECT_EQ(part.getInt4(4), 0x08070605);
  EXPECT_EQ(part.getInt8(0), 0x0807060504030201);
  EXPECT_EQ(part.getInt8(5), 0);
  EXPECT_EQ(part.getInt8(std::numeric_limits<std::uint32_t>::max()), 0);
  EXPECT_EQ(part.getDouble(8), 0.0);
  b.setLength(16);
  EXPECT_EQ(part.getDouble(8), 2.5);
  EXPECT_EQ(part.getDataAt(16), part.getData() + 16);
  EXPECT_EQ(part.getDataAt(17), nullptr);

  std::uint8_t out[4] = {};
  EXPECT_EQ(part.copyOut(out, 12, 4), 0);
  EXPECT_EQ(part.copyOut(out, 13, 4), 1);
  EXPECT_EQ(part.copyOut(out, 16, 0), 1);  // the offset must lie below the length
  EXPECT_EQ(part.copyOut(out, 0xFFFFFFFF, 2), 1);
  EXPECT_EQ(Part().copyOut(out, 0, 0), 1);
  EXPECT_EQ(Part().getInt4(0), 0);
  EXPECT_EQ(Part().getData(), nullptr);
  EXPECT_EQ(Part().getArgumentCount(), 0);
  EXPECT_EQ(Part().addInt1(1), 2);
  EXPECT_EQ(Part().addData("a", 1), 2);
}

}  // namespace
}  // namespace Communication::Protocol
