// The date and time text parsers against testing/datetime_text_rows.inc.
#include "interfaces/orvex/impl/datetime/datetime_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ORVEX::DateTime {
namespace {

struct TextRow {
  const char* group;
  const char* id;
  const char* kind;
  const char* text;
  bool ok, empty;
  int year, month, day, hour, minute, second;
  std::uint32_t fraction;
};
const TextRow TEXT_ROWS[] = {
#include "interfaces/orvex/impl/datetime/testing/datetime_text_rows.inc"
};

TEST(DateTimeText, ReferenceRows) {
  for (const TextRow& r : TEXT_ROWS) {
    // The text in a buffer of its own size, so that a read past it shows.
    const std::vector<std::uint8_t> text(r.text, r.text + std::strlen(r.text));
    const std::uint8_t* p = text.empty() ? nullptr : text.data();
    bool empty = false;
    SCOPED_TRACE(::testing::Message() << r.id << " [" << r.text << "]");
    switch (r.kind[0]) {
      case 'T': {
        OdbcTime v{9, 9, 9};
        ASSERT_EQ(parseTimeText(p, text.size(), v, empty), r.ok);
        if (!r.ok) break;
        EXPECT_EQ(empty, r.empty);
        EXPECT_EQ(v.hour, r.hour);
        EXPECT_EQ(v.minute, r.minute);
        EXPECT_EQ(v.second, r.second);
        break;
      }
      case 'D': {
        OdbcDate v{9, 9, 9};
        ASSERT_EQ(parseDateText(p, text.size(), v, empty), r.ok);
        if (!r.ok) break;
        EXPECT_EQ(empty, r.empty);
        EXPECT_EQ(v.year, r.year);
        EXPECT_EQ(v.month, r.month);
        EXPECT_EQ(v.day, r.day);
        break;
      }
      default: {
        OdbcTimestamp v{9, 9, 9, 9, 9, 9, 9};
        ASSERT_EQ(parseTimestampText(p, text.size(), v, empty), r.ok);
        if (!r.ok) break;
        EXPECT_EQ(empty, r.empty);
        const OdbcTimestamp want{static_cast<std::int16_t>(r.year),
                                 static_cast<std::uint16_t>(r.month),
                                 static_cast<std::uint16_t>(r.day),
                                 static_cast<std::uint16_t>(r.hour),
                                 static_cast<std::uint16_t>(r.minute),
                                 static_cast<std::uint16_t>(r.second),
                                 r.fraction};
        EXPECT_EQ(std::memcmp(&v, &want, sizeof v), 0);
      }
    }
  }
}

// Only the given bytes are read: a valid literal cut short is judged as
// the shorter text.
TEST(DateTimeText, ReadsOnlyTheGivenLength) {
  const char text[] = "2024-02-09 12:30:00";
  OdbcTimestamp v{};
  bool empty = false;
  ASSERT_TRUE(parseTimestampText(reinterpret_cast<const std::uint8_t*>(text), 10, v, empty));
  EXPECT_EQ(v.hour, 0);
  EXPECT_EQ(v.day, 9);
  ASSERT_FALSE(parseTimestampText(reinterpret_cast<const std::uint8_t*>(text), 14, v, empty));
}

}  // namespace
}  // namespace ORVEX::DateTime
