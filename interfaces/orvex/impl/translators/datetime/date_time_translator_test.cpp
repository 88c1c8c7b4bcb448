// The date and time translators: wire fields, the structure, integer, text
// and DECIMAL inputs, their errors, and that nothing is written for a value
// that fails.
#include "interfaces/orvex/impl/translators/datetime/date_time_translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TestCipher;
using testing::TranslatorFixture;
using testing::unhex;

// One translator of a type code over a fixture.
struct DateTime {
  TranslatorFixture f;
  TranslatorRef t;
  explicit DateTime(std::uint8_t typeCode, bool businessSuite = false, std::size_t room = 256,
                    std::shared_ptr<TestCipher> cipher = nullptr)
      : f(room), t(nullptr, TranslatorDeleter(f.allocator)) {
    f.settings.businessSuiteMode = businessSuite;
    ParameterMetaData m;
    m.typeCode = typeCode;
    m.cipher = std::move(cipher);
    t = createTranslator(2, m, f.item, true);
  }
  ORVEX_Retcode text(int hostType, const std::string& bytes, std::int64_t indicator,
                     std::int64_t bufferLength = 64, bool terminate = false) {
    return f.bindAndTranslate(*t, hostType, Bytes(bytes.begin(), bytes.end()), indicator,
                              bufferLength, terminate);
  }
  ORVEX_Retcode ascii(const std::string& s) {
    return text(ORVEX_HOSTTYPE_ASCII, s, static_cast<std::int64_t>(s.size()));
  }
  ORVEX_Retcode decimal(const char* hex, std::int64_t indicator, std::int64_t length = 8) {
    const Bytes data = unhex(hex);
    std::int64_t ind = indicator;
    return t->translateDecimalInput(f.part, f.item, data.data(),
                                    indicator == INT64_MIN ? nullptr : &ind, length);
  }
};

std::string le(std::int64_t v, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>((v >> (8 * i)) & 0xFF));
    out += hex;
  }
  return out;
}

TEST(DateTimeTranslator, FieldsOfStructures) {
  {
    DateTime d(ORVEX_SQLTYPE_DATE);
    ASSERT_EQ(d.t->translateInput(d.f.part, d.f.item, OdbcDate{2024, 2, 29}), ORVEX_OK);
    ASSERT_EQ(d.t->translateInput(d.f.part, d.f.item, OdbcDate{0, 0, 0}), ORVEX_OK);
    EXPECT_EQ(d.f.row(), "0EE887011D" "0E00000000");
  }
  {
    DateTime t(ORVEX_SQLTYPE_TIME);
    ASSERT_EQ(t.t->translateInput(t.f.part, t.f.item, OdbcTime{0, 0, 0}), ORVEX_OK);
    ASSERT_EQ(t.t->translateInput(t.f.part, t.f.item, OdbcTime{23, 59, 59}), ORVEX_OK);
    ASSERT_EQ(t.ascii("  "), ORVEX_OK);  // the empty TIME
    EXPECT_EQ(t.f.row(), "0F80000000" "0F973B78E6" "0F00000000");
  }
  {
    DateTime s(ORVEX_SQLTYPE_TIMESTAMP);
    ASSERT_EQ(s.t->translateInput(s.f.part, s.f.item,
                                  OdbcTimestamp{1999, 12, 31, 23, 59, 59, 999999999}),
              ORVEX_OK);
    ASSERT_EQ(s.t->translateInput(s.f.part, s.f.item, OdbcDate{0, 0, 0}), ORVEX_OK);
    EXPECT_EQ(s.f.row(), "10CF870B1F973B5FEA" "100000000000000000");
  }
}

// The day-numbered types from structures (the natural value on the wire).
TEST(DateTimeTranslator, DayNumberedValuesOfStructures) {
  const OdbcTimestamp ts_2024_05_01_24{2024, 5, 1, 24, 0, 0, 0};
  const OdbcTimestamp ts_2024_05_02{2024, 5, 2, 0, 0, 0, 0};
  const struct {
    std::uint8_t type;
    OdbcTimestamp ts;
    std::int64_t value;  // -1: illegal
  } cases[] = {
      {ORVEX_SQLTYPE_SECONDTIME, {2024, 5, 1, 0, 0, 0, 0}, 0},
      {ORVEX_SQLTYPE_SECONDTIME, {2024, 5, 1, 0, 0, 1, 0}, 2},
      {ORVEX_SQLTYPE_SECONDTIME, {0, 13, 45, 10, 0, 0, 0}, 36001},
      {ORVEX_SQLTYPE_SECONDTIME, ts_2024_05_01_24, 86401},
      {ORVEX_SQLTYPE_DAYDATE, {2024, 5, 1, 25, 0, 0, 0}, 739009},
      {ORVEX_SQLTYPE_DAYDATE, {0, 0, 0, 12, 0, 0, 0}, 0},
      {ORVEX_SQLTYPE_LONGDATE, {2024, 5, 1, 25, 0, 0, 0}, -1},
      {ORVEX_SQLTYPE_LONGDATE, {0, 0, 0, 12, 0, 0, 0}, -1},
      {ORVEX_SQLTYPE_LONGDATE, {0, 0, 0, 0, 0, 0, 5}, -1},
      {ORVEX_SQLTYPE_LONGDATE, {1, 1, 1, 0, 0, 0, 199}, 2},
      {ORVEX_SQLTYPE_SECONDDATE, {1, 1, 1, 0, 0, 0, 199}, 1},
      {ORVEX_SQLTYPE_SECONDDATE, {0, 0, 0, 0, 0, 0, 0}, 0},
      {ORVEX_SQLTYPE_LONGDATE, {2024, 5, 1, 0, 0, 0, 1000000000}, 638502912010000001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.type} << " " << c.ts.year << "-" << c.ts.month);
    DateTime d(c.type);
    const ORVEX_Retcode rc = d.t->translateInput(d.f.part, d.f.item, c.ts);
    if (c.value < 0) {
      EXPECT_EQ(rc, ORVEX_NOT_OK);
      EXPECT_EQ(d.f.lastRuntimeError(), 24);
      EXPECT_EQ(d.f.row(), "");
      continue;
    }
    ASSERT_EQ(rc, ORVEX_OK) << d.f.lastErrorText();
    const int width = c.type == ORVEX_SQLTYPE_SECONDTIME || c.type == ORVEX_SQLTYPE_DAYDATE ? 4 : 8;
    char code[3];
    std::snprintf(code, sizeof code, "%02X", unsigned{c.type});
    EXPECT_EQ(d.f.row(), code + le(c.value, width));
  }
  // 24:00:00 is the next day's midnight.
  DateTime a(ORVEX_SQLTYPE_SECONDDATE);
  DateTime b(ORVEX_SQLTYPE_SECONDDATE);
  a.t->translateInput(a.f.part, a.f.item, ts_2024_05_01_24);
  b.t->translateInput(b.f.part, b.f.item, ts_2024_05_02);
  EXPECT_EQ(a.f.row(), b.f.row());
  // The illegal value is quoted as the structure reads.
  DateTime l(ORVEX_SQLTYPE_LONGDATE);
  l.t->translateInput(l.f.part, l.f.item, OdbcTimestamp{2023, 2, 30, 8, 0, 0, 5});
  EXPECT_EQ(l.f.lastErrorText(),
            "Illegal TIMESTAMP value for parameter/column (2): '2023-02-30 08:00:00.000000005'");
  l.t->translateInput(l.f.part, l.f.item, OdbcDate{-1, 1, 1});
  EXPECT_EQ(l.f.lastErrorText(), "Illegal TIMESTAMP value for parameter/column (2): '-0001-01-01'");
}

TEST(DateTimeTranslator, UnsupportedPairsAndTimes) {
  const struct {
    std::uint8_t type;
    bool date;  // a date structure, else a time structure
  } refused[] = {
      {ORVEX_SQLTYPE_SECONDTIME, true}, {ORVEX_SQLTYPE_TIME, true},
      {ORVEX_SQLTYPE_DAYDATE, false},   {ORVEX_SQLTYPE_LONGDATE, false},
      {ORVEX_SQLTYPE_SECONDDATE, false}, {ORVEX_SQLTYPE_DATE, false},
      {ORVEX_SQLTYPE_TIMESTAMP, false},
  };
  for (const auto& r : refused) {
    DateTime d(r.type);
    const ORVEX_Retcode rc = r.date ? d.t->translateInput(d.f.part, d.f.item, OdbcDate{2024, 1, 1})
                                    : d.t->translateInput(d.f.part, d.f.item, OdbcTime{1, 2, 3});
    EXPECT_EQ(rc, ORVEX_NOT_OK);
    EXPECT_EQ(d.f.lastRuntimeError(), 14) << int{r.type};
  }
  // Integers and floating point for the structure types, floats for all.
  DateTime date(ORVEX_SQLTYPE_DATE);
  EXPECT_EQ(date.t->translateInput(date.f.part, date.f.item, std::int32_t{1}), ORVEX_NOT_OK);
  EXPECT_EQ(date.f.lastRuntimeError(), 14);
  DateTime day(ORVEX_SQLTYPE_DAYDATE);
  EXPECT_EQ(day.t->translateInput(day.f.part, day.f.item, 1.5), ORVEX_NOT_OK);
  EXPECT_EQ(day.f.lastRuntimeError(), 14);

  for (const OdbcTime bad : {OdbcTime{24, 0, 1}, OdbcTime{24, 1, 0}, OdbcTime{23, 60, 0},
                             OdbcTime{23, 59, 60}}) {
    DateTime t(ORVEX_SQLTYPE_SECONDTIME);
    EXPECT_EQ(t.t->translateInput(t.f.part, t.f.item, bad), ORVEX_NOT_OK);
    EXPECT_EQ(t.f.lastRuntimeError(), 20);
  }
  DateTime t(ORVEX_SQLTYPE_SECONDTIME);
  ASSERT_EQ(t.t->translateInput(t.f.part, t.f.item, OdbcTime{24, 0, 0}), ORVEX_OK);
  EXPECT_EQ(t.f.row(), "40" + le(86401, 4));
}

// The ten days the calendar skipped have no day number: refused, never
// written as the days ten later; DATE and TIMESTAMP carry them as fields.
TEST(DateTimeTranslator, SkippedDaysAreIllegalForDayNumbers) {
  for (const std::uint8_t type :
       {ORVEX_SQLTYPE_DAYDATE, ORVEX_SQLTYPE_SECONDDATE, ORVEX_SQLTYPE_LONGDATE}) {
    DateTime d(type);
    EXPECT_EQ(d.t->translateInput(d.f.part, d.f.item, OdbcDate{1582, 10, 10}), ORVEX_NOT_OK);
    EXPECT_EQ(d.ascii("1582-10-14 12:00"), ORVEX_NOT_OK);
    EXPECT_EQ(d.f.row(), "");
    EXPECT_EQ(d.f.lastRuntimeError(), type == ORVEX_SQLTYPE_DAYDATE ? 16 : 24);
    EXPECT_EQ(d.t->translateInput(d.f.part, d.f.item, OdbcDate{1582, 10, 15}), ORVEX_OK);
  }
  DateTime date(ORVEX_SQLTYPE_DATE);
  EXPECT_EQ(date.ascii("1582-10-10"), ORVEX_OK);
  EXPECT_EQ(date.f.row(), "0E2E86090A");
}

TEST(DateTimeTranslator, IntegersAreTheValueItself) {
  const struct {
    std::uint8_t type;
    int host;
    std::int64_t value;  // as the host type holds it
    bool accepted;
    const char* text;  // of the overflow message
  } cases[] = {
      {ORVEX_SQLTYPE_DAYDATE, ORVEX_HOSTTYPE_INT4, 0, true, ""},
      {ORVEX_SQLTYPE_SECONDTIME, ORVEX_HOSTTYPE_INT4, -1, true, ""},
      {ORVEX_SQLTYPE_DAYDATE, ORVEX_HOSTTYPE_UINT4, 2147483647, true, ""},
      {ORVEX_SQLTYPE_DAYDATE, ORVEX_HOSTTYPE_UINT4, 2147483648, false, "2147483648"},
      {ORVEX_SQLTYPE_SECONDTIME, ORVEX_HOSTTYPE_INT8, -2147483648, true, ""},
      {ORVEX_SQLTYPE_SECONDTIME, ORVEX_HOSTTYPE_INT8, -2147483649, false, "-2147483649"},
      {ORVEX_SQLTYPE_DAYDATE, ORVEX_HOSTTYPE_INT8, 1000000000000000000, false,
       "1000000000000000000"},
      {ORVEX_SQLTYPE_SECONDDATE, ORVEX_HOSTTYPE_UINT8, INT64_MAX, true, ""},
      {ORVEX_SQLTYPE_SECONDDATE, ORVEX_HOSTTYPE_UINT8, -1, false, "18446744073709551615"},
      {ORVEX_SQLTYPE_LONGDATE, ORVEX_HOSTTYPE_INT8, INT64_MIN, true, ""},
      {ORVEX_SQLTYPE_LONGDATE, ORVEX_HOSTTYPE_INT1, -128, true, ""},
      {ORVEX_SQLTYPE_DAYDATE, ORVEX_HOSTTYPE_UINT2, 65535, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.type} << " " << c.host << " " << c.value);
    DateTime d(c.type);
    Bytes data(8);
    std::memcpy(data.data(), &c.value, 8);  // little-endian: every width's value
    const ORVEX_Retcode rc = d.f.bindAndTranslate(*d.t, c.host, data, INT64_MIN, 8, false);
    if (!c.accepted) {
      EXPECT_EQ(rc, ORVEX_OVERFLOW);
      EXPECT_EQ(d.f.lastRuntimeError(), 10);
      EXPECT_NE(d.f.lastErrorText().find(std::string("value '") + c.text + "'"),
                std::string::npos)
          << d.f.lastErrorText();
      EXPECT_EQ(d.f.row(), "");
      continue;
    }
    ASSERT_EQ(rc, ORVEX_OK) << d.f.lastErrorText();
    const bool narrow = c.type == ORVEX_SQLTYPE_SECONDTIME || c.type == ORVEX_SQLTYPE_DAYDATE;
    char code[3];
    std::snprintf(code, sizeof code, "%02X", unsigned{c.type});
    EXPECT_EQ(d.f.row(), code + le(c.value, narrow ? 4 : 8));
  }
}

TEST(DateTimeTranslator, TextLengthsBlanksAndEncodings) {
  DateTime t(ORVEX_SQLTYPE_TIME);
  EXPECT_EQ(t.text(ORVEX_HOSTTYPE_ASCII, "12:30:00   ", 11), ORVEX_OK);
  EXPECT_EQ(t.text(ORVEX_HOSTTYPE_ASCII, "\t\t", 2), ORVEX_OK);  // blank for the parser
  EXPECT_EQ(t.text(ORVEX_HOSTTYPE_ASCII, std::string("12:00\0zz", 8), INT64_MIN, 8, true),
            ORVEX_OK);
  EXPECT_EQ(t.f.row(), "0F8C1E0000" "0F00000000" "0F8C000000");
  for (const std::int64_t bad : {-2, -4, -100}) {
    EXPECT_EQ(t.text(ORVEX_HOSTTYPE_ASCII, "12:00", bad), ORVEX_NOT_OK);
    EXPECT_EQ(t.f.lastRuntimeError(), 71);
  }
  // UCS-2 LE: an odd length drops its half unit; U+0020 is a blank in the
  // unit's own order only.
  DateTime d(ORVEX_SQLTYPE_DAYDATE);
  const std::string ucs2 = std::string("2\0000\0002\0004\0-\0000\0001\0-\0003\0001\0 \0", 22);
  EXPECT_EQ(d.text(ORVEX_HOSTTYPE_UCS2_LE, ucs2, 23), ORVEX_OK);
  EXPECT_EQ(d.text(ORVEX_HOSTTYPE_UCS2_LE, ucs2, 1), ORVEX_OK);  // no whole unit: empty
  const std::string ucs4 = std::string("\0\0\0002\0\0\0000\0\0\0002\0\0\0004\0\0\0 ", 20);
  EXPECT_EQ(d.text(ORVEX_HOSTTYPE_UCS4_BE, ucs4, 20), ORVEX_OK);
  EXPECT_EQ(d.f.row(), "3F" + le(738918, 4) + "3F00000000" "3F" + le(738888, 4));
  EXPECT_EQ(d.text(ORVEX_HOSTTYPE_UCS2_LE, std::string("2\0000\0\x20\x20", 6), 6), ORVEX_NOT_OK);

  // The message quotes exactly the text handed over.
  EXPECT_EQ(d.text(ORVEX_HOSTTYPE_UTF8, "2024-02-0\xC3\xA9 xyz", 11), ORVEX_NOT_OK);
  EXPECT_EQ(d.f.lastRuntimeError(), 16);
  EXPECT_EQ(d.text(ORVEX_HOSTTYPE_ASCII, "2024-02-0x xyz", 10), ORVEX_NOT_OK);
  EXPECT_EQ(d.f.lastErrorText(), "Illegal DATE value for parameter/column (2): '2024-02-0x'");
  DateTime s(ORVEX_SQLTYPE_TIMESTAMP);
  EXPECT_EQ(s.ascii("2024-13-01 00:00:00"), ORVEX_NOT_OK);
  EXPECT_EQ(s.f.lastRuntimeError(), 24);
  EXPECT_EQ(s.f.row(), "");
}

TEST(DateTimeTranslator, NullDataBoundEmptyIsTheEmptyValue) {
  DateTime d(ORVEX_SQLTYPE_LONGDATE);
  std::int64_t zero = 0;
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_ASCII;
  p.data = nullptr;
  p.lengthIndicator = &zero;
  p.bufferLength = 0;
  ASSERT_EQ(d.t->translateInput(d.f.part, p, d.f.item, 0, 0), ORVEX_OK) << d.f.lastErrorText();
  EXPECT_EQ(d.f.row(), "3D0000000000000000");
}

TEST(DateTimeTranslator, RoomOpenFieldsAndEncryption) {
  // Row offset 0: 4 bytes of room are one short of a SECONDTIME field.
  DateTime small(ORVEX_SQLTYPE_SECONDTIME, false, 4);
  EXPECT_EQ(small.t->translateInput(small.f.part, small.f.item, OdbcTime{1, 0, 0}),
            ORVEX_BUFFER_FULL);
  EXPECT_EQ(small.f.row(), "");
  DateTime fits(ORVEX_SQLTYPE_SECONDTIME, false, 5);
  EXPECT_EQ(fits.t->translateInput(fits.f.part, fits.f.item, OdbcTime{1, 0, 0}), ORVEX_OK);
  EXPECT_EQ(fits.f.part.usedLength, 5u);

  DateTime open(ORVEX_SQLTYPE_DATE);
  ASSERT_EQ(open.f.part.addParameter(29, 3, false), 0);
  EXPECT_EQ(open.t->translateInput(open.f.part, open.f.item, OdbcDate{2024, 1, 1}),
            ORVEX_NOT_OK);
  EXPECT_EQ(open.f.lastRuntimeError(), 32);

  auto cipher = std::make_shared<TestCipher>(2);
  DateTime e(ORVEX_SQLTYPE_DAYDATE, false, 256, cipher);
  ASSERT_EQ(e.t->translateInput(e.f.part, e.f.item, OdbcDate{1, 1, 1}), ORVEX_OK);
  EXPECT_EQ(cipher->lastPlaintext, Bytes({1, 0, 0, 0}));
  // Random encryption too encrypts the value's bytes alone.
  auto random = std::make_shared<TestCipher>(1);
  DateTime r(ORVEX_SQLTYPE_SECONDDATE, false, 256, random);
  ASSERT_EQ(r.t->translateInput(r.f.part, r.f.item, OdbcTimestamp{1, 1, 1, 0, 0, 1, 0}), ORVEX_OK);
  EXPECT_EQ(random->lastPlaintext, Bytes({2, 0, 0, 0, 0, 0, 0, 0}));
  // The errors of an encrypted column never quote its value.
  EXPECT_EQ(e.t->translateInput(e.f.part, e.f.item, OdbcDate{2023, 2, 29}), ORVEX_NOT_OK);
  EXPECT_EQ(e.f.lastErrorText(), "Illegal DATE value for parameter/column (2)");
  EXPECT_EQ(e.ascii("2023-02-30"), ORVEX_NOT_OK);
  EXPECT_EQ(e.f.lastRuntimeError(), 15);
  EXPECT_EQ(e.t->translateInput(e.f.part, e.f.item, std::int64_t{1} << 40), ORVEX_OVERFLOW);
  EXPECT_EQ(e.f.lastRuntimeError(), 9);
}

TEST(DateTimeTranslator, DecimalTimestampsInTheBusinessSuiteMode) {
  const char* value = "020240209123456C";  // DECIMAL(15, 0): 20240209123456
  {
    DateTime s(ORVEX_SQLTYPE_TIMESTAMP);
    EXPECT_EQ(s.decimal(value, 0x40000F00), ORVEX_NOT_OK);
    EXPECT_EQ(s.f.lastErrorText(),
              "Conversion not supported for parameter/column (2), source type DECIMAL and target "
              "type TIMESTAMP");
  }
  const struct {
    std::uint8_t type;
    const char* row;
  } accepted[] = {
      {ORVEX_SQLTYPE_TIMESTAMP, "10E88701098C22C0DA"},
      {ORVEX_SQLTYPE_DATE, "0EE8870109"},
      {ORVEX_SQLTYPE_TIME, "0F8C22C0DA"},
  };
  for (const auto& a : accepted) {
    DateTime d(a.type, true);
    ASSERT_EQ(d.decimal(value, 0x40000F00), ORVEX_OK) << d.f.lastErrorText();
    ASSERT_EQ(d.decimal("020240209123456D", 0x40000F00), ORVEX_OK);  // the sign plays no part
    EXPECT_EQ(d.f.row(), std::string(a.row) + a.row);
  }
  DateTime l(ORVEX_SQLTYPE_LONGDATE, true);
  DateTime ls(ORVEX_SQLTYPE_LONGDATE);
  ASSERT_EQ(l.decimal(value, 0x40000F00), ORVEX_OK);
  ls.ascii("2024-02-09 12:34:56");
  EXPECT_EQ(l.f.row(), ls.f.row());

  const struct {
    std::uint8_t type;
    const char* hex;
    std::int64_t indicator;
    std::int64_t length;
    int error;
  } refused[] = {
      {ORVEX_SQLTYPE_DAYDATE, value, 0x40000F00, 8, 14},
      {ORVEX_SQLTYPE_SECONDTIME, value, 0x40000F00, 8, 14},
      {ORVEX_SQLTYPE_TIMESTAMP, value, 0x40001507, 8, 26},
      {ORVEX_SQLTYPE_DATE, value, 0x40001507, 8, 18},
      {ORVEX_SQLTYPE_TIME, value, 0x40001507, 8, 22},
      {ORVEX_SQLTYPE_TIMESTAMP, "000009991231235C", 0x40000F00, 8, 25},
      {ORVEX_SQLTYPE_TIME, "000009991231235C", 0x40000F00, 8, 21},
      {ORVEX_SQLTYPE_DATE, "000000000000000C", 0x40000F00, 8, 17},
      {ORVEX_SQLTYPE_TIMESTAMP, value, 14, 8, 28},
      {ORVEX_SQLTYPE_TIMESTAMP, value, INT64_MIN, 8, 27},
      {ORVEX_SQLTYPE_TIMESTAMP, value, 0x40000F00, 7, 30},
      {ORVEX_SQLTYPE_TIMESTAMP, "0202402091234A6C", 0x40000F00, 8, 12},
      {ORVEX_SQLTYPE_TIMESTAMP, "0202402091234565", 0x40000F00, 8, 12},
      {ORVEX_SQLTYPE_TIMESTAMP, "020241309000000C", 0x40000F00, 8, 24},
  };
  for (const auto& r : refused) {
    DateTime d(r.type, true);
    EXPECT_EQ(d.decimal(r.hex, r.indicator, r.length), ORVEX_NOT_OK) << r.hex;
    EXPECT_EQ(d.f.lastRuntimeError(), r.error) << r.hex << " " << int{r.type};
    EXPECT_EQ(d.f.row(), "");
  }
  // DECIMAL(15, 3) whose coefficient has 14 digits; TIME ignores the date
  // digits and DATE the time digits.
  DateTime scaled(ORVEX_SQLTYPE_TIMESTAMP, true);
  EXPECT_EQ(scaled.decimal(value, 0x40000F03), ORVEX_OK);
  DateTime time(ORVEX_SQLTYPE_TIME, true);
  EXPECT_EQ(time.decimal("099999999123456C", 0x40000F00), ORVEX_OK);
  DateTime date(ORVEX_SQLTYPE_DATE, true);
  EXPECT_EQ(date.decimal("020240209996199C", 0x40000F00), ORVEX_OK);
  DateTime bad(ORVEX_SQLTYPE_TIMESTAMP, true);
  bad.decimal("020241309000000C", 0x40000F00);
  EXPECT_EQ(bad.f.lastErrorText(),
            "Illegal TIMESTAMP value for parameter/column (2): '20241309000000'");
}

}  // namespace
}  // namespace ORVEX::Conversion
