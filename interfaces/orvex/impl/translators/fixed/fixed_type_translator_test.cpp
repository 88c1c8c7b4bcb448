// The FIXED8, FIXED12 and FIXED16 parameter translators: the natural value
// of every host kind at the ranges of the three classes, the field and its
// room, the errors, encrypted columns and the trace of their values.
#include "interfaces/orvex/impl/translators/fixed/fixed_type_translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/sstream.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TestCipher;
using testing::TranslatorFixture;
using testing::unhex;
using testing::upperHex;

template <class T>
Bytes valueOf(const T& v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A FIXED parameter of one class, its scale and precision.
struct FixedParameter {
  TranslatorFixture f;
  std::unique_ptr<Translator> t;
  std::size_t valueBytes;
  FixedParameter(std::uint8_t code, std::int16_t scale, std::int32_t precision = 38,
                 std::shared_ptr<TestCipher> cipher = nullptr, std::size_t room = 1024,
                 char separator = '.')
      : f(room) {
    ParameterMetaData m;
    m.typeCode = code;
    m.length = precision;
    m.fraction = scale;
    m.cipher = std::move(cipher);
    if (code == 81) {
      t = std::make_unique<Fixed8Translator>(4, m, f.item, separator);
      valueBytes = 8;
    } else if (code == 82) {
      t = std::make_unique<Fixed12Translator>(4, m, f.item, separator);
      valueBytes = 12;
    } else {
      t = std::make_unique<Fixed16Translator>(4, m, f.item, separator);
      valueBytes = 16;
    }
  }
  ORVEX_Retcode bind(int hostType, const Bytes& data, std::int64_t indicator = INT64_MIN,
                     std::int64_t bufferLength = 64) {
    return f.bindAndTranslate(*t, hostType, data, indicator, bufferLength, false);
  }
  // The natural value of the written field, in decimal.
  std::string natural() const {
    if (f.part.usedLength != 1 + valueBytes) return "no field";
    const std::uint8_t* row = f.part.getRowAt(0);
    EXPECT_EQ(row[0], t->getTypeCode());
    std::uint8_t wide[16];
    std::memcpy(wide, row + 1, valueBytes);
    std::memset(wide + valueBytes, (row[valueBytes] & 0x80) != 0 ? 0xFF : 0, 16 - valueBytes);
    Fixed16 v;
    std::memcpy(&v.low, wide, 8);
    std::memcpy(&v.high, wide + 8, 8);
    zqtc::ostringstream out(zqtc::allocator::get_malloc_allocator());
    out << v;
    return out.str().c_str();
  }
};

struct FixedCase {
  const char* what;
  std::uint8_t code;
  std::int16_t scale;
  int hostType;
  Bytes value;
  std::int64_t indicator;
  ORVEX_Retcode result;
  int error;            // runtime error index, 0: none
  std::string natural;  // when result is ORVEX_OK
};

void runCase(const FixedCase& c) {
  SCOPED_TRACE(c.what);
  FixedParameter p(c.code, c.scale);
  const auto size = static_cast<std::int64_t>(c.value.size());
  EXPECT_EQ(p.bind(c.hostType, c.value, c.indicator, size == 0 ? 64 : size), c.result)
      << p.f.lastErrorText();
  EXPECT_EQ(p.f.error.getErrorCount() == 0 ? 0 : p.f.lastRuntimeError(), c.error)
      << p.f.lastErrorText();
  if (c.result == ORVEX_OK) {
    EXPECT_EQ(p.natural(), c.natural);
  } else {
    EXPECT_EQ(p.f.part.usedLength, 0u);
  }
  EXPECT_EQ(p.f.allocator.live_blocks(), 0);
}

const std::string MAX38 = std::string(38, '9');

TEST(FixedTypeTranslator, IntegersScaleExactlyWithinEachClass) {
  const FixedCase cases[] = {
      {"1234 scale 2", 81, 2, ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{1234}), INT64_MIN, ORVEX_OK, 0, "123400"},
      {"scale 32767 is 0", 81, 32767, ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{1234}), INT64_MIN, ORVEX_OK, 0, "1234"},
      {"INT1 -128", 81, 0, ORVEX_HOSTTYPE_INT1, valueOf(std::int8_t{-128}), INT64_MIN, ORVEX_OK, 0, "-128"},
      {"UINT1 200 scale 1", 81, 1, ORVEX_HOSTTYPE_UINT1, valueOf(std::uint8_t{200}), INT64_MIN, ORVEX_OK, 0, "2000"},
      {"INT8 min", 81, 0, ORVEX_HOSTTYPE_INT8, valueOf(INT64_MIN), INT64_MIN, ORVEX_OK, 0, "-9223372036854775808"},
      {"INT8 min scale 1", 81, 1, ORVEX_HOSTTYPE_INT8, valueOf(INT64_MIN), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"UINT8 max into FIXED8", 81, 0, ORVEX_HOSTTYPE_UINT8, valueOf(UINT64_MAX), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"UINT8 max into FIXED12", 82, 0, ORVEX_HOSTTYPE_UINT8, valueOf(UINT64_MAX), INT64_MIN, ORVEX_OK, 0, "18446744073709551615"},
      {"INT8 max scale 9", 82, 9, ORVEX_HOSTTYPE_INT8, valueOf(INT64_MAX), INT64_MIN, ORVEX_OK, 0, "9223372036854775807000000000"},
      {"INT8 max scale 10", 82, 10, ORVEX_HOSTTYPE_INT8, valueOf(INT64_MAX), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"UINT8 max scale 18", 76, 18, ORVEX_HOSTTYPE_UINT8, valueOf(UINT64_MAX), INT64_MIN, ORVEX_OK, 0, "18446744073709551615000000000000000000"},
      {"UINT8 max scale 19", 76, 19, ORVEX_HOSTTYPE_UINT8, valueOf(UINT64_MAX), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"5 scale 38", 76, 38, ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{5}), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"1 scale 38", 76, 38, ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{1}), INT64_MIN, ORVEX_OK, 0, "1" + std::string(38, '0')},
      {"-1 FIXED12", 82, 0, ORVEX_HOSTTYPE_INT2, valueOf(std::int16_t{-1}), INT64_MIN, ORVEX_OK, 0, "-1"},
      {"scale 39 refused", 81, 39, ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{0}), INT64_MIN, ORVEX_NOT_OK, 12, ""},
  };
  for (const FixedCase& c : cases) runCase(c);
  // A FIXED12 -1 is twelve bytes FF, a FIXED16 -1 sixteen.
  FixedParameter twelve(82, 0);
  ASSERT_EQ(twelve.bind(ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{-1})), ORVEX_OK);
  EXPECT_EQ(twelve.f.row(), "52" + std::string(24, 'F'));
  FixedParameter sixteen(76, 0);
  ASSERT_EQ(sixteen.bind(ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{-1})), ORVEX_OK);
  EXPECT_EQ(sixteen.f.row(), "4C" + std::string(32, 'F'));
}

TEST(FixedTypeTranslator, FloatingPointRoundsHalfAwayFromZero) {
  const float nanf = __builtin_nanf("");
  const FixedCase cases[] = {
      {"2.675", 81, 2, ORVEX_HOSTTYPE_DOUBLE, valueOf(2.675), INT64_MIN, ORVEX_OK, 0, "267"},
      {"0.125", 81, 2, ORVEX_HOSTTYPE_DOUBLE, valueOf(0.125), INT64_MIN, ORVEX_OK, 0, "13"},
      {"-0.125", 81, 2, ORVEX_HOSTTYPE_DOUBLE, valueOf(-0.125), INT64_MIN, ORVEX_OK, 0, "-13"},
      {"0.005", 81, 2, ORVEX_HOSTTYPE_DOUBLE, valueOf(0.005), INT64_MIN, ORVEX_OK, 0, "1"},
      {"0.0004", 81, 2, ORVEX_HOSTTYPE_DOUBLE, valueOf(0.0004), INT64_MIN, ORVEX_OK, 0, "0"},
      {"-0", 81, 2, ORVEX_HOSTTYPE_DOUBLE, valueOf(-0.0), INT64_MIN, ORVEX_OK, 0, "0"},
      {"float 0.1", 81, 2, ORVEX_HOSTTYPE_FLOAT, valueOf(0.1f), INT64_MIN, ORVEX_OK, 0, "10"},
      {"float 0.1 scale 9", 81, 9, ORVEX_HOSTTYPE_FLOAT, valueOf(0.1f), INT64_MIN, ORVEX_OK, 0, "100000001"},
      {"1e19 into FIXED8", 81, 0, ORVEX_HOSTTYPE_DOUBLE, valueOf(1e19), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"1e19 into FIXED12", 82, 0, ORVEX_HOSTTYPE_DOUBLE, valueOf(1e19), INT64_MIN, ORVEX_OK, 0, "10000000000000000000"},
      {"1e38 into FIXED16", 76, 0, ORVEX_HOSTTYPE_DOUBLE, valueOf(1e38), INT64_MIN, ORVEX_OK, 0, "99999999999999997748809823456034030000"},
      {"1e40 into FIXED16", 76, 0, ORVEX_HOSTTYPE_DOUBLE, valueOf(1e40), INT64_MIN, ORVEX_NOT_OK, 34, ""},
      {"NaN", 76, 0, ORVEX_HOSTTYPE_FLOAT, valueOf(nanf), INT64_MIN, ORVEX_NOT_OK, 34, ""},
      {"infinity", 81, 0, ORVEX_HOSTTYPE_DOUBLE, valueOf(__builtin_inf()), INT64_MIN, ORVEX_NOT_OK, 34, ""},
  };
  for (const FixedCase& c : cases) runCase(c);
  FixedParameter p(81, 0);
  p.bind(ORVEX_HOSTTYPE_DOUBLE, valueOf(__builtin_inf()));
  EXPECT_NE(p.f.lastErrorText().find("(provided number of out range 'inf')"), std::string::npos)
      << p.f.lastErrorText();
}

TEST(FixedTypeTranslator, PackedDecFloatAndNumericInputCutTheirFraction) {
  const Decimal128 d15 = Decimal128::make(false, 0, 15, -3);  // 0.015
  const Decimal128 big34 = Decimal128::make(false, 542101086242752ull, 4003012203950112767ull, 5);
  DecimalStatusFlags status = 0;
  const std::uint64_t d64 = decimal128ToDecimal64(d15, DECIMAL_ROUND_HALF_EVEN, status);
  OdbcNumeric n{};
  n.scale = 3;
  n.sign = 1;
  n.val[0] = 55;
  Bytes numeric = valueOf(n);
  const FixedCase cases[] = {
      {"12.345", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), 0x40000503, ORVEX_OK, 0, "1234"},
      {"-12.345", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("12345D"), 0x40000503, ORVEX_OK, 0, "-1234"},
      {"all zero bytes", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("000000"), 0x40000503, ORVEX_OK, 0, "0"},
      {"no indicator", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), INT64_MIN, ORVEX_NOT_OK, 27, ""},
      {"plain length", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), 8, ORVEX_NOT_OK, 28, ""},
      {"scale above precision", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), 0x40000203, ORVEX_NOT_OK, 29, ""},
      {"bad digit", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("1B345C"), 0x40000503, ORVEX_NOT_OK, 12, ""},
      {"bad sign", 81, 2, ORVEX_HOSTTYPE_DECIMAL, unhex("123453"), 0x40000503, ORVEX_NOT_OK, 12, ""},
      {"PACKED(8,3) 1.005", 81, 2, ORVEX_HOSTTYPE_PACKED_8_3, unhex("000000000001005C"), INT64_MIN, ORVEX_OK, 0, "100"},
      {"ORBISTIMESTAMP 42", 81, 2, ORVEX_HOSTTYPE_ORBISTIMESTAMP, unhex("000000000000042C"), INT64_MIN, ORVEX_OK, 0, "4200"},
      {"PACKED(15,3) 9E24 into FIXED8", 81, 0, ORVEX_HOSTTYPE_PACKED_15_3, unhex("09000000000000000000000000000C"), INT64_MIN, ORVEX_NOT_OK, 9, ""},
      {"PACKED(15,3) 9E24 into FIXED16", 76, 0, ORVEX_HOSTTYPE_PACKED_15_3, unhex("09000000000000000000000000000C"), INT64_MIN, ORVEX_OK, 0, "9" + std::string(24, '0')},
      {"DECFLOAT(INTEL) 64 0.015", 81, 2, ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueOf(d64), 8, ORVEX_OK, 0, "1"},
      {"DECFLOAT(IBM) 128 0.015", 81, 2, ORVEX_HOSTTYPE_DECFLOAT_IBM, valueOf(decFloat128BidToDpd(d15)), 16, ORVEX_OK, 0, "1"},
      {"DECFLOAT length 12", 81, 2, ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueOf(d15), 12, ORVEX_NOT_OK, 43, ""},
      {"34 digits exponent 5", 76, 0, ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueOf(big34), 16, ORVEX_NOT_OK, 9, ""},
      {"DECFLOAT infinity", 76, 0, ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueOf(Decimal128{0, 0x7800000000000000ull}), 16, ORVEX_NOT_OK, 12, ""},
      {"NUMERIC 0.055", 81, 2, ORVEX_HOSTTYPE_NUMERIC, numeric, INT64_MIN, ORVEX_OK, 0, "5"},
  };
  for (const FixedCase& c : cases) runCase(c);
  // The binding's numeric scale replaces the structure's.
  FixedParameter p(81, 2);
  ASSERT_EQ(p.t->translateInput(p.f.part, p.f.item, n, 1), ORVEX_OK);
  EXPECT_EQ(p.natural(), "550");
  n.val[15] = 0x80;
  FixedParameter q(76, 0);
  EXPECT_EQ(q.t->translateInput(q.f.part, q.f.item, n, 32767), ORVEX_NOT_OK);
  EXPECT_EQ(q.f.lastRuntimeError(), 9);
}

TEST(FixedTypeTranslator, TextIsScannedInPlace) {
  const FixedCase cases[] = {
      {"12.345", 81, 2, ORVEX_HOSTTYPE_ASCII, textBytes("12.345"), 6, ORVEX_OK, 0, "1234"},
      {"-12.345", 81, 2, ORVEX_HOSTTYPE_ASCII, textBytes("-12.345"), 7, ORVEX_OK, 0, "-1234"},
      {"exponent", 81, 2, ORVEX_HOSTTYPE_UTF8, textBytes("1e2"), 3, ORVEX_OK, 0, "10000"},
      {"blanks", 81, 0, ORVEX_HOSTTYPE_CESU8, textBytes("\t  42 \r\n"), 8, ORVEX_OK, 0, "42"},
      {"FIXED8 max", 81, 0, ORVEX_HOSTTYPE_ASCII, textBytes("9223372036854775807"), -3, ORVEX_OK, 0, "9223372036854775807"},
      {"FIXED8 beyond", 81, 0, ORVEX_HOSTTYPE_ASCII, textBytes("9223372036854775808"), -3, ORVEX_OVERFLOW, 10, ""},
      {"FIXED12 beyond", 82, 0, ORVEX_HOSTTYPE_ASCII, textBytes("39614081257132168796771975168"), -3, ORVEX_OVERFLOW, 10, ""},
      {"FIXED16 38 nines", 76, 0, ORVEX_HOSTTYPE_ASCII, textBytes(MAX38), -3, ORVEX_OK, 0, MAX38},
      {"FIXED16 39 nines", 76, 0, ORVEX_HOSTTYPE_ASCII, textBytes(MAX38 + "9"), -3, ORVEX_OVERFLOW, 10, ""},
      {"not a number", 81, 0, ORVEX_HOSTTYPE_ASCII, textBytes("1,5"), 3, ORVEX_NOT_OK, 13, ""},
      {"empty", 81, 0, ORVEX_HOSTTYPE_ASCII, textBytes(""), 0, ORVEX_NOT_OK, 13, ""},
      {"zero byte ends it", 81, 0, ORVEX_HOSTTYPE_ASCII, {'4', '2', 0, 'x', 'y', 'z'}, 6, ORVEX_OK, 0, "42"},
      {"UCS2 LE odd count", 81, 0, ORVEX_HOSTTYPE_UCS2_LE, {'1', 0, '2', 0, 0x20}, 5, ORVEX_OK, 0, "12"},
      {"UCS2 U+0660", 81, 0, ORVEX_HOSTTYPE_UCS2_BE, {0x06, 0x60}, 2, ORVEX_NOT_OK, 13, ""},
      {"indicator -2", 81, 0, ORVEX_HOSTTYPE_ASCII, textBytes("1"), -2, ORVEX_NOT_OK, 71, ""},
      {"indicator -100", 81, 0, ORVEX_HOSTTYPE_ASCII, textBytes("1"), -100, ORVEX_NOT_OK, 71, ""},
  };
  for (const FixedCase& c : cases) runCase(c);
  // The error quotes the host text in CESU-8, as the application wrote it.
  FixedParameter p(81, 0);
  p.bind(ORVEX_HOSTTYPE_UTF8, {'1', '2', 0xC3, 0xA9}, 4);
  EXPECT_NE(p.f.lastErrorText().find("value '12\xC3\xA9'"), std::string::npos)
      << p.f.lastErrorText();
  // The connection's separator is read beside ".".
  FixedParameter comma(81, 1, 38, nullptr, 1024, ',');
  ASSERT_EQ(comma.bind(ORVEX_HOSTTYPE_ASCII, textBytes("1,5"), 3), ORVEX_OK);
  EXPECT_EQ(comma.natural(), "15");
}

TEST(FixedTypeTranslator, TheFieldNeedsItsWholeRoom) {
  // 1 + 8 bytes free: written; one byte less: BUFFER_FULL and nothing.
  for (const std::size_t room : {std::size_t{9}, std::size_t{8}}) {
    FixedParameter p(81, 0, 38, nullptr, room);
    const ORVEX_Retcode r = p.bind(ORVEX_HOSTTYPE_INT4, valueOf(std::int32_t{7}));
    EXPECT_EQ(r, room == 9 ? ORVEX_OK : ORVEX_BUFFER_FULL);
    EXPECT_EQ(p.f.part.usedLength, room == 9 ? 9u : 0u);
    EXPECT_EQ(p.f.error.getErrorCount(), 0u);
  }
  FixedParameter p(81, 0);
  EXPECT_EQ(p.bind(ORVEX_HOSTTYPE_GUID, Bytes(16, 0)), ORVEX_NOT_OK);
  EXPECT_EQ(p.f.lastRuntimeError(), 14);
  EXPECT_NE(p.f.lastErrorText().find("GUID"), std::string::npos);
  EXPECT_NE(p.f.lastErrorText().find("FIXED8"), std::string::npos);
}

TEST(FixedTypeTranslator, EncryptedColumnsCheckThePrecisionWithoutQuotingTheValue) {
  // Precision 2: 99 passes, 100 and -100 are too large; the error text
  // never shows the value of an encrypted column.
  for (const std::int32_t v : {99, 100, -100}) {
    auto cipher = std::make_shared<TestCipher>(1);
    FixedParameter p(81, 0, 2, cipher);
    const ORVEX_Retcode r = p.bind(ORVEX_HOSTTYPE_INT4, valueOf(v));
    if (v == 99) {
      ASSERT_EQ(r, ORVEX_OK);
      // Random encryption: the byte 1 and the value bytes.
      EXPECT_EQ(upperHex(cipher->lastPlaintext.data(), cipher->lastPlaintext.size()),
                "01" "6300000000000000");
      continue;
    }
    EXPECT_EQ(r, ORVEX_NOT_OK);
    EXPECT_EQ(p.f.lastRuntimeError(), 73);
    EXPECT_EQ(p.f.lastErrorText().find("100"), std::string::npos) << p.f.lastErrorText();
  }
  // Deterministic encryption hands the bare bytes; the smallest FIXED8
  // passes precision 19 and fails 18.
  for (const std::int32_t precision : {19, 18}) {
    auto cipher = std::make_shared<TestCipher>(2);
    FixedParameter p(81, 0, precision, cipher);
    const ORVEX_Retcode r = p.bind(ORVEX_HOSTTYPE_INT8, valueOf(INT64_MIN));
    EXPECT_EQ(r, precision == 19 ? ORVEX_OK : ORVEX_NOT_OK);
    if (r == ORVEX_OK) {
      EXPECT_EQ(cipher->lastPlaintext.size(), 8u);
    }
  }
  // A negative length field means precision 5000: never too large.
  auto cipher = std::make_shared<TestCipher>(2);
  FixedParameter wide(76, 0, -1, cipher);
  EXPECT_EQ(wide.bind(ORVEX_HOSTTYPE_ASCII, textBytes(MAX38), 38), ORVEX_OK);
  EXPECT_EQ(cipher->lastPlaintext.size(), 16u);
}

}  // namespace
}  // namespace ORVEX::Conversion
