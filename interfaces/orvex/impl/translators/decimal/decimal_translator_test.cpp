// The DECIMAL parameter translator: the four wire forms, the normalized
// Decimal128 of every host type, the separator, the errors of packed and
// DECFLOAT input, encrypted columns and a full part.
#include "interfaces/orvex/impl/translators/decimal/decimal_translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/decimal/decimal_float.h"
#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TestCipher;
using testing::TranslatorFixture;
using testing::unhex;
using testing::upperHex;

template <class T>
Bytes valueBytes(const T& v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

// "05" and the 16 bytes of the Decimal128 of sign, coefficient, exponent.
std::string decimalField(bool negative, std::uint64_t coefficient, std::int32_t exponent) {
  return "05" + upperHex(valueBytes(Decimal128::make(negative, 0, coefficient, exponent)).data(), 16);
}

// "1D", the 1-byte length and the text.
std::string decimalTextField(const std::string& text) {
  const Bytes header = {static_cast<std::uint8_t>(text.size())};
  return "1D" + upperHex(header.data(), 1) +
         upperHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct DecimalParameter {
  TranslatorFixture f;
  std::unique_ptr<DecimalTranslator> t;
  explicit DecimalParameter(char separator = '.', std::shared_ptr<TestCipher> cipher = nullptr,
                            std::size_t room = 1024)
      : f(room) {
    ParameterMetaData m;
    m.typeCode = ORVEX_SQLTYPE_DECIMAL;
    m.length = 18;
    m.fraction = 4;
    m.cipher = std::move(cipher);
    t = std::make_unique<DecimalTranslator>(2, m, f.item, separator);
  }
  ORVEX_Retcode bind(int hostType, const Bytes& data, std::int64_t indicator = INT64_MIN,
                     std::int64_t bufferLength = 64, bool terminate = false) {
    return f.bindAndTranslate(*t, hostType, data, indicator, bufferLength, terminate);
  }
};

TEST(DecimalTranslator, IntegersAreNormalizedDecimalFields) {
  struct Case {
    int hostType;
    Bytes value;
    std::string field;
  } cases[] = {
      {ORVEX_HOSTTYPE_INT4, valueBytes(std::int32_t{0}), decimalField(false, 0, 0)},
      {ORVEX_HOSTTYPE_INT4, valueBytes(std::int32_t{1200}), decimalField(false, 12, 2)},
      {ORVEX_HOSTTYPE_INT8, valueBytes(INT64_MIN), decimalField(true, 9223372036854775808ull, 0)},
      {ORVEX_HOSTTYPE_UINT8, valueBytes(UINT64_MAX), decimalField(false, UINT64_MAX, 0)},
      {ORVEX_HOSTTYPE_INT1, valueBytes(std::int8_t{-128}), decimalField(true, 128, 0)},
      {ORVEX_HOSTTYPE_UINT2, valueBytes(std::uint16_t{65535}), decimalField(false, 65535, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    DecimalParameter p;
    ASSERT_EQ(p.bind(c.hostType, c.value), ORVEX_OK) << p.f.lastErrorText();
    EXPECT_EQ(p.f.row(), c.field);
  }
  EXPECT_EQ(decimalField(false, 0, 0), "05" "0000000000000000" "0000000000004030");
}

TEST(DecimalTranslator, TextIsSentAsItIsWithThePointReplaced) {
  DecimalParameter comma(',');
  ASSERT_EQ(comma.bind(ORVEX_HOSTTYPE_ASCII, {'1', '2', ',', '5'}, 4), ORVEX_OK);
  EXPECT_EQ(comma.f.row(), decimalTextField("12.5"));
  EXPECT_EQ(comma.f.allocator.live_blocks(), 0);

  DecimalParameter plain;
  ASSERT_EQ(plain.bind(ORVEX_HOSTTYPE_ASCII, {' ', '7'}, 2), ORVEX_OK);
  EXPECT_EQ(plain.f.row(), decimalTextField(" 7"));

  // UCS-2 loses its trailing blanks; a lone byte or blanks only are empty.
  DecimalParameter ucs2;
  ASSERT_EQ(ucs2.bind(ORVEX_HOSTTYPE_UCS2_LE, {'7', 0, ' ', 0, ' ', 0}, 6), ORVEX_OK);
  EXPECT_EQ(ucs2.f.row(), decimalTextField("7"));
  DecimalParameter odd;
  ASSERT_EQ(odd.bind(ORVEX_HOSTTYPE_UCS2_BE, {0}, 1), ORVEX_OK);
  EXPECT_EQ(odd.f.row(), decimalTextField(""));

  DecimalParameter nts;
  ASSERT_EQ(nts.bind(ORVEX_HOSTTYPE_ASCII, {'1', '2', '3', 0, '9', '9', '9', '9', '9', '9'}, -3, 10),
            ORVEX_OK);
  EXPECT_EQ(nts.f.row(), decimalTextField("123"));
  DecimalParameter bad;
  EXPECT_EQ(bad.bind(ORVEX_HOSTTYPE_ASCII, {'1'}, -5 - 1), ORVEX_NOT_OK);
  EXPECT_EQ(bad.f.lastRuntimeError(), 71);
}

TEST(DecimalTranslator, FloatingPointIsSentAsItsOwnType) {
  DecimalParameter p;
  const float nan = __builtin_nanf("");
  ASSERT_EQ(p.bind(ORVEX_HOSTTYPE_FLOAT, valueBytes(nan)), ORVEX_OK);
  EXPECT_EQ(p.f.row(), "06" + upperHex(valueBytes(nan).data(), 4));
  DecimalParameter d;
  ASSERT_EQ(d.bind(ORVEX_HOSTTYPE_DOUBLE, valueBytes(2.5)), ORVEX_OK);
  EXPECT_EQ(d.f.row(), "07" + upperHex(valueBytes(2.5).data(), 8));
  // Four free bytes do not hold a REAL field: nothing is written.
  DecimalParameter full('.', nullptr, 4);
  EXPECT_EQ(full.bind(ORVEX_HOSTTYPE_FLOAT, valueBytes(1.0f)), ORVEX_BUFFER_FULL);
  EXPECT_EQ(full.f.part.usedLength, 0u);
  EXPECT_EQ(full.f.error.getErrorCount(), 0u);
}

TEST(DecimalTranslator, PackedValuesAndTheirDescriptions) {
  DecimalParameter p;
  ASSERT_EQ(p.bind(ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), 0x40000502), ORVEX_OK);
  EXPECT_EQ(p.f.row(), decimalField(false, 12345, -2));
  const struct {
    std::int64_t indicator;
    Bytes data;
    int error;
  } failures[] = {
      {INT64_MIN, unhex("12345C"), 27},
      {5, unhex("12345C"), 28},
      {0x40000205, unhex("12345C"), 29},
      {0x40000500, unhex("1A345C"), 12},
      {0x40000500, unhex("123459"), 12},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.error);
    DecimalParameter q;
    EXPECT_EQ(q.bind(ORVEX_HOSTTYPE_DECIMAL, c.data, c.indicator), ORVEX_NOT_OK);
    EXPECT_EQ(q.f.lastRuntimeError(), c.error) << q.f.lastErrorText();
    EXPECT_EQ(q.f.part.usedLength, 0u);
  }
  DecimalParameter q;
  q.bind(ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), 0x40000205);
  EXPECT_NE(q.f.lastErrorText().find("DECIMAL(2, 5)"), std::string::npos);
  // PACKED(15,3) reads its 15 bytes; ORBISTIMESTAMP 8 bytes as an integer.
  DecimalParameter packed;
  ASSERT_EQ(packed.bind(ORVEX_HOSTTYPE_PACKED_15_3, unhex("00000000000000000000000001234C")),
            ORVEX_OK);
  EXPECT_EQ(packed.f.row(), decimalField(false, 1234, -3));
  DecimalParameter stamp;
  ASSERT_EQ(stamp.bind(ORVEX_HOSTTYPE_ORBISTIMESTAMP, unhex("202412312359590C")), ORVEX_OK);
  EXPECT_EQ(stamp.f.row(), decimalField(false, 20241231235959ull, 1));  // 15 digits: ...5990
}

TEST(DecimalTranslator, DecFloatInputAndItsLengths) {
  const Decimal128 value = Decimal128::make(false, 0, 1500, -3);  // 1.500
  DecimalParameter intel;
  ASSERT_EQ(intel.bind(ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueBytes(value), INT64_MIN, 16), ORVEX_OK);
  EXPECT_EQ(intel.f.row(), decimalField(false, 15, -1));
  DecimalParameter ibm;
  ASSERT_EQ(ibm.bind(ORVEX_HOSTTYPE_DECFLOAT_IBM, valueBytes(decFloat128BidToDpd(value)), 16, 99),
            ORVEX_OK);
  EXPECT_EQ(ibm.f.row(), decimalField(false, 15, -1));
  DecimalParameter twelve;
  EXPECT_EQ(twelve.bind(ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueBytes(value), INT64_MIN, 12), ORVEX_NOT_OK);
  EXPECT_EQ(twelve.f.lastRuntimeError(), 43);
  EXPECT_NE(twelve.f.lastErrorText().find("length 12 of decimal float parameter/column (2)"),
            std::string::npos)
      << twelve.f.lastErrorText();
  // An infinity or NaN would read as the NULL marker on the wire.
  for (const Decimal128& special : {Decimal128{0, 0x7800000000000000ull}, DECIMAL128_DEFAULT_NAN}) {
    DecimalParameter p;
    EXPECT_EQ(p.bind(ORVEX_HOSTTYPE_DECFLOAT_INTEL, valueBytes(special), INT64_MIN, 16), ORVEX_NOT_OK);
    EXPECT_EQ(p.f.lastRuntimeError(), 12);
    EXPECT_EQ(p.f.part.usedLength, 0u);
  }
}

TEST(DecimalTranslator, NumericStructures) {
  OdbcNumeric n{};
  n.precision = 10;
  n.scale = 2;
  n.sign = 0;
  n.val[0] = 0x39;
  n.val[1] = 0x30;  // 12345
  DecimalParameter p;
  ASSERT_EQ(p.t->translateInput(p.f.part, p.f.item, n, 32767), ORVEX_OK);
  EXPECT_EQ(p.f.row(), decimalField(true, 12345, -2));
}

TEST(DecimalTranslator, EncryptedColumnsParseTextAndHideTheirValues) {
  auto cipher = std::make_shared<TestCipher>(2);
  DecimalParameter p('.', cipher);
  ASSERT_EQ(p.bind(ORVEX_HOSTTYPE_ASCII, {'1', '2', '.', '5', '0'}, 5), ORVEX_OK);
  EXPECT_EQ(upperHex(cipher->lastPlaintext.data(), cipher->lastPlaintext.size()),
            decimalField(false, 125, -1).substr(2));
  // Only "." is the point there: "12,5" is no number.
  DecimalParameter comma(',', cipher);
  EXPECT_EQ(comma.bind(ORVEX_HOSTTYPE_ASCII, {'1', '2', ',', '5'}, 4), ORVEX_NOT_OK);
  EXPECT_EQ(comma.f.lastRuntimeError(), 12);
  // A zero byte inside the given length would end the parsed text early
  // and drop what follows: such a value is no number.
  DecimalParameter zero('.', cipher);
  EXPECT_EQ(zero.bind(ORVEX_HOSTTYPE_ASCII, {'1', '2', 0, '9'}, 4), ORVEX_NOT_OK);
  EXPECT_EQ(zero.f.lastRuntimeError(), 12);
  DecimalParameter d('.', cipher);
  // The double 0.1 at its 17 significant digits.
  ASSERT_EQ(d.bind(ORVEX_HOSTTYPE_DOUBLE, valueBytes(0.1)), ORVEX_OK);
  EXPECT_EQ(upperHex(cipher->lastPlaintext.data(), 16),
            upperHex(valueBytes(Decimal128::make(false, 0, 10000000000000001ull, -17)).data(), 16));
  DecimalParameter nan('.', cipher);
  EXPECT_EQ(nan.bind(ORVEX_HOSTTYPE_DOUBLE, valueBytes(__builtin_nan(""))), ORVEX_NOT_OK);
  EXPECT_EQ(nan.f.lastRuntimeError(), 34);
  for (auto* q : {&p, &comma, &zero, &d, &nan}) EXPECT_EQ(q->f.allocator.live_blocks(), 0);
}

TEST(DecimalTranslator, OtherHostTypesAreRefused) {
  DecimalParameter p;
  EXPECT_EQ(p.bind(ORVEX_HOSTTYPE_BINARY, {1, 2}, 2), ORVEX_NOT_OK);
  EXPECT_EQ(p.f.lastRuntimeError(), 14);
  DecimalParameter d;
  EXPECT_EQ(d.bind(ORVEX_HOSTTYPE_DATE, Bytes(6, 0)), ORVEX_NOT_OK);
  EXPECT_EQ(d.f.lastRuntimeError(), 14);
}

}  // namespace
}  // namespace ORVEX::Conversion
