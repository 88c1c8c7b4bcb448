// The BOOLEAN translator: numbers, decimals, keyword texts in every
// encoding, binary values, room and encryption.
#include "interfaces/orvex/impl/translators/boolean/boolean_translator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TestCipher;
using testing::TranslatorFixture;
using testing::unhex;

struct Boolean {
  TranslatorFixture f;
  std::unique_ptr<BooleanTranslator> t;
  explicit Boolean(std::size_t room = 256, std::shared_ptr<TestCipher> cipher = nullptr)
      : f(room) {
    ParameterMetaData m;
    m.typeCode = ORVEX_SQLTYPE_BOOLEAN;
    m.cipher = std::move(cipher);
    t = std::make_unique<BooleanTranslator>(4, m, f.item);
  }
  // The row after one value: "1C00", "1C01", "1C02", or "" with an error.
  template <class Number>
  std::string number(Number v) {
    f.resetPart();
    return t->translateInput(f.part, f.item, v) == ORVEX_OK ? f.row() : "";
  }
  std::string text(int hostType, const std::string& bytes, std::int64_t indicator,
                   std::int64_t bufferLength = 64, bool terminate = false) {
    f.resetPart();
    const ORVEX_Retcode rc = f.bindAndTranslate(*t, hostType, Bytes(bytes.begin(), bytes.end()),
                                                indicator, bufferLength, terminate);
    return rc == ORVEX_OK ? f.row() : "";
  }
};

std::string wide(const std::string& ascii, int unit, bool bigEndian) {
  std::string out;
  for (const char c : ascii) {
    std::string u(static_cast<std::size_t>(unit), '\0');
    u[bigEndian ? u.size() - 1 : 0] = c;
    out += u;
  }
  return out;
}

TEST(BooleanTranslator, Numbers) {
  Boolean b;
  EXPECT_EQ(b.number(std::int32_t{0}), "1C00");
  EXPECT_EQ(b.number(std::int32_t{-1}), "1C02");
  EXPECT_EQ(b.number(std::uint8_t{255}), "1C02");
  EXPECT_EQ(b.number(std::uint64_t{18446744073709551615u}), "1C02");
  EXPECT_EQ(b.number(std::int64_t{0}), "1C00");
  EXPECT_EQ(b.number(0.5), "1C02");
  EXPECT_EQ(b.number(1e-30f), "1C02");
  EXPECT_EQ(b.number(-0.0), "1C00");
  EXPECT_EQ(b.number(std::numeric_limits<double>::quiet_NaN()), "1C02");
  EXPECT_EQ(b.number(std::numeric_limits<double>::infinity()), "1C02");
}

TEST(BooleanTranslator, Decimals) {
  Boolean b;
  const auto decimal = [&b](const char* hex, std::int64_t indicator, std::int64_t length = 0) {
    const Bytes data = unhex(hex);
    std::int64_t ind = indicator;
    b.f.resetPart();
    const ORVEX_Retcode rc = b.t->translateDecimalInput(
        b.f.part, b.f.item, data.data(), indicator == INT64_MIN ? nullptr : &ind,
        length != 0 ? length : static_cast<std::int64_t>(data.size()));
    return rc == ORVEX_OK ? b.f.row() : "error " + std::to_string(b.f.lastRuntimeError());
  };
  EXPECT_EQ(decimal("01234C", 0x40000503), "1C02");  // 1.234
  EXPECT_EQ(decimal("00123C", 0x40000503), "1C00");  // 0.123
  EXPECT_EQ(decimal("00000C", 0x40000503), "1C00");
  EXPECT_EQ(decimal("01234D", 0x40000503), "1C02");  // -1.234
  EXPECT_EQ(decimal("00999C", 0x40000503), "1C00");  // 0.999
  EXPECT_EQ(decimal("001000000000000000000000000000000C", 0x40002000), "1C02");  // 10^30
  EXPECT_EQ(decimal("01234C", 0x40000305), "error 29");
  EXPECT_EQ(decimal("01234C", 5), "error 28");
  EXPECT_EQ(decimal("01234C", INT64_MIN), "error 27");
  EXPECT_EQ(decimal("012A4C", 0x40000503), "error 12");
  // The packed form is longer than the bound buffer: refused unread.
  EXPECT_EQ(decimal("01234C", 0x40000F03, 3), "error 30");

  const auto decfloat = [&b](const Bytes& data, bool intel, std::int64_t bufferLength) {
    b.f.resetPart();
    const ORVEX_Retcode rc =
        intel ? b.t->translateIntelDecFloatInput(b.f.part, b.f.item, data.data(), nullptr,
                                                 bufferLength)
              : b.t->translateIBMDecFloatInput(b.f.part, b.f.item, data.data(), nullptr,
                                               bufferLength);
    return rc == ORVEX_OK ? b.f.row() : "error " + std::to_string(b.f.lastRuntimeError());
  };
  Bytes one(8, 0);  // BID decimal64 1: coefficient 1, exponent 0 (biased 398)
  one[0] = 1;
  one[6] = 0xE0;
  one[7] = 0x31;
  EXPECT_EQ(decfloat(one, true, 8), "1C02");
  EXPECT_EQ(decfloat(Bytes(12, 0), true, 12), "error 43");
  Bytes nan(16, 0);
  nan[15] = 0x7C;
  EXPECT_EQ(decfloat(nan, true, 16), "error 33");
  // An indicator naming more bytes than the buffer holds is refused too.
  std::int64_t sixteen = 16;
  b.f.resetPart();
  EXPECT_EQ(b.t->translateIntelDecFloatInput(b.f.part, b.f.item, one.data(), &sixteen, 8),
            ORVEX_NOT_OK);
  EXPECT_EQ(b.f.lastRuntimeError(), 43);
}

TEST(BooleanTranslator, KeywordsInEveryEncoding) {
  const struct {
    const char* text;
    const char* row;  // "" for error 37
  } cases[] = {
      {"TRUE", "1C02"},  {"true", "1C02"},  {"tRuE", "1C02"},    {"t", "1C02"},
      {"Tr", "1C02"},    {"1", "1C02"},     {"FALSE", "1C00"},   {"f", "1C00"},
      {"fal", "1C00"},   {"0", "1C00"},     {"UNKNOWN", "1C01"}, {"u", "1C01"},
      {"Unk", "1C01"},   {"", "1C01"},      {"yes", ""},         {"no", ""},
      {"2", ""},         {"01", ""},        {"10", ""},          {"TRUEX", ""},
      {" TRUE", ""},
  };
  const struct {
    int host;
    int unit;
    bool bigEndian;
  } hosts[] = {
      {ORVEX_HOSTTYPE_ASCII, 1, false},   {ORVEX_HOSTTYPE_UTF8, 1, false},
      {ORVEX_HOSTTYPE_CESU8, 1, false},   {ORVEX_HOSTTYPE_UCS2_LE, 2, false},
      {ORVEX_HOSTTYPE_UCS2_BE, 2, true},  {ORVEX_HOSTTYPE_UCS4_LE, 4, false},
      {ORVEX_HOSTTYPE_UCS4_BE, 4, true},
  };
  Boolean b;
  for (const auto& h : hosts) {
    for (const auto& c : cases) {
      const std::string bytes = wide(c.text, h.unit, h.bigEndian);
      EXPECT_EQ(b.text(h.host, bytes, static_cast<std::int64_t>(bytes.size())), c.row)
          << h.host << " [" << c.text << "]";
      if (c.row[0] == 0) {
        EXPECT_EQ(b.f.lastRuntimeError(), 37);
      }
    }
    // A trailing blank: removed only from UCS-2 and UCS-4 text.
    const std::string blank = wide("TRUE ", h.unit, h.bigEndian);
    EXPECT_EQ(b.text(h.host, blank, static_cast<std::int64_t>(blank.size())),
              h.unit == 1 ? "" : "1C02");
  }
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_UCS2_LE, wide("   ", 2, false), 6), "1C01");
  const std::string falseZero("FALSE\0xyz", 9);
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_ASCII, falseZero, -3, 9), "1C00");
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_ASCII, falseZero, 9, 9), "1C00");
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_ASCII, std::string("\0x", 2), 2), "1C01");
  b.text(ORVEX_HOSTTYPE_ASCII, "maybe", 5);
  EXPECT_EQ(b.f.lastErrorText(),
            "Conversion of parameter/column (4) to BOOLEAN failed (Invalid string value: "
            "'maybe')");

  // Binary values are 8-bit text; -3 is no binary length.
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_BINARY, "1", 1), "1C02");
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_BINARY, "0", 1), "1C00");
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_BINARY, std::string("\0", 1), 1), "1C01");
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_BINARY, "\x01", 1), "");
  EXPECT_EQ(b.f.lastRuntimeError(), 37);
  EXPECT_EQ(b.text(ORVEX_HOSTTYPE_BINARY, "1", -3), "");
  EXPECT_EQ(b.f.lastRuntimeError(), 71);
  // A null data address is never scanned.
  b.f.resetPart();
  EXPECT_EQ(b.t->translateAsciiInput(b.f.part, b.f.item, nullptr, nullptr, 0, false, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(b.f.lastRuntimeError(), 40);
}

TEST(BooleanTranslator, RoomEncryptionAndRefusedHosts) {
  Boolean one(1);
  EXPECT_EQ(one.t->translateInput(one.f.part, one.f.item, std::int32_t{1}), ORVEX_BUFFER_FULL);
  EXPECT_EQ(one.f.row(), "");
  Boolean two(2);
  EXPECT_EQ(two.t->translateInput(two.f.part, two.f.item, std::int32_t{1}), ORVEX_OK);
  EXPECT_EQ(two.f.part.usedLength, 2u);

  auto cipher = std::make_shared<TestCipher>(2);
  Boolean e(256, cipher);
  ASSERT_EQ(e.t->translateInput(e.f.part, e.f.item, std::int32_t{7}), ORVEX_OK);
  EXPECT_EQ(cipher->lastPlaintext, Bytes({2}));
  // Random encryption too encrypts the boolean byte alone.
  auto random = std::make_shared<TestCipher>(1);
  Boolean r1(256, random);
  ASSERT_EQ(r1.t->translateInput(r1.f.part, r1.f.item, std::int32_t{0}), ORVEX_OK);
  EXPECT_EQ(random->lastPlaintext, Bytes({0}));
  e.f.resetPart();
  const std::int64_t five = 5;
  EXPECT_EQ(e.t->translateAsciiInput(e.f.part, e.f.item, "maybe", &five, 5, false, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(e.f.lastErrorText(), "Conversion of parameter/column (4) to BOOLEAN failed");

  Boolean r;
  EXPECT_EQ(r.t->translateInput(r.f.part, r.f.item, OdbcDate{2024, 1, 1}), ORVEX_NOT_OK);
  EXPECT_EQ(r.f.lastRuntimeError(), 14);
  EXPECT_EQ(r.t->translateDefaultInput(r.f.part, r.f.item), ORVEX_NOT_OK);
  EXPECT_EQ(r.f.lastRuntimeError(), 14);
}

}  // namespace
}  // namespace ORVEX::Conversion
