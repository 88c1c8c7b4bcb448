#include "interfaces/orvex/impl/trace/byte_printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"

namespace ORVEX {
namespace {

using testing::CapturedStream;

std::string hexOf(const void* data, std::uint64_t length) {
  CapturedStream out;
  printHex(out.out(), data, length);
  return out.text();
}

std::string dumpOf(const void* data, std::uint64_t length, std::uint32_t indent) {
  CapturedStream out;
  printHexDump(out.out(), data, length, indent);
  return out.text();
}

// The dump line as the layout prescribes it, position by position: the
// offset by snprintf's "%7X", "|" at 7, three positions per byte from 8,
// "|" at 55 (over the last byte's blank), the characters from 56, "|" at
// 72, blanks to 79.
std::string referenceLine(const std::vector<std::uint8_t>& bytes, std::size_t start,
                          std::uint32_t indent) {
  std::string field(80, ' ');
  char text[16];
  std::snprintf(text, sizeof text, "%7X", static_cast<unsigned>(start));
  field.replace(0, 7, text);
  field[7] = '|';
  for (std::size_t i = 0; i < 16 && start + i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[start + i];
    std::snprintf(text, sizeof text, "%02X", b);
    field.replace(8 + 3 * i, 2, text);
    field[56 + i] = b >= 0x20 && b <= 0x7F ? static_cast<char>(b) : '.';
  }
  field[55] = '|';
  field[72] = '|';
  return std::string(indent, ' ') + field + "\n";
}

TEST(PrintHex, UpperCaseDigitsWithoutSeparators) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x7E};
  EXPECT_EQ(hexOf(bytes, sizeof bytes), "000FA5FF7E");
  EXPECT_EQ(hexOf(bytes, 0), "");
  EXPECT_EQ(hexOf(nullptr, 4), "");
  std::vector<std::uint8_t> many(300);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i);
  const std::string text = hexOf(many.data(), many.size());
  ASSERT_EQ(text.size(), 600u);
  EXPECT_EQ(text.substr(0, 6), "000102");
  EXPECT_EQ(text.substr(596), "2A2B");
}

TEST(PrintHexDump, SeventeenBytesGiveTwoLines) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 17; ++i) bytes.push_back(static_cast<std::uint8_t>(0x1E + i));
  const std::string dump = dumpOf(bytes.data(), bytes.size(), 0);
  EXPECT_EQ(dump,
            "      0|1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D|.. !\"#$%&'()*+,-|       \n"
            "     10|2E                                             |.               |       \n");
}

TEST(PrintHexDump, MatchesTheLayoutForEveryByteAndIndent) {
  std::vector<std::uint8_t> bytes(256 + 5);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  for (const std::uint32_t indent : {0u, 4u}) {
    std::string expected;
    for (std::size_t start = 0; start < bytes.size(); start += 16) {
      expected += referenceLine(bytes, start, indent);
    }
    EXPECT_EQ(dumpOf(bytes.data(), bytes.size(), indent), expected);
  }
  EXPECT_EQ(dumpOf(bytes.data(), 0, 2), "");
}

// Pieces of any sizes, empty ones included, dump as the whole run does.
TEST(HexDumpWriter, PiecesDumpAsOneRun) {
  std::vector<std::uint8_t> bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  const std::string whole = dumpOf(bytes.data(), bytes.size(), 3);
  const std::vector<std::vector<std::size_t>> cuts = {
      {100}, {1, 99}, {15, 1, 84}, {0, 16, 0, 16, 68}, {7, 7, 7, 7, 7, 7, 7, 51}, {99, 1}};
  for (const std::vector<std::size_t>& pieces : cuts) {
    CapturedStream out;
    {
      HexDumpWriter dump(out.out(), 3);
      std::size_t at = 0;
      for (std::size_t n : pieces) {
        dump.write(bytes.data() + at, n);
        at += n;
      }
    }  // the last line on destruction
    EXPECT_EQ(out.text(), whole) << pieces.size() << " pieces";
  }
  CapturedStream out;
  HexDumpWriter dump(out.out(), 0);
  dump.write("abc", 3);
  EXPECT_EQ(out.text(), "");  // a line waits for its 16 bytes
  dump.finish();
  dump.finish();  // once only
  EXPECT_EQ(out.text(), dumpOf("abc", 3, 0));
}

}  // namespace
}  // namespace ORVEX
