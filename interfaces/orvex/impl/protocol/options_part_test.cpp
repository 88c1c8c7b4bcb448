// Option parts and multi-line option parts: the bytes of every option type,
// the option step with its edge cases, searches, and the line step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/protocol/multi_line_options_part.h"
#include "interfaces/orvex/impl/protocol/options_part.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {
namespace {

using testing::Bytes;
using testing::unhex;
using testing::upperHex;

enum class Id : std::uint8_t { A = 1, B = 2, C = 3 };

// A part holding `data` with `count` arguments and room for `spare` bytes
// more.
struct OptionBuffer : testing::PartBuffer {
  OptionBuffer(const Bytes& data, std::int32_t count, std::size_t spare = 0)
      : PartBuffer(data.size() + spare, data, count) {}
};

TEST(OptionsPart, AddersWriteEveryTypeAndTheReaderStepsOverThem) {
  OptionBuffer b({}, 0, 64);
  OptionsPart<Id> part(b.part());
  ASSERT_EQ(part.addTinyIntOption(Id::A, 200), 0);
  ASSERT_EQ(part.addIntOption(Id::B, -2), 0);
  ASSERT_EQ(part.addBigIntOption(3, 0x0102030405060708), 0);
  ASSERT_EQ(part.addDoubleOption(4, 1.5), 0);
  ASSERT_EQ(part.addBooleanOption(5, true), 0);
  ASSERT_EQ(part.addStringOption(6, "ab", 2), 0);
  ASSERT_EQ(part.addNStringOption(7, "c", 1), 0);
  ASSERT_EQ(part.addBStringOption(8, "\x00\x01", 2), 0);
  for (int i = 0; i < 8; ++i) part.incrementArgumentCount();
  EXPECT_EQ(upperHex(part.getData(), static_cast<std::size_t>(part.getBufferLength())),
            "0101C8"
            "0203FEFFFFFF"
            "03040807060504030201"
            "0407000000000000F83F"
            "051C01"
            "061D02006162"
            "071E010063"
            "0821020000"
            "01");

  std::vector<std::uint8_t> keys;
  part.reset();
  do keys.push_back(part.getOptionKeyByte());
  while (part.nextOption() == 0);
  EXPECT_EQ(keys, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(part.getOptionNumber(), 8);

  EXPECT_EQ(part.findOption(Id::B), 0);
  EXPECT_EQ(part.getInt(), -2);
  EXPECT_EQ(part.getOptionKey(), Id::B);
  EXPECT_EQ(part.findOptionId(3), 0);
  EXPECT_EQ(part.getBigInt(), 0x0102030405060708);
  EXPECT_EQ(part.findOptionId(5), 0);
  EXPECT_TRUE(part.getBoolean());
  EXPECT_EQ(part.findOptionId(6), 0);
  std::int16_t length = 0;
  const std::uint8_t* text = part.getString(length);
  ASSERT_EQ(length, 2);
  EXPECT_EQ(std::memcmp(text, "ab", 2), 0);
  EXPECT_EQ(part.findOptionId(9), 100);
}

TEST(OptionsPart, ATextOptionThatDoesNotFitLeavesNothingOfItself) {
  // Room for a 2-byte option and 5 bytes more: each text option of 2 bytes
  // fits once; one of 4 needs 8 and fits only while the part is empty.
  struct Case {
    const char* what;
    std::int32_t (*add)(OptionsPart<Id>& part, std::uint32_t n);
  };
  const Case cases[] = {
      {"string",
       [](OptionsPart<Id>& p, std::uint32_t n) { return p.addStringOption(Id::A, "abcd", n); }},
      {"nstring",
       [](OptionsPart<Id>& p, std::uint32_t n) { return p.addNStringOption(Id::A, "abcd", n); }},
      {"bstring",
       [](OptionsPart<Id>& p, std::uint32_t n) { return p.addBStringOption(Id::A, "abcd", n); }},
  };
  for (const Case& c : cases) {
    OptionBuffer b({}, 0, 11);
    OptionsPart<Id> part(b.part());
    ASSERT_EQ(c.add(part, 2), PartStatus::OK) << c.what;
    EXPECT_EQ(c.add(part, 4), PartStatus::BUFFER_FULL) << c.what;
    EXPECT_EQ(part.getBufferLength(), 6) << c.what << ": the refused option left bytes behind";
    EXPECT_EQ(c.add(part, 1), PartStatus::OK) << c.what << ": the 5 bytes left stay usable";
    EXPECT_EQ(part.getBufferLength(), 11) << c.what;
  }
}

TEST(OptionsPart, StepEdges) {
  struct Case {
    const char* name;
    const char* data;
    std::int32_t count;
    std::int32_t status;        // of the first step
    std::int32_t optionNumber;  // afterwards
  };
  const Case cases[] = {
      {"one option: the number is not below the count", "0103 05000000", 1, 100, 1},
      {"a step to the next option", "0103 05000000 021C01", 2, 0, 2},
      {"type 2 is carried by no option", "0102 00 021C01", 2, 1, 1},
      {"type 34 and above", "0122 00 021C01", 2, 1, 1},
      {"type 0 ends the part", "0100 021C01", 2, 100, 2},
      {"a type byte beyond the data ends the part", "01", 2, 100, 2},
      {"a string ending exactly at the data's end", "011D 0200 6162", 2, 100, 2},
      {"a string length cut short", "011D 02", 2, 100, 2},
      {"a negative string length", "011D FFFF 6162 021C01", 2, 100, 2},
      {"an INT that leaves the data", "0103 050000", 2, 100, 2},
      {"no option at all", "", 0, 100, 1},
  };
  for (const Case& c : cases) {
    OptionBuffer b(unhex(c.data), c.count);
    OptionsPart<Id> part(b.part());
    EXPECT_EQ(part.nextOption(), c.status) << c.name;
    EXPECT_EQ(part.getOptionNumber(), c.optionNumber) << c.name;
  }
  EXPECT_EQ(OptionsPart<Id>().nextOption(), 100);
}

// The search as the option step defines it: from the first option, step
// until the current option has `id`.
std::int32_t searchByStepping(OptionsPart<Id>& part, std::uint8_t id) {
  part.reset();
  for (;;) {
    if (part.getPosition() < part.getReadableLength() && part.getOptionKeyByte() == id) return 0;
    const std::int32_t status = part.nextOption();
    if (status != 0) return status;
  }
}

TEST(OptionsPart, SearchEndsWhereTheStepsEndForEveryId) {
  const std::pair<const char*, std::int32_t> parts[] = {
      {"0103 05000000", 1},
      {"0103 05000000 021C01", 2},
      {"0102 00 021C01", 2},
      {"0122 00 021C01", 2},
      {"0100 021C01", 2},
      {"01", 2},
      {"011D 0200 6162", 2},
      {"011D 02", 2},
      {"011D FFFF 6162 021C01", 2},
      {"0103 050000", 2},
      {"", 0},
      {"0101C8 0203FEFFFFFF 061D02006162 051C01 0203 01000000", 5},
      {"0101C8 0203FEFFFFFF 061D02006162 051C01", 9},
      {"0101C8 0203FEFFFFFF", 1},
  };
  for (const auto& [data, count] : parts) {
    OptionBuffer b(unhex(data), count);
    OptionsPart<Id> searched(b.part());
    OptionsPart<Id> stepped(b.part());
    for (int id = 0; id < 256; ++id) {
      const auto key = static_cast<std::uint8_t>(id);
      ASSERT_EQ(searched.findOptionId(key), searchByStepping(stepped, key)) << data << " id " << id;
      ASSERT_EQ(searched.getPosition(), stepped.getPosition()) << data << " id " << id;
      ASSERT_EQ(searched.getOptionNumber(), stepped.getOptionNumber()) << data << " id " << id;
    }
  }
  OptionsPart<Id> none;
  EXPECT_EQ(none.findOptionId(1), 100);
  EXPECT_EQ(none.getOptionNumber(), 1);
}

// The one walk for several ids finds, for each id, the option findOptionId
// finds (the same position), and nothing where it finds nothing, whatever
// ids stand beside it; the reader is back at the start afterwards.
TEST(OptionsPart, SearchForSeveralIdsFindsWhatEachSearchFinds) {
  const std::pair<const char*, std::int32_t> parts[] = {
      {"0103 05000000 021C01", 2},
      {"0102 00 021C01", 2},
      {"0100 021C01", 2},
      {"011D FFFF 6162 021C01", 2},
      {"0103 050000", 2},
      {"", 0},
      {"0101C8 0203FEFFFFFF 061D02006162 051C01 0203 01000000", 5},
      {"0101C8 0203FEFFFFFF 061D02006162 051C01", 9},
      {"0101C8 0203FEFFFFFF 0101C9", 3},
      {"0101C8 0203FEFFFFFF", 1},
  };
  const std::uint8_t idSets[][3] = {{1, 2, 3}, {2, 1, 6}, {5, 9, 0}, {6, 6, 2}, {0, 3, 2}};
  for (const auto& [data, count] : parts) {
    OptionBuffer b(unhex(data), count);
    for (const auto& ids : idSets) {
      OptionsPart<Id> several(b.part());
      std::uint32_t found[3];
      several.findOptionIds(ids, found, 3);
      EXPECT_EQ(several.getPosition(), 0u) << data;
      EXPECT_EQ(several.getOptionNumber(), 1) << data;
      for (int i = 0; i < 3; ++i) {
        OptionsPart<Id> one(b.part());
        const bool hit = one.findOptionId(ids[i]) == 0;
        EXPECT_EQ(found[i], hit ? one.getPosition() : OptionsPartBase::NOT_FOUND)
            << data << " id " << int{ids[i]};
      }
    }
  }
  OptionsPart<Id> none;
  const std::uint8_t id = 1;
  std::uint32_t found = 0;
  none.findOptionIds(&id, &found, 1);
  EXPECT_EQ(found, OptionsPartBase::NOT_FOUND);
}

TEST(OptionsPart, GettersGiveNeutralValuesForValuesCutShort) {
  OptionBuffer b(unhex("0103 0500"), 1);
  OptionsPart<Id> part(b.part());
  EXPECT_EQ(part.getInt(), 0);
  EXPECT_EQ(part.getBigInt(), 0);
  EXPECT_TRUE(part.getBoolean());  // the byte at position + 2 is there
  std::int16_t length = 5;
  EXPECT_EQ(part.getString(length), nullptr);
  EXPECT_EQ(length, 0);
  OptionBuffer s(unhex("011D 0300 6162"), 1);
  OptionsPart<Id> cut(s.part());
  EXPECT_EQ(cut.getString(length), nullptr);
  OptionBuffer e(unhex("011D 0000"), 1);
  OptionsPart<Id> empty(e.part());
  EXPECT_EQ(empty.getString(length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST(OptionsPart, SearchNeverMatchesBeyondTheData) {
  // An empty part has no option 0.
  OptionBuffer b({}, 0, 8);
  OptionsPart<Id> part(b.part());
  EXPECT_EQ(part.findOptionId(0), 100);
  // An invalid option ends the search with 1.
  OptionBuffer bad(unhex("0102 00 031C01"), 2);
  OptionsPart<Id> invalid(bad.part());
  EXPECT_EQ(invalid.findOption(Id::C), 1);
}

TEST(OptionsPart, AddersStopAtTheFirstStepThatDoesNotFit) {
  OptionBuffer b({}, 0, 5);
  OptionsPart<Id> part(b.part());
  EXPECT_EQ(part.addIntOption(Id::A, 7), 2);
  EXPECT_EQ(upperHex(part.getData(), static_cast<std::size_t>(part.getBufferLength())), "0103");
  std::vector<char> longText(32768, 'x');
  OptionBuffer big({}, 0, 40000);
  OptionsPart<Id> large(big.part());
  EXPECT_EQ(large.addStringOption(Id::A, longText.data(), 32768), 1);
  EXPECT_EQ(large.getBufferLength(), 0);
  EXPECT_EQ(large.addStringOption(Id::A, longText.data(), 32767), 0);
  EXPECT_EQ(large.getBufferLength(), 4 + 32767);
}

TEST(MultiLineOptionsPart, WalksLinesAndOptions) {
  // Line 1: A INT 5, B STRING "ab"; line 2: no options; line 3: C BOOLEAN 1.
  OptionBuffer b(unhex("0200 0103 05000000 021D 0200 6162"
                       "0000"
                       "0100 031C 01"),
                 3);
  MultiLineOptionsPart<Id> part(b.part());
  EXPECT_EQ(part.getLineOptionCount(), 2);
  EXPECT_EQ(part.getOptionKey(), Id::A);
  EXPECT_EQ(part.getInt(), 5);
  EXPECT_EQ(part.nextOption(), 0);
  EXPECT_EQ(part.getOptionKey(), Id::B);
  EXPECT_EQ(part.nextOption(), 100);
  EXPECT_EQ(part.nextOption(), 100);
  EXPECT_EQ(part.getOptionNumber(), 3);
  EXPECT_EQ(part.nextLine(), 0);
  EXPECT_EQ(part.getLineNumber(), 2);
  EXPECT_EQ(part.getLineOptionCount(), 0);
  EXPECT_EQ(part.nextOption(), 100);  // a line of 0 options
  EXPECT_EQ(part.nextLine(), 0);
  EXPECT_EQ(part.getOptionKey(), Id::C);
  EXPECT_TRUE(part.getBoolean());
  EXPECT_EQ(part.nextLine(), 100);
  // nextLine steps over the options not yet read.
  MultiLineOptionsPart<Id> again(b.part());
  EXPECT_EQ(again.nextLine(), 0);
  EXPECT_EQ(again.nextLine(), 0);
  EXPECT_EQ(again.getOptionKey(), Id::C);
}

TEST(MultiLineOptionsPart, RefusesWhatLinesDoNotCarry) {
  struct Case {
    const char* name;
    const char* data;
    std::int32_t status;
  };
  const Case cases[] = {
      {"NSTRING", "0200 011E 0100 61 021C01", 1},
      {"type 0", "0200 0100 021C01", 1},
      {"a string past the data", "0200 011D 0500 61", 1},
      {"a BIGINT past the data", "0200 0104 0000", 1},
      {"an option at the end of the line", "0100 011C01", 100},
  };
  for (const Case& c : cases) {
    OptionBuffer b(unhex(c.data), 1);
    MultiLineOptionsPart<Id> part(b.part());
    EXPECT_EQ(part.nextOption(), c.status) << c.name;
  }
  // A line count cut short: the next line is refused and the walk ends.
  OptionBuffer b(unhex("0100 011C01 01"), 2);
  MultiLineOptionsPart<Id> part(b.part());
  EXPECT_EQ(part.nextLine(), 1);
  EXPECT_EQ(part.getLineNumber(), 2);
  EXPECT_EQ(part.getLineOptionCount(), 0);
  EXPECT_EQ(part.nextLine(), 100);
  // One readable byte: the first line holds no options.
  OptionBuffer one(unhex("01"), 1);
  EXPECT_EQ(MultiLineOptionsPart<Id>(one.part()).getLineOptionCount(), 0);
  EXPECT_EQ(MultiLineOptionsPart<Id>().nextOption(), 1);
}

}  // namespace
}  // namespace Communication::Protocol
