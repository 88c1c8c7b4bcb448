#include "interfaces/orvex/impl/partitioning/key_writers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/partitioning/key_hash.h"

namespace ORVEX {
namespace {

std::string writtenText(const zqtc::string& s) { return std::string(s.data(), s.size()); }

std::vector<std::string> g_lines;
void collect(const char* line) { g_lines.emplace_back(line); }

struct MessageCapture {
  MessageCapture() {
    g_lines.clear();
    setDecimalKeyMessageSink(&collect);
  }
  ~MessageCapture() { setDecimalKeyMessageSink(nullptr); }
};

std::vector<std::uint8_t> ucs2(const std::string& ascii, bool littleEndian) {
  std::vector<std::uint8_t> out;
  for (const char c : ascii) {
    out.push_back(littleEndian ? static_cast<std::uint8_t>(c) : 0);
    out.push_back(littleEndian ? 0 : static_cast<std::uint8_t>(c));
  }
  return out;
}

TEST(PartitionKeyWriters, DateKeysByGranularityAndMode) {
  OdbcTimestamp ts{};
  ts.year = 2020;
  ts.month = 5;
  ts.day = 7;
  struct Case {
    std::int16_t year;
    std::int32_t granularity;
    const char* hashText;
    const char* rangeText;
  };
  const Case cases[] = {
      {2020, 0, "2020-05-07", "20200507"}, {2020, 1, "2020", "2020"},
      {2020, 2, "2020-05", "202005"},      {7, 0, "0007-05-07", "00070507"},
      {-1, 1, "00-1", "00-1"},
  };
  for (const Case& c : cases) {
    ts.year = c.year;
    std::uint32_t hash = 0;
    zqtc::string key("kept");
    ASSERT_TRUE(writeDateKey(hash, ts, c.granularity, key, true));
    EXPECT_EQ(hash, hashPartitionKey(c.hashText, std::strlen(c.hashText))) << c.hashText;
    EXPECT_EQ(writtenText(key), "kept");
    ASSERT_TRUE(writeDateKey(hash, ts, c.granularity, key, false));
    EXPECT_EQ(writtenText(key), c.rangeText);
  }
  std::uint32_t hash = 7;
  zqtc::string key;
  EXPECT_FALSE(writeDateKey(hash, ts, 3, key, true));
  EXPECT_EQ(hash, 7u);
  // Fields beyond their widths: the text is cut after 11 characters.
  ts.year = 2020;
  ts.month = 100;
  ts.day = 300;
  ASSERT_TRUE(writeDateKey(hash, ts, 0, key, false));
  EXPECT_EQ(writtenText(key), "2020100300");
  ts.year = -32768;
  ASSERT_TRUE(writeDateKey(hash, ts, 0, key, false));
  EXPECT_EQ(writtenText(key), "-3276810030");
}

TEST(PartitionKeyWriters, OnlyTheBigEndianDecimalLiteralWritesItsTwoLines) {
  MessageCapture capture;
  struct Case {
    const char* value;
    bool ok;
    const char* line;  // of the big-endian form; null: none
  };
  const Case cases[] = {{"12.345", false, "e-s"},       {"12.5 x", false, "byteslength"},
                        {"12.5x", false, nullptr},      {"12.5\t", true, nullptr},
                        {"1 2", false, nullptr},        {"12", true, nullptr}};
  for (const Case& c : cases) {
    for (const bool little : {true, false}) {
      g_lines.clear();
      const std::vector<std::uint8_t> value = ucs2(c.value, little);
      std::int64_t length = static_cast<std::int64_t>(value.size());
      const KeyBinding binding{little ? 21 : 20, value.data(), &length, length, length, false,
                               false};
      std::uint32_t hash = 0;
      zqtc::string key;
      EXPECT_EQ(writeDecimalTextKey(hash, binding, 0, 0, 2,
                                    little ? LiteralCodeUnit::UCS2LE : LiteralCodeUnit::UCS2BE,
                                    key, true),
                c.ok)
          << c.value;
      if (little || c.line == nullptr) {
        EXPECT_TRUE(g_lines.empty()) << c.value;
      } else {
        EXPECT_EQ(g_lines, std::vector<std::string>{c.line}) << c.value;
      }
    }
  }
}

}  // namespace
}  // namespace ORVEX
