// The printers of identifiers, time stamps and descriptors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/impl/trace/descriptor_printers.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/testing/encoded_texts.h"
#include "zqt/base/ostream.h"

namespace ORVEX {
namespace {

using testing::CapturedStream;

// How the stream prints a pointer.
std::string printedPointer(const void* p) {
  CapturedStream out;
  out.out() << p;
  return out.text();
}

TEST(IdentifierPrinters, ResultSetAndStatementIds) {
  TraceIdentifier id{{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB}, 42};
  CapturedStream out;
  printResultSetID(out.out(), id);
  out.out() << "|";
  printStatementID(out.out(), id);
  std::uint64_t value = 0;
  std::memcpy(&value, id.id, 8);
  EXPECT_EQ(out.text(), "RESULT[01000000000000AB:42]|STATEMENT[01000000000000AB(" +
                            std::to_string(value) + "):42] ");
  EXPECT_EQ(value, 0xAB00000000000001u);  // the machine's (little-endian) order
}

TEST(TimePrinters, TimestampPatternAndValidity) {
  CapturedStream out;
  printTimestamp(out.out(), {1, 2020, 6, 5, 12, 16, 18, 34, 123});
  out.out() << "|";
  printTimestamp(out.out(), {1, 7, 1, 0, 2, 3, 4, 5, 6});
  out.out() << "|";
  printTimestamp(out.out(), {0, 2020, 6, 5, 12, 16, 18, 34, 123});
  EXPECT_EQ(out.text(), "2020-06-12 16:18:34.123000|0007-01-02 03:04:05.006000|");
  CapturedStream now;
  printCurrentTime(now.out());
  const std::string pattern = "0000-00-00 00:00:00.000000";
  const std::string text = now.text();
  ASSERT_EQ(text.size(), pattern.size()) << text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '0') {
      EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
    } else {
      EXPECT_EQ(text[i], pattern[i]) << text;
    }
  }
  EXPECT_EQ(text.substr(23), "000");
}

TEST(DescriptorPrinters, NumericStruct) {
  OdbcNumeric value{38, -2, 1, {0x39, 0x30}};
  CapturedStream out;
  printNumericStruct(out.out(), value);
  EXPECT_EQ(out.text(),
            "SQL_NUMERIC_STRUCT(precision=38(ignored for input), scale=-2, sign=1, "
            "val=39300000000000000000000000000000)");
}

TEST(DescriptorPrinters, ItabDescriptorPutsTheStreamBackToDecimal) {
  CapturedStream out;
  printItabDescriptor(out.out(), {24, 8, 0xFF00, 0x10, 0xabcdef0123456789u, 300});
  out.out() << 17;
  EXPECT_EQ(out.text(),
            "ITAB(lsize=24, bsize=8, initial_bref=0xff00, initial_sref=0x10, "
            "initial_xsref=0xabcdef0123456789, fcnt=300)17");
}

TEST(DescriptorPrinters, ShmDescriptorAndBriscItab) {
  int anchor = 0;
  const void* p = &anchor;
  CapturedStream out;
  printShmDescriptor(out.out(), {1, -2, 7, p, 4096, 65536, -1});
  EXPECT_EQ(out.text(), "KTX VERSION: 1.-2\nSHM_DESC(shmId=7, shmPtr=[" + printedPointer(p) +
                            "], shmOffset=4096, shmSize=65536, shmInstanceId=-1)\n");
  CapturedStream hex;
  hex.out() << zqtc::hex;
  printShmDescriptor(hex.out(), {1, -2, 7, nullptr, 16, 32, 0});
  EXPECT_EQ(hex.text().substr(0, 19), "KTX VERSION: 1.fffe");  // unsigned under hex

  CapturedStream itab;
  printBriscItab(itab.out(), {0, 1, p, nullptr, p, p, true});
  const std::string pt = printedPointer(p);
  EXPECT_EQ(itab.text(), "BRISC ITAB:\n  MAJOR: 0\n  MINOR: 1\n  DESCRIPTOR: [" + pt +
                             "]\n  MEMORY: [" + printedPointer(nullptr) + "]\n  USERDATA: [" + pt +
                             "]\n  TABLECOMPLETE: true\n  CALLBACK: [" + pt + "]\n");
}

}  // namespace
}  // namespace ORVEX
