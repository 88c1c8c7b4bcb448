#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "basisclient/testing/turkish_locale.h"
#include "interfaces/orvex/impl/trace/trace_flags.h"
#include "interfaces/orvex/impl/trace/trace_options.h"

namespace ORVEX {
namespace {

std::string flagsOf(const ParsedTraceOptions& options, bool withValues = true) {
  char buffer[4096];
  const std::size_t length = options.toTraceFlags(withValues, buffer, sizeof buffer);
  EXPECT_EQ(length, std::strlen(buffer));
  return buffer;
}

ParsedTraceOptions parsed(const char* text) {
  ParsedTraceOptions options;
  parseTraceOptions(options, text);
  return options;
}

// The long form as the settings give it back: the fields that the long
// form sets, read from the settings that a flags text produced.
ParsedTraceOptions optionsFromSettings(const TraceSettings& s, const TraceFlagsOutcome& outcome) {
  ParsedTraceOptions options;
  options.api = static_cast<std::int32_t>(traceLevelOf(s.levelWord, TRACE_SHIFT_API));
  options.debug = static_cast<std::int32_t>(traceLevelOf(s.levelWord, TRACE_SHIFT_DEBUG));
  options.sql = static_cast<std::int32_t>(traceLevelOf(s.levelWord, TRACE_SHIFT_SQL));
  options.distribution =
      static_cast<std::int32_t>(traceLevelOf(s.levelWord, TRACE_SHIFT_DISTRIBUTION));
  options.cse = traceLevelOf(s.levelWord, TRACE_SHIFT_CSE) != 0;
  options.packet = traceLevelOf(s.levelWord, TRACE_SHIFT_PACKET) != 0 ? 1 : 0;
  options.packetLimit = s.packetLimit;
  options.fileSize =
      outcome.fileSizeLimit == 0 ? -1 : static_cast<std::int64_t>(outcome.fileSizeLimit);
  options.flush = s.flush;
  options.stopOnError = s.stopOnError;
  options.stopCode = s.stopCode;
  options.stopCount = s.stopCount;
  options.errorMode = s.errorMode;
  options.errorCodeCount = s.errorCodeCount;
  std::copy(s.errorCodes, s.errorCodes + s.errorCodeCount, options.errorCodes);
  options.errorBufferSize = static_cast<std::int64_t>(s.errorBufferSize);
  options.maxOccurrences = s.maxOccurrences;
  return options;
}

struct OptionsCase {
  const char* text;
  std::int32_t api, debug, sql, distribution, packet;
  std::int64_t packetLimit, fileSize;
  bool cse, flush;
  const char* flags;         // with values
  const char* flagsWithout;  // without values
};

// From the examples of the trace settings, and the edges around them.
const OptionsCase kOptionsCases[] = {
    {"sql=warning,SIZE=100,flush", 0, 0, 3, 3, 0, -1, 8192, false, true, "D3:a3:F:s8192",
     "D:a:s8192"},
    {"API=7", 15, 0, 0, 0, 0, -1, -1, false, false, "A15", "A"},
    {"PACKET=64k", 0, 0, 0, 0, 1, 65536, -1, false, false, "p65536", "p65536"},
    {"PACKET=12x", 0, 0, 0, 0, 0, -1, -1, false, false, "", ""},
    {"PACKET", 0, 0, 0, 0, 1, -1, -1, false, false, "p", "p"},
    {"PACKET=UNLIMITED", 0, 0, 0, 0, 1, -1, -1, false, false, "p", "p"},
    {"PACKET=64k,PACKET=off", 0, 0, 0, 0, 0, -1, -1, false, false, "", ""},
    {"PACKET=64k,PACKET", 0, 0, 0, 0, 1, 65536, -1, false, false, "p65536", "p65536"},
    {"DEBUG,OFF", 0, 0, 0, 0, 0, -1, -1, false, false, "", ""},
    {"OFF,DEBUG", 0, 15, 0, 0, 0, -1, -1, false, false, "d15", "d"},
    {"SQL", 0, 0, 15, 15, 0, -1, -1, false, false, "D15:a15", "D:a"},
    {"sql=info,distribution=debug", 0, 0, 4, 15, 0, -1, -1, false, false, "a4:D15", "a:D"},
    {"distribution=error", 0, 0, 0, 2, 0, -1, -1, false, false, "D2", "D"},
    {"CSE=no,API=none", 0, 0, 0, 0, 0, -1, -1, true, false, "C", "C"},
    {"Debug=Error, SQL", 0, 2, 0, 0, 0, -1, -1, false, false, "d2", "d"},
    {"debug=", 0, 15, 0, 0, 0, -1, -1, false, false, "d15", "d"},
    {"SIZE=1M", 0, 0, 0, 0, 0, -1, 1048576, false, false, "s1048576", "s1048576"},
    {"SIZE=10 kb ", 0, 0, 0, 0, 0, -1, 10240, false, false, "s10240", "s10240"},
    {"SIZE=1M,SIZE=", 0, 0, 0, 0, 0, -1, 1048576, false, false, "s1048576", "s1048576"},
    {"SIZE=1M,SIZE", 0, 0, 0, 0, 0, -1, 1048576, false, false, "s1048576", "s1048576"},
    {"SIZE=1M,SIZE=UNLIMITED", 0, 0, 0, 0, 0, -1, -1, false, false, "", ""},
    {"SIZE=1M,SIZE=lots", 0, 0, 0, 0, 0, -1, -1, false, false, "", ""},
    {"FLUSH", 0, 0, 0, 0, 0, -1, -1, false, true, "F", ""},
    {"none,api=fatal,unknown=1,,", 1, 0, 0, 0, 0, -1, -1, false, false, "A1", "A"},
    {"", 0, 0, 0, 0, 0, -1, -1, false, false, "", ""},
};

TEST(TraceOptionsTest, TableOfTextsGivesFieldsAndFlags) {
  for (const OptionsCase& c : kOptionsCases) {
    SCOPED_TRACE(c.text);
    const ParsedTraceOptions o = parsed(c.text);
    EXPECT_EQ(o.api, c.api);
    EXPECT_EQ(o.debug, c.debug);
    EXPECT_EQ(o.sql, c.sql);
    EXPECT_EQ(o.distribution, c.distribution);
    EXPECT_EQ(o.packet, c.packet);
    EXPECT_EQ(o.packetLimit, c.packetLimit);
    EXPECT_EQ(o.fileSize, c.fileSize);
    EXPECT_EQ(o.cse, c.cse);
    EXPECT_EQ(o.flush, c.flush);
    // What the long form never sets.
    EXPECT_FALSE(o.callTrace);
    EXPECT_EQ(o.application, 0);
    EXPECT_FALSE(o.stopOnError);
    EXPECT_FALSE(o.errorMode);
    EXPECT_EQ(o.maxOccurrences, -1);
    EXPECT_EQ(o.errorBufferSize, 102400);
    EXPECT_EQ(flagsOf(o), c.flags);
    EXPECT_EQ(flagsOf(o, false), c.flagsWithout);
  }
}

// Options text -> flags text -> settings -> the same flags text. ("A"
// carries no level: any API level other than 15 comes back as 15.)
TEST(TraceOptionsTest, FlagsRoundTripThroughTheSettings) {
  for (const OptionsCase& c : kOptionsCases) {
    SCOPED_TRACE(c.text);
    if (c.api != 0 && c.api != 15) continue;
    const std::string flags = flagsOf(parsed(c.text));
    TraceSettings settings;
    const TraceFlagsOutcome outcome = parseTraceFlags(flags.c_str(), settings);
    EXPECT_EQ(flagsOf(optionsFromSettings(settings, outcome)), flags);
  }
}

// Flags texts of the examples -> settings -> flags text: each gives its
// canonical text (the same where it is one already), which gives itself.
TEST(TraceOptionsTest, FlagsTextsOfTheExamplesComeBackCanonical) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"D3:a3:F:s8192", "D3:a3:F:s8192"},
      {"A15", "A15"},
      {"A7", "A15"},  // any value after "A" gives 15
      {"p65536", "p65536"},
      {"p", "p"},
      {"a15:D4", "a15:D4"},
      {"D4:a15", "D15:a15"},  // "a" overrode the DISTRIBUTION level
      {"E10,20/4096/3", "E10,20/4096/3"},
      {"E10", "E10/102400/-1"},
      {"E10:a", "D15:a15:E10/102400/-1"},
      {"e100/3", "e100/3"},
      {"e100", "e100/1"},  // the count 1 that a missing one means
      {"e0", ""},
      {"s100", "s8192"},
      {"D4:F:p512:s65536:e-10760/2:E-10760,10/8192/1",
       "D4:F:p512:s65536:e-10760/2:E-10760,10/8192/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (const char* text : {c.text, c.canonical}) {
      TraceSettings settings;
      const TraceFlagsOutcome outcome = parseTraceFlags(text, settings);
      EXPECT_EQ(flagsOf(optionsFromSettings(settings, outcome)), c.canonical);
    }
  }
}

TEST(TraceOptionsTest, TextsOfOtherRecordFieldsAreRenderedInTheirPlaces) {
  ParsedTraceOptions o;
  o.callTrace = true;
  o.api = 1;
  o.debug = 2;
  o.cse = true;
  o.distribution = 4;
  o.sql = 4;
  o.z = true;
  o.flush = true;
  o.application = 9;
  o.packet = 1;
  o.packetLimit = 0;
  o.fileSize = 9000;
  o.stopOnError = true;
  o.stopCode = 100;
  o.stopCount = 3;
  o.errorMode = true;
  o.errorCodes[0] = 10;
  o.errorCodes[1] = -20;
  o.errorCodeCount = 2;
  o.errorBufferSize = 4096;
  o.maxOccurrences = 3;
  EXPECT_EQ(flagsOf(o), "c:A1:d2:C:D4:a4:z:F:G9:p:s9000:e100/3:E10,-20/4096/3");
  EXPECT_EQ(flagsOf(o, false), "c:A:d:C:D:a:z:G9:p:s9000:e100/3:E10,-20/4096/3");
  o.stopCount = 0;
  o.errorMode = false;
  EXPECT_EQ(flagsOf(o, false), "c:A:d:C:D:a:z:G9:p:s9000:e100");

  // A buffer too small cuts the text and keeps it terminated.
  char small[6];
  EXPECT_EQ(o.toTraceFlags(true, small, sizeof small), 5u);
  EXPECT_STREQ(small, "c:A1:");
}

TEST(TraceOptionsTest, LongTextsAreReadUpTo4095Characters) {
  std::string text(4090, 'x');
  text += ",API";  // ends at character 4094
  EXPECT_EQ(parsed(text.c_str()).api, 15);
  text = std::string(4093, 'x') + ",API";  // "API" would end past 4095
  EXPECT_EQ(parsed(text.c_str()).api, 0);
}

TEST(TraceOptionsTest, LevelNames) {
  const struct {
    const char* text;
    std::int32_t level;
  } cases[] = {{"none", 0},      {"Fatal", 1},      {"ERROR", 2}, {"warning", 3},
               {"INFO", 4},      {"debug", 15},     {"7", 15},    {"", 15},
               {"WARNING ", 15}, {"DEBUGGING", 15}, {"NON", 15}};
  for (const auto& c : cases) EXPECT_EQ(parseTraceLevel(c.text), c.level) << c.text;
  EXPECT_EQ(parseTraceLevel(nullptr), 15);
  EXPECT_EQ(parseTraceLevel("infox", 4), 4);  // only the length given is read
}

using TurkishLocale = Basis::testing::TurkishLocaleTest;

// Keys and level names with 'i' and 'I' are read by ASCII case whatever
// the locale; the Turkish letters 0xDD and 0xFD match neither.
TEST_F(TurkishLocale, KeysAndLevelNamesFoldASCIIOnly) {
  const ParsedTraceOptions o = parsed("sql=\xFDnfo,distribution=info,Api=Fatal,debug=\xDDNFO");
  EXPECT_EQ(o.distribution, 4);
  EXPECT_EQ(o.api, 1);
  EXPECT_EQ(o.debug, 15);
  EXPECT_EQ(o.sql, 15);
  EXPECT_EQ(parsed("D\xDDSTRIBUTION=INFO").distribution, 0);
  EXPECT_EQ(parseTraceLevel("INFO"), 4);
  EXPECT_EQ(parseTraceLevel("\xDDNFO"), 15);
}

TEST(TraceOptionsTest, Sizes) {
  const struct {
    const char* text;
    std::int64_t size;
  } cases[] = {{"100", 100},       {"64k", 65536},
               {"64 KB ", 65536},  {"1m", 1048576},
               {"1Mb", 1048576},   {"2G", 2147483648},
               {"1kB", 1024},      {"5 b", 5},
               {"0", 0},           {"2147483647", 2147483647},
               {"2147483648", -1}, {"12x", -1},
               {"", -1},           {" 5", -1},
               {"-5", -1},         {"1bk", -1},
               {"1 k b", -1},      {"1KK", -1},
               {"k", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(parseTraceSize(c.text, std::strlen(c.text)), c.size) << c.text;
  }
  // Only the given length counts: the rest is not read.
  EXPECT_EQ(parseTraceSize("12x", 2), 12);
}

struct FlagsCase {
  const char* text;
  TraceLevelWord levelWord;
  std::int32_t packetLimit;
  bool flush;
  std::uint64_t fileSizeLimit;
};

constexpr TraceLevelWord level(std::uint32_t shift, std::uint32_t value) {
  return traceLevelBits(shift, value);
}

TEST(TraceFlagsTest, TableOfTextsGivesLevelsAndLimits) {
  const FlagsCase cases[] = {
      {"D3:a3:F:s8192", level(TRACE_SHIFT_SQL, 3) | level(TRACE_SHIFT_DISTRIBUTION, 3), -1, true,
       8192},
      {"A15", level(TRACE_SHIFT_API, 15), -1, false, 0},
      {"Axyz", level(TRACE_SHIFT_API, 15), -1, false, 0},
      {"d3:p",
       level(TRACE_SHIFT_METHOD, 15) | level(TRACE_SHIFT_DEBUG, 3) |
           level(TRACE_SHIFT_APPLICATION, 15) | level(TRACE_SHIFT_PACKET, 15),
       -1, false, 0},
      {"a", level(TRACE_SHIFT_SQL, 15) | level(TRACE_SHIFT_DISTRIBUTION, 15), -1, false, 0},
      {"a15:D4", level(TRACE_SHIFT_SQL, 15) | level(TRACE_SHIFT_DISTRIBUTION, 4), -1, false, 0},
      {"D4:a15", level(TRACE_SHIFT_SQL, 15) | level(TRACE_SHIFT_DISTRIBUTION, 15), -1, false, 0},
      {"s100", 0, -1, false, 8192},
      {"s100000", 0, -1, false, 100000},
      {"s", 0, -1, false, 0},
      {"p4096", level(TRACE_SHIFT_PACKET, 15), 4096, false, 0},
      {"c2", level(TRACE_SHIFT_APPLICATION, 15) | level(TRACE_SHIFT_DEBUG, 2), -1, false, 0},
      {"c2:C",
       level(TRACE_SHIFT_APPLICATION, 15) | level(TRACE_SHIFT_DEBUG, 15) |
           level(TRACE_SHIFT_CSE, 15),
       -1, false, 0},
      {"C", level(TRACE_SHIFT_CSE, 15), -1, false, 0},
      {"D17", level(TRACE_SHIFT_DISTRIBUTION, 1), -1, false, 0},
      {"Dx", 0, -1, false, 0},
      {"D-1", level(TRACE_SHIFT_DISTRIBUTION, 15), -1, false, 0},
      {"G5:z:x:", 0, -1, false, 0},
      {"\"a:b\":D4", level(TRACE_SHIFT_DISTRIBUTION, 4), -1, false, 0},
      {"D4:\"a:D5", level(TRACE_SHIFT_DISTRIBUTION, 4), -1, false, 0},
      {"f:F", 0, -1, true, 0},
      {"", 0, -1, false, 0},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.text);
    TraceSettings s;
    const TraceFlagsOutcome outcome = parseTraceFlags(c.text, s);
    EXPECT_EQ(s.levelWord, c.levelWord);
    EXPECT_EQ(s.packetLimit, c.packetLimit);
    EXPECT_EQ(s.flush, c.flush);
    EXPECT_EQ(outcome.fileSizeLimit, c.fileSizeLimit);
    EXPECT_FALSE(s.errorMode);
    EXPECT_FALSE(s.stopOnError);
  }
}

TEST(TraceFlagsTest, ErrorCodesBufferSizeAndMaximum) {
  const struct {
    const char* text;
    std::vector<std::int32_t> codes;
    std::uint64_t bufferSize;
    std::int32_t maxOccurrences;
  } cases[] = {
      {"E10,20/4096/3", {10, 20}, 4096, 3},
      {"E100,200/0", {100, 200}, 102400, -1},
      {"E10", {10}, 102400, -1},
      {"E10:x/5/6", {10}, 102400, -1},  // a "/" of a later item does not count
      {"E0,5,,0,-10760", {5, -10760}, 102400, -1},
      {"E5//2", {5}, 102400, 2},
      {"E5/-1/0", {5}, 102400, -1},
      {"E1:E2,3/512", {2, 3}, 512, -1},  // a later item replaces the codes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TraceSettings s;
    parseTraceFlags(c.text, s);
    EXPECT_TRUE(s.errorMode);
    ASSERT_EQ(s.errorCodeCount, static_cast<std::int32_t>(c.codes.size()));
    for (std::size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(s.errorCodes[i], c.codes[i]);
    EXPECT_EQ(s.errorBufferSize, c.bufferSize);
    EXPECT_EQ(s.maxOccurrences, c.maxOccurrences);
  }
}

TEST(TraceFlagsTest, AtMostAThousandCodesAreKept) {
  std::string text = "E";
  for (int code = 1; code <= 1200; ++code) text += std::to_string(code) + ",";
  TraceSettings s;
  parseTraceFlags(text.c_str(), s);
  ASSERT_EQ(s.errorCodeCount, 1000);
  EXPECT_EQ(s.errorCodes[999], 1000);
}

TEST(TraceFlagsTest, StopOnError) {
  const struct {
    const char* text;
    bool on;
    std::int32_t code, count;
  } cases[] = {{"e100/0", true, 100, 0},  {"e100", true, 100, 1},  {"e100/3", true, 100, 3},
               {"e100/-4", true, 100, 1}, {"e100/", true, 100, 1}, {"e0", false, 0, 0},
               {"e0/5", false, 0, 0},     {"e", false, 0, 0},      {"e-10760/2", true, -10760, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TraceSettings s;
    const TraceFlagsOutcome outcome = parseTraceFlags(c.text, s);
    EXPECT_TRUE(outcome.stopCounterReset);
    EXPECT_EQ(s.stopOnError, c.on);
    EXPECT_EQ(s.stopCode, c.code);
    EXPECT_EQ(s.stopCount, c.count);
  }
}

TEST(TraceFlagsTest, EachTextStartsFromEverythingOffButThePacketLimit) {
  TraceSettings s;
  parseTraceFlags("d:F:E5/100/2:e7/2:p99", s);
  ASSERT_TRUE(s.flush && s.errorMode && s.stopOnError);
  const TraceFlagsOutcome outcome = parseTraceFlags(nullptr, s);
  EXPECT_NE(outcome.previousLevelWord, 0u);
  EXPECT_EQ(s.levelWord, 0u);
  EXPECT_FALSE(s.flush || s.errorMode || s.stopOnError);
  EXPECT_EQ(s.errorCodeCount, 0);
  EXPECT_EQ(s.packetLimit, 99);
  EXPECT_FALSE(outcome.packetLimitGiven);
}

TEST(TraceFlagsTest, TextsAreReadUpTo4095Characters) {
  std::string text(4092, 'x');
  text += ":A";  // the letter is character 4094
  TraceSettings s;
  parseTraceFlags(text.c_str(), s);
  EXPECT_EQ(traceLevelOf(s.levelWord, TRACE_SHIFT_API), 15u);
  text = std::string(4094, 'x') + ":A";  // the letter would be character 4096
  parseTraceFlags(text.c_str(), s);
  EXPECT_EQ(s.levelWord, 0u);
}

TEST(TraceLevelWordTest, NamesOfCategoriesAndLevels) {
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_METHOD), "Debug Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_DEBUG), "Debug Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_APPLICATION), "Debug Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_PACKET), "Packet Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_SQL), "SQL Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_API), "API Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_DISTRIBUTION), "Distribution Trace");
  EXPECT_STREQ(traceCategoryName(TRACE_SHIFT_CSE), "CSE Trace");
  EXPECT_EQ(traceCategoryName(3), nullptr);
  const char* names[16] = {"NONE", "FATAL", "ERROR", "WARNING", "INFO", "NONE", "NONE", "NONE",
                           "NONE", "NONE",  "NONE",  "NONE",    "NONE", "NONE", "NONE", "DEBUG"};
  for (std::uint32_t l = 0; l < 16; ++l) EXPECT_STREQ(traceLevelName(l), names[l]) << l;
  EXPECT_EQ(withTraceLevel(0xFFFFFFFFu, TRACE_SHIFT_SQL, 3), 0xFFFF3FFFu);
  EXPECT_EQ(traceLevelOf(0x12345678u, TRACE_SHIFT_CSE), 1u);
}

}  // namespace
}  // namespace ORVEX
