// The string translator's number, decimal, binary and date host values:
// the texts of integers, FLOAT and DOUBLE against Python
// (testing/string_number_rows.inc), the binary REAL and DOUBLE fields of
// unencrypted columns, and the decimal, BINARY and ODBC date and time
// texts with their errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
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

struct StringNumberRow {
  const char* group;
  int host_type;
  const char* host;
  const char* text;
};
const StringNumberRow STRING_NUMBER_ROWS[] = {
#include "interfaces/orvex/impl/translators/testing/string_number_rows.inc"
};

struct Character {
  explicit Character(std::shared_ptr<TestCipher> c = nullptr) : cipher(std::move(c)) {
    ParameterMetaData m;
    m.typeCode = ORVEX_SQLTYPE_NVARCHAR;
    m.length = 1000;
    m.cipher = cipher;
    t = std::make_unique<StringTranslator>(2, m, f.item, false, false, false);
  }
  ORVEX_Retcode bind(int hostType, const Bytes& host, std::int64_t indicator) {
    return f.bindAndTranslate(*t, hostType, host, indicator, static_cast<std::int64_t>(host.size()),
                              false);
  }
  // The STRING field of `text` (short header).
  static std::string field(const std::string& text) {
    char header[8];
    std::snprintf(header, sizeof header, "1D%02zX", text.size());
    return header + upperHex(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  std::string plaintext() const {
    return std::string(cipher->lastPlaintext.begin(), cipher->lastPlaintext.end());
  }
  TranslatorFixture f;
  std::shared_ptr<TestCipher> cipher;
  std::unique_ptr<StringTranslator> t;
};

TEST(StringNumberInput, TextsOfNumbersAsPython) {
  for (const StringNumberRow& r : STRING_NUMBER_ROWS) {
    SCOPED_TRACE(std::string(r.group) + " " + r.host + " " + r.text);
    const Bytes host = unhex(r.host);
    if (r.host_type == ORVEX_HOSTTYPE_FLOAT || r.host_type == ORVEX_HOSTTYPE_DOUBLE) {
      // Text only for an encrypted column (deterministic: the text alone).
      Character c(std::make_shared<TestCipher>(2));
      ASSERT_EQ(c.bind(r.host_type, host, 0), ORVEX_OK) << c.f.lastErrorText();
      EXPECT_EQ(c.plaintext(), r.text);
    } else {
      Character c;
      ASSERT_EQ(c.bind(r.host_type, host, 0), ORVEX_OK) << c.f.lastErrorText();
      EXPECT_EQ(c.f.row(), Character::field(r.text));
    }
  }
}

TEST(StringNumberInput, FloatingValuesOfPlainColumnsTravelBinary) {
  Character c;
  EXPECT_EQ(c.bind(ORVEX_HOSTTYPE_FLOAT, unhex("0000C03F"), 0), ORVEX_OK);
  EXPECT_EQ(c.bind(ORVEX_HOSTTYPE_DOUBLE, unhex("000000000000F83F"), 0), ORVEX_OK);
  EXPECT_EQ(c.f.row(), "060000C03F07000000000000F83F");
}

TEST(StringNumberInput, DecimalTexts) {
  struct Case {
    int hostType;
    const char* data;
    std::int64_t indicator;
    const char* text;  // null: refused with `error`
    int error;
  };
  const Case cases[] = {
      {ORVEX_HOSTTYPE_DECIMAL, "00123C", 0x40000502, "1.23", 0},
      {ORVEX_HOSTTYPE_DECIMAL, "00005D", 0x40000502, "-0.05", 0},
      {ORVEX_HOSTTYPE_DECIMAL, "00000C", 0x40000502, "0", 0},
      {ORVEX_HOSTTYPE_DECIMAL, "00150C", 0x40000502, "1.50", 0},
      {ORVEX_HOSTTYPE_DECIMAL, "00123C", 3, nullptr, 28},
      {ORVEX_HOSTTYPE_DECIMAL, "00123C", 0x40000203, nullptr, 29},
      {ORVEX_HOSTTYPE_DECIMAL, "0012A0", 0x40000502, nullptr, 12},
      {ORVEX_HOSTTYPE_PACKED_8_3, "000000000012345C", 0, "12.345", 0},
      {ORVEX_HOSTTYPE_ORBISTIMESTAMP, "020240102123000C", 0, "20240102123000", 0},
      {ORVEX_HOSTTYPE_PACKED_15_3, "00000000000000000000000001234D", 0, "-1.234", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.data);
    Character c;
    const ORVEX_Retcode rc = c.bind(k.hostType, unhex(k.data), k.indicator);
    if (k.text != nullptr) {
      ASSERT_EQ(rc, ORVEX_OK) << c.f.lastErrorText();
      EXPECT_EQ(c.f.row(), Character::field(k.text));
    } else {
      EXPECT_EQ(rc, ORVEX_NOT_OK);
      EXPECT_EQ(c.f.lastRuntimeError(), k.error) << c.f.lastErrorText();
      EXPECT_EQ(c.f.row(), "");
    }
  }
  Character c;
  const Bytes packed = unhex("00123C");
  EXPECT_EQ(c.t->translateDecimalInput(c.f.part, c.f.item, packed.data(), nullptr, 3),
            ORVEX_NOT_OK);
  EXPECT_EQ(c.f.lastRuntimeError(), 27);
}

TEST(StringNumberInput, DecFloatAndNumericTexts) {
  const auto decfloat = [](const Decimal128& d) {
    Bytes b(16);
    std::memcpy(b.data(), &d, 16);
    return b;
  };
  const struct {
    Decimal128 value;
    const char* text;
  } cases[] = {
      {Decimal128::make(false, 0, 15, -1), "1.5"},
      {Decimal128::make(false, 0, 1, 3), "1000"},
      {Decimal128::make(false, 0, 1, 600), "0.1E601"},
      {Decimal128{0, 0x7C00000000000000ull}, "null"},  // a NaN: the NULL marker's text
  };
  for (const auto& k : cases) {
    Character c;
    ASSERT_EQ(c.bind(ORVEX_HOSTTYPE_DECFLOAT_INTEL, decfloat(k.value), 16), ORVEX_OK);
    EXPECT_EQ(c.f.row(), Character::field(k.text));
  }
  Character c;
  Bytes twelve(12, 0);
  EXPECT_EQ(c.f.bindAndTranslate(*c.t, ORVEX_HOSTTYPE_DECFLOAT_INTEL, twelve, INT64_MIN, 12, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(c.f.lastErrorText(), "Unsupported length 12 of decimal float parameter/column (2)");

  OdbcNumeric n{};
  n.sign = 1;
  n.val[0] = 0xE2;  // 1250
  n.val[1] = 0x04;
  n.scale = 2;
  Character x;
  EXPECT_EQ(x.t->translateInput(x.f.part, x.f.item, n, 32767), ORVEX_OK);
  EXPECT_EQ(x.t->translateInput(x.f.part, x.f.item, n, 0), ORVEX_OK);
  EXPECT_EQ(x.f.row(), Character::field("12.5") + Character::field("1250"));
}

TEST(StringNumberInput, NothingIsReadPastTheBoundBuffer) {
  Character c;
  EXPECT_EQ(c.f.bindAndTranslate(*c.t, ORVEX_HOSTTYPE_DECIMAL, unhex("00001C"), 0x40002600, 3,
                                 false),
            ORVEX_NOT_OK);
  EXPECT_EQ(c.f.lastRuntimeError(), 30);
  EXPECT_EQ(c.f.bindAndTranslate(*c.t, ORVEX_HOSTTYPE_DECFLOAT_IBM, Bytes(8, 0), 16, 8, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(c.f.lastErrorText(), "Unsupported length 8 of decimal float parameter/column (2)");
  EXPECT_EQ(c.f.row(), "");
}

TEST(StringNumberInput, BinaryBytesAreTheText) {
  Character c;
  EXPECT_EQ(c.bind(ORVEX_HOSTTYPE_BINARY, unhex("4142"), 2), ORVEX_OK);
  EXPECT_EQ(c.bind(ORVEX_HOSTTYPE_BINARY, unhex("41"), 0), ORVEX_OK);  // empty, no blank
  EXPECT_EQ(c.f.row(), Character::field("AB") + "1D00");
  EXPECT_EQ(c.bind(ORVEX_HOSTTYPE_BINARY, unhex("41"), -4), ORVEX_NOT_OK);
  EXPECT_EQ(c.f.lastRuntimeError(), 71);
  Character e(std::make_shared<TestCipher>(2));
  EXPECT_EQ(e.bind(ORVEX_HOSTTYPE_BINARY, unhex("80"), 1), ORVEX_NOT_OK);
  EXPECT_EQ(e.f.lastErrorText(), "Conversion of parameter/column (2) to BINARY failed");
}

TEST(StringNumberInput, DatesAndTimesAsPrinted) {
  Character c;
  const OdbcTimestamp ts{2024, 2, 29, 13, 5, 9, 123456789};
  const OdbcTimestamp odd{99, 13, 1, 0, 0, 0, 1000000000};
  const OdbcTime time{7, 5, 0};
  const OdbcDate date{2024, 1, 2};
  EXPECT_EQ(c.t->translateInput(c.f.part, c.f.item, ts), ORVEX_OK);
  EXPECT_EQ(c.t->translateInput(c.f.part, c.f.item, odd), ORVEX_OK);
  EXPECT_EQ(c.t->translateInput(c.f.part, c.f.item, time), ORVEX_OK);
  EXPECT_EQ(c.t->translateInput(c.f.part, c.f.item, date), ORVEX_OK);
  EXPECT_EQ(c.f.row(), Character::field("2024-02-29 13:05:09.123456789") +
                           Character::field("0099-13-01 00:00:00.1000000000") +
                           Character::field("07:05:00") + Character::field("2024-01-02"));
}

}  // namespace
}  // namespace ORVEX::Conversion
