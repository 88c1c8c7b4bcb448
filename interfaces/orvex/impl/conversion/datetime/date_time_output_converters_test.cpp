// The date and time output converters: the DAYDATE family and the
// field-wise DATE, TIME and TIMESTAMP columns, through the dispatcher, with
// guard bytes around every host buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/conversion/testing/conversion_outcome.h"
#include "interfaces/orvex/impl/conversion/testing/guarded_host_buffer.h"
#include "interfaces/orvex/sql_type.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::convert;
using testing::ConversionOutcome;
using testing::GuardedHostBuffer;
using testing_support::unhex;

std::vector<std::uint8_t> wire(std::int64_t v, std::size_t width) {
  std::vector<std::uint8_t> out(width);
  for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

std::size_t widthOf(std::int32_t typeCode) {
  return typeCode == ORVEX_SQLTYPE_DAYDATE || typeCode == ORVEX_SQLTYPE_SECONDTIME ? 4 : 8;
}

struct Options {
  bool terminate = true;
  bool compact = false;
  bool iso = false;
  bool emptyIsNull = true;
};

ConversionOptions optionsOf(const Options& o) {
  ConversionOptions options;
  options.terminate = o.terminate;
  options.compactTimeFormat = o.compact;
  options.isoTimestamp = o.iso;
  options.emptyDateIsNull = o.emptyIsNull;
  options.columnIndex = 3;
  return options;
}

struct TextResult {
  ConversionOutcome outcome;
  std::int64_t indicator;
  std::string text;  // the buffer's bytes up to the indicator or the buffer end
  bool guards;
};

TextResult toAscii(std::int32_t typeCode, const std::vector<std::uint8_t>& value,
                   std::size_t bufferLength, const Options& o) {
  GuardedHostBuffer buffer(bufferLength);
  HostVariable host = buffer.variable();
  const DatabaseValue v{value.data(), static_cast<std::uint32_t>(value.size())};
  TextResult r{convert(typeCode, v, ORVEX_HOSTTYPE_ASCII, host, optionsOf(o)), buffer.indicator(),
               "", buffer.guardsIntact()};
  const std::size_t n = r.indicator > 0 ? static_cast<std::size_t>(r.indicator) : 0;
  r.text = buffer.text(std::min(n, bufferLength));
  return r;
}

TEST(DayDateOutput, TextForms) {
  const struct {
    std::int32_t typeCode;
    std::int64_t value;
    std::size_t buffer;
    Options options;
    std::int64_t result;
    std::string text;
  } cases[] = {
      {ORVEX_SQLTYPE_DAYDATE, 737427, 11, {}, ORVEX_OK, "2020-01-01"},
      {ORVEX_SQLTYPE_DAYDATE, 577737, 11, {}, ORVEX_OK, "1582-10-04"},
      {ORVEX_SQLTYPE_DAYDATE, 577738, 11, {}, ORVEX_OK, "1582-10-15"},
      {ORVEX_SQLTYPE_DAYDATE, 1, 11, {}, ORVEX_OK, "0001-01-01"},
      {ORVEX_SQLTYPE_DAYDATE, 3652061, 11, {}, ORVEX_OK, "9999-12-31"},
      {ORVEX_SQLTYPE_DAYDATE, 737427, 9, {true, true}, ORVEX_OK, "20200101"},
      {ORVEX_SQLTYPE_DAYDATE, 737427, 8, {}, ORVEX_DATA_TRUNC, "2020-01\0"},
      {ORVEX_SQLTYPE_SECONDTIME, 1, 9, {}, ORVEX_OK, "00:00:00"},
      {ORVEX_SQLTYPE_SECONDTIME, 86400, 9, {}, ORVEX_OK, "23:59:59"},
      {ORVEX_SQLTYPE_SECONDTIME, 45297, 6, {false, true}, ORVEX_OK, "123456"},
      {ORVEX_SQLTYPE_LONGDATE, 2, 30, {}, ORVEX_OK, "0001-01-01 00:00:00.000000100"},
      {ORVEX_SQLTYPE_LONGDATE, 3155380704000000000, 30, {}, ORVEX_OK,
       "9999-12-31 23:59:59.999999900"},
      {ORVEX_SQLTYPE_SECONDDATE, 63713651697, 20, {true, false, true}, ORVEX_OK,
       "2020-01-01T12:34:56"},
      {ORVEX_SQLTYPE_SECONDDATE, 63713651697, 14, {false, true}, ORVEX_OK, "20200101123456"},
      {ORVEX_SQLTYPE_SECONDDATE, 63713651697, 20, {false, true}, ORVEX_DATA_TRUNC,
       "20200101123456000000"},
      {ORVEX_SQLTYPE_SECONDDATE, 63713651697, 6, {false, true}, ORVEX_OK, "123456"},
      {ORVEX_SQLTYPE_SECONDDATE, 63713651697, 8, {false, true}, ORVEX_OK, "20200101"},
      {ORVEX_SQLTYPE_LONGDATE, 637136516960000001, 32, {false, true}, ORVEX_OK,
       std::string("20200101123456000000000", 23)},
  };
  for (const auto& c : cases) {
    const TextResult r = toAscii(c.typeCode, wire(c.value, widthOf(c.typeCode)), c.buffer, c.options);
    SCOPED_TRACE(::testing::Message() << c.typeCode << " " << c.value);
    ASSERT_FALSE(r.outcome.failed()) << r.outcome.message;
    EXPECT_TRUE(r.guards);
    EXPECT_EQ(r.outcome.result, c.result);
    EXPECT_EQ(r.text.substr(0, c.text.size()), c.text);
  }
}

TEST(DayDateOutput, NullEmptyAndCompactRoom) {
  // DAYDATE NULL writes one zero character; LONGDATE NULL leaves the buffer.
  TextResult r = toAscii(ORVEX_SQLTYPE_DAYDATE, wire(3652062, 4), 4, {});
  EXPECT_EQ(r.indicator, -1);
  EXPECT_EQ(r.text, "");
  GuardedHostBuffer untouched(8);
  HostVariable host = untouched.variable();
  const auto nullLongdate = wire(3155380704000000001, 8);
  convert(ORVEX_SQLTYPE_LONGDATE, {nullLongdate.data(), 8}, ORVEX_HOSTTYPE_UCS2_LE, host,
          optionsOf({}));
  EXPECT_EQ(untouched.indicator(), -1);
  EXPECT_TRUE(untouched.untouchedFrom(0));

  // The empty value: NULL with EMPTYTIMESTAMPISNULL, else the fixed values.
  r = toAscii(ORVEX_SQLTYPE_DAYDATE, wire(0, 4), 10, {});
  EXPECT_EQ(r.indicator, -1);
  r = toAscii(ORVEX_SQLTYPE_DAYDATE, wire(0, 4), 10, {true, false, false, false});
  EXPECT_EQ(r.indicator, 0);
  const struct {
    std::int32_t typeCode;
    OdbcTimestamp want;
  } empties[] = {
      {ORVEX_SQLTYPE_DAYDATE, {1, 12, 30, 19, 0, 0, 0}},
      {ORVEX_SQLTYPE_SECONDTIME, {1, 12, 31, 18, 59, 59, 0}},
      {ORVEX_SQLTYPE_LONGDATE, {1, 12, 31, 18, 59, 59, 999999900}},
      {ORVEX_SQLTYPE_SECONDDATE, {1, 12, 31, 18, 59, 59, 0}},
  };
  for (const auto& e : empties) {
    OdbcTimestamp got{};
    std::int64_t indicator = 0;
    HostVariable ts{&got, sizeof got, &indicator};
    const auto zero = wire(0, widthOf(e.typeCode));
    const auto outcome = convert(e.typeCode, {zero.data(), 0}, ORVEX_HOSTTYPE_TIMESTAMP, ts,
                                 optionsOf({true, false, false, false}));
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_EQ(indicator, 16);
    EXPECT_EQ(std::memcmp(&got, &e.want, sizeof got), 0) << e.typeCode;
  }
  std::int64_t eight = -7;
  std::int64_t indicator = 5;
  HostVariable int8{&eight, 8, &indicator};
  const auto zero = wire(0, 4);
  convert(ORVEX_SQLTYPE_DAYDATE, {zero.data(), 0}, ORVEX_HOSTTYPE_INT8, int8,
          optionsOf({true, false, false, false}));
  EXPECT_EQ(eight, 0);
  EXPECT_EQ(indicator, 0);

  // A compact text needs its room (error 41 with needed and supplied).
  r = toAscii(ORVEX_SQLTYPE_DAYDATE, wire(737427, 4), 8, {true, true});
  ASSERT_TRUE(r.outcome.failed());
  EXPECT_NE(r.outcome.message.find("needed 9, supplied 8"), std::string::npos)
      << r.outcome.message;
  EXPECT_TRUE(r.guards);
}

TEST(DayDateOutput, StructuresAndIntegers) {
  OdbcTimestamp ts{};
  std::int64_t indicator = 0;
  HostVariable host{&ts, sizeof ts, &indicator};
  const auto secondtime = wire(45297, 4);
  convert(ORVEX_SQLTYPE_SECONDTIME, {secondtime.data(), 0}, ORVEX_HOSTTYPE_TIMESTAMP, host,
          optionsOf({}));
  EXPECT_EQ(ts.year, 0);
  EXPECT_EQ(ts.day, 0);
  EXPECT_EQ(ts.hour, 12);
  EXPECT_EQ(ts.second, 56);
  const auto longdate = wire(637136516970000001 + 1234567, 8);
  convert(ORVEX_SQLTYPE_LONGDATE, {longdate.data(), 0}, ORVEX_HOSTTYPE_TIMESTAMP, host,
          optionsOf({}));
  EXPECT_EQ(ts.year, 2020);
  EXPECT_EQ(ts.fraction, 123456700u);

  // A day has no time and a time no date: error 69 for real values.
  OdbcTime time{};
  HostVariable timeHost{&time, sizeof time, &indicator};
  const auto daydate = wire(737427, 4);
  EXPECT_TRUE(convert(ORVEX_SQLTYPE_DAYDATE, {daydate.data(), 0}, ORVEX_HOSTTYPE_TIME, timeHost,
                      optionsOf({}))
                  .failed());
  // A structure needs a buffer of its size.
  HostVariable small{&ts, 15, &indicator};
  EXPECT_TRUE(convert(ORVEX_SQLTYPE_LONGDATE, {longdate.data(), 0}, ORVEX_HOSTTYPE_TIMESTAMP,
                      small, optionsOf({}))
                  .failed());

  // Integers get the wire value itself, range-checked by the INT converter.
  std::int32_t int4 = 0;
  HostVariable int4Host{&int4, 4, &indicator};
  convert(ORVEX_SQLTYPE_DAYDATE, {daydate.data(), 0}, ORVEX_HOSTTYPE_INT4, int4Host,
          optionsOf({}));
  EXPECT_EQ(int4, 737427);
  std::uint8_t uint1 = 0;
  HostVariable uint1Host{&uint1, 1, &indicator};
  const auto overflow = convert(ORVEX_SQLTYPE_DAYDATE, {daydate.data(), 0}, ORVEX_HOSTTYPE_UINT1,
                                uint1Host, optionsOf({}));
  EXPECT_EQ(overflow.failure, ORVEX_OVERFLOW);
}

std::vector<std::uint8_t> bytes(const char* hex) { return unhex(hex); }

TEST(TimestampOutput, FieldsTextsAndStructures) {
  // DATE E4 87 00 0F is 2020-01-15; without bit 15 NULL.
  TextResult r = toAscii(ORVEX_SQLTYPE_DATE, bytes("E487000F"), 11, {});
  EXPECT_EQ(r.text, "2020-01-15");
  r = toAscii(ORVEX_SQLTYPE_DATE, bytes("E407000F"), 11, {});
  EXPECT_EQ(r.indicator, -1);
  // TIME 8D 05 39 30: 13:05:12 and 345 ms.
  r = toAscii(ORVEX_SQLTYPE_TIME, bytes("8D053930"), 9, {});
  EXPECT_EQ(r.text, "13:05:12");
  OdbcTimestamp ts{};
  std::int64_t indicator = 0;
  HostVariable host{&ts, sizeof ts, &indicator};
  const auto time = bytes("8D053930");
  convert(ORVEX_SQLTYPE_TIME, {time.data(), 0}, ORVEX_HOSTTYPE_TIMESTAMP, host, optionsOf({}));
  const OdbcTimestamp want{0, 1, 0, 13, 5, 12, 345000000};
  EXPECT_EQ(std::memcmp(&ts, &want, sizeof ts), 0);
  EXPECT_EQ(indicator, 16);

  const auto stamp = bytes("E487000F8D053930");
  r = toAscii(ORVEX_SQLTYPE_TIMESTAMP, stamp, 32, {});
  EXPECT_EQ(r.text, "2020-01-15 13:05:12.345000000");
  EXPECT_EQ(r.outcome.result, ORVEX_OK);
  r = toAscii(ORVEX_SQLTYPE_TIMESTAMP, stamp, 32, {true, false, true});
  EXPECT_EQ(r.text[10], 'T');
  r = toAscii(ORVEX_SQLTYPE_TIMESTAMP, stamp, 8, {false, true});
  EXPECT_EQ(r.text, "20200115");
  r = toAscii(ORVEX_SQLTYPE_TIMESTAMP, stamp, 6, {false, true});
  EXPECT_EQ(r.text, "130512");
  r = toAscii(ORVEX_SQLTYPE_TIMESTAMP, stamp, 10, {false, true});
  EXPECT_EQ(r.text, "2020011513");
  EXPECT_EQ(r.outcome.result, ORVEX_DATA_TRUNC);
  // Only both bits clear make a TIMESTAMP NULL.
  r = toAscii(ORVEX_SQLTYPE_TIMESTAMP, bytes("E407000F8D053930"), 32, {});
  EXPECT_NE(r.indicator, -1);

  // Compact DATE needs 8 characters and the terminator: error 15.
  r = toAscii(ORVEX_SQLTYPE_DATE, bytes("E487000F"), 8, {true, true});
  ASSERT_TRUE(r.outcome.failed());
  EXPECT_EQ(r.outcome.message, "Illegal DATE value for parameter/column (3)");
  r = toAscii(ORVEX_SQLTYPE_DATE, bytes("E487000F"), 9, {true, true});
  EXPECT_EQ(r.text, "20200115");

  // DATE NULL into UCS4: one zero character; TIME NULL leaves the buffer.
  GuardedHostBuffer ucs4(4);
  HostVariable u = ucs4.variable();
  const auto nullDate = bytes("00000000");
  convert(ORVEX_SQLTYPE_DATE, {nullDate.data(), 0}, ORVEX_HOSTTYPE_UCS4_LE, u, optionsOf({}));
  EXPECT_EQ(ucs4.bytes(4), std::vector<std::uint8_t>(4, 0));
  GuardedHostBuffer left(4);
  u = left.variable();
  convert(ORVEX_SQLTYPE_TIME, {nullDate.data(), 0}, ORVEX_HOSTTYPE_UCS4_LE, u, optionsOf({}));
  EXPECT_TRUE(left.untouchedFrom(0));
}

TEST(BooleanOutput, ThroughTheTinyintConverter) {
  const struct {
    std::uint8_t wire;
    std::int32_t host;
    std::int64_t indicator;
    std::int64_t value;
  } cases[] = {
      {0x02, ORVEX_HOSTTYPE_INT4, 4, 1},  {0x00, ORVEX_HOSTTYPE_INT4, 4, 0},
      {0x07, ORVEX_HOSTTYPE_INT4, 4, 2},  {0x01, ORVEX_HOSTTYPE_INT4, -1, -99},
      {0x02, ORVEX_HOSTTYPE_DOUBLE, 8, 1}, {0x00, ORVEX_HOSTTYPE_ASCII, 1, '0'},
  };
  for (const auto& c : cases) {
    std::uint8_t buffer[8];
    std::memset(buffer, 0, sizeof buffer);
    std::int32_t preset = -99;
    if (c.host == ORVEX_HOSTTYPE_INT4) std::memcpy(buffer, &preset, 4);
    std::int64_t indicator = 0;
    HostVariable host{buffer, sizeof buffer, &indicator};
    ConversionOptions options;
    const auto outcome = convert(ORVEX_SQLTYPE_BOOLEAN, {&c.wire, 1}, c.host, host, options);
    ASSERT_FALSE(outcome.failed()) << outcome.message;
    EXPECT_EQ(indicator, c.indicator);
    std::int64_t got = 0;
    if (c.host == ORVEX_HOSTTYPE_INT4) {
      std::int32_t v;
      std::memcpy(&v, buffer, 4);
      got = v;
    } else if (c.host == ORVEX_HOSTTYPE_DOUBLE) {
      double d;
      std::memcpy(&d, buffer, 8);
      got = static_cast<std::int64_t>(d);
    } else {
      got = buffer[0];
    }
    EXPECT_EQ(got, c.value) << int{c.wire} << " into " << c.host;
  }
}

TEST(IntegerOutput, IntoDoubleAndFloat) {
  const std::uint8_t bigint[9] = {1, 0x01, 0, 0, 0, 0, 0, 0x20, 0};  // 2^53 + 1
  double d = 0;
  std::int64_t indicator = 0;
  HostVariable host{&d, 8, &indicator};
  convert(ORVEX_SQLTYPE_BIGINT, {bigint, 0}, ORVEX_HOSTTYPE_DOUBLE, host, ConversionOptions{});
  EXPECT_EQ(d, 9007199254740992.0);
  const std::uint8_t tinyint[2] = {1, 200};
  float f = 0;
  HostVariable floatHost{&f, 4, &indicator};
  convert(ORVEX_SQLTYPE_TINYINT, {tinyint, 0}, ORVEX_HOSTTYPE_FLOAT, floatHost,
          ConversionOptions{});
  EXPECT_EQ(f, 200.0f);
  EXPECT_EQ(indicator, 4);
}

}  // namespace
}  // namespace ORVEX::Conversion
