// The string translator: character input of every host encoding into
// STRING fields, whole and piece by piece, chopping, SPACEOPTION, length
// indicators and encrypted columns.
#include "interfaces/orvex/impl/translators/string/string_translator.h"

#include <gtest/gtest.h>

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
using testing::upperHex;

struct StringCESU8Row {
  const char* group;
  const char* id;
  int host_type;
  const char* host;
  const char* cesu8;
};
const StringCESU8Row STRING_CESU8_ROWS[] = {
#include "interfaces/orvex/impl/translators/testing/cesu8_rows.inc"
};

// The STRING field of `cesu8` (hex) with the shortest header.
std::string stringField(const std::string& cesu8) {
  const std::size_t n = cesu8.size() / 2;
  char header[48];
  if (n <= 245) {
    std::snprintf(header, sizeof header, "1D%02zX", n);
  } else {
    std::snprintf(header, sizeof header, "1DF6%02zX%02zX", n & 0xFF, n >> 8);
  }
  return header + cesu8;
}

struct Translation {
  TranslatorFixture f;
  std::unique_ptr<StringTranslator> t;
  explicit Translation(bool chop = false, bool space = false,
                       std::shared_ptr<TestCipher> cipher = nullptr, std::int32_t length = 100,
                       std::size_t room = 4096)
      : f(room) {
    ParameterMetaData m;
    m.typeCode = ORVEX_SQLTYPE_NVARCHAR;
    m.length = length;
    m.cipher = std::move(cipher);
    t = std::make_unique<StringTranslator>(1, m, f.item, false, chop, space);
  }
  // The whole value through the input dispatcher.
  ORVEX_Retcode whole(int hostType, const Bytes& data, std::int64_t indicator,
                      std::int64_t bufferLength = 64, bool terminate = false) {
    return f.bindAndTranslate(*t, hostType, data, indicator, bufferLength, terminate);
  }
  ORVEX_Retcode piece(int hostType, const Bytes& data, bool continues) {
    std::int64_t indicator = static_cast<std::int64_t>(data.size());
    std::int64_t offset = continues ? -1 : 0;
    return t->putData(f.part, f.item, hostType, data.data(), &indicator, false, &offset);
  }
};

TEST(StringTranslatorInput, EveryHostEncodingWholeAgainstTheCodecs) {
  for (const StringCESU8Row& r : STRING_CESU8_ROWS) {
    Translation x;
    const Bytes in = unhex(r.host);
    ASSERT_EQ(x.whole(r.host_type, in, static_cast<std::int64_t>(in.size())), ORVEX_OK)
        << r.group << "/" << r.id;
    EXPECT_EQ(x.f.row(), stringField(r.cesu8)) << r.group << "/" << r.id;
  }
}

TEST(StringTranslatorInput, EveryHostEncodingSplitAtEveryPosition) {
  for (const StringCESU8Row& r : STRING_CESU8_ROWS) {
    const int h = r.host_type;
    if (h == ORVEX_HOSTTYPE_UCS4_BE || h == ORVEX_HOSTTYPE_UCS4_LE) continue;  // no pieces
    const Bytes in = unhex(r.host);
    if (in.size() > 40) continue;
    const std::size_t unit = h == ORVEX_HOSTTYPE_UCS2_BE || h == ORVEX_HOSTTYPE_UCS2_LE ? 2 : 1;
    for (std::size_t at = 0; at <= in.size(); at += unit) {
      // UTF-8 is split between sequences only: a piece is converted alone.
      if (h == ORVEX_HOSTTYPE_UTF8 && at < in.size() && (in[at] & 0xC0) == 0x80) continue;
      Translation x;
      const Bytes first(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(at));
      const Bytes second(in.begin() + static_cast<std::ptrdiff_t>(at), in.end());
      ASSERT_EQ(x.piece(h, first, false), ORVEX_OK) << r.group << "/" << r.id << " " << at;
      ASSERT_EQ(x.piece(h, second, true), ORVEX_OK) << r.group << "/" << r.id << " " << at;
      const std::size_t n = std::string(r.cesu8).size() / 2;
      char header[48];
      std::snprintf(header, sizeof header, "1DF7%08X", __builtin_bswap32(static_cast<unsigned>(n)));
      EXPECT_EQ(x.f.row(), header + std::string(r.cesu8)) << r.group << "/" << r.id << " " << at;
    }
  }
}

TEST(StringTranslatorInput, LengthIndicatorsChoppingAndBlanks) {
  struct Row {
    const char* id;
    int hostType;
    const char* data;
    std::int64_t indicator;  // INT64_MIN: none
    std::int64_t bufferLength;
    bool terminate;
    bool chop;
    bool space;
    ORVEX_Retcode result;
    int error;
    const char* row;
  };
  const Row rows[] = {
      {"empty_space_on", 2, "", 0, 8, false, false, true, ORVEX_OK, -1, "1D0120"},
      {"empty_space_off", 2, "", 0, 8, false, false, false, ORVEX_OK, -1, "1D00"},
      {"chop", 2, "616263202020", 6, 8, false, true, false, ORVEX_OK, -1, "1D03616263"},
      {"chop_all", 2, "202020", 3, 8, false, true, false, ORVEX_OK, -1, "1D00"},
      {"chop_all_space", 2, "202020", 3, 8, false, true, true, ORVEX_OK, -1, "1D0120"},
      {"no_chop", 2, "6120", 2, 8, false, false, false, ORVEX_OK, -1, "1D026120"},
      {"latin1", 2, "636166E9", 4, 8, false, false, false, ORVEX_OK, -1, "1D05636166C3A9"},
      {"strict", 33, "636166E9", 4, 8, false, false, false, ORVEX_NOT_OK, 31, ""},
      {"strict_ok", 33, "636166", 3, 8, false, false, false, ORVEX_OK, -1, "1D03636166"},
      {"indicator_-4", 2, "61", -4, 8, false, false, false, ORVEX_NOT_OK, 71, ""},
      {"nts", 2, "616200", -3, 4, false, false, false, ORVEX_OK, -1, "1D026162"},
      {"terminate", 2, "61620063", INT64_MIN, 4, true, false, false, ORVEX_OK, -1, "1D026162"},
      {"buffer_length", 2, "61620063", INT64_MIN, 4, false, false, false, ORVEX_OK, -1,
       "1D0461620063"},
      {"ucs2_chop", 20, "00610020", 4, 8, false, true, false, ORVEX_OK, -1, "1D0161"},
      {"ucs4_chop", 42, "6100000020000000", 8, 8, false, true, false, ORVEX_OK, -1, "1D0161"},
      {"utf8_chop_space", 4, "20", 1, 8, false, true, true, ORVEX_OK, -1, "1D0120"},
      {"cesu8_space", 37, "", 0, 8, false, false, true, ORVEX_OK, -1, "1D0120"},
      {"ucs2_space", 21, "", 0, 8, false, false, true, ORVEX_OK, -1, "1D0120"},
      {"cesu8_unchecked", 37, "80FF", 2, 8, false, false, false, ORVEX_OK, -1, "1D0280FF"},
  };
  for (const Row& r : rows) {
    Translation x(r.chop, r.space);
    EXPECT_EQ(x.whole(r.hostType, unhex(r.data), r.indicator, r.bufferLength, r.terminate),
              r.result)
        << r.id;
    EXPECT_EQ(x.f.lastRuntimeError(), r.error) << r.id;
    EXPECT_EQ(x.f.row(), r.row) << r.id;
  }
}

TEST(StringTranslatorInput, NullDataPointers) {
  // Empty values may come without a buffer; anything that would be read or
  // searched may not.
  struct Row {
    int hostType;
    std::int64_t indicator;
    std::int64_t bufferLength;
    bool terminate;
    bool encrypted;
    ORVEX_Retcode result;
    int error;
    const char* row;
  };
  const Row rows[] = {
      {2, 0, 0, false, false, ORVEX_OK, -1, "1D00"},
      {4, 0, 10, false, false, ORVEX_OK, -1, "1D00"},
      {2, 0, 0, false, true, ORVEX_NOT_OK, 40, ""},
      {4, 0, 0, false, true, ORVEX_NOT_OK, 40, ""},
      {2, NTS, 0, false, false, ORVEX_NOT_OK, 40, ""},        // a zero search
      {20, INT64_MIN, 0, true, false, ORVEX_NOT_OK, 40, ""},  // a zero search
      {2, INT64_MIN, 0, false, false, ORVEX_OK, -1, "1D00"},
  };
  for (const Row& r : rows) {
    Translation x(false, false, r.encrypted ? std::make_shared<TestCipher>(2) : nullptr);
    std::int64_t indicator = r.indicator;
    Parameter p;
    p.hostType = r.hostType;
    p.lengthIndicator = r.indicator == INT64_MIN ? nullptr : &indicator;
    p.bufferLength = r.bufferLength;
    p.terminate = r.terminate;
    EXPECT_EQ(x.t->translateInput(x.f.part, p, x.f.item, 0, 0), r.result) << r.hostType;
    EXPECT_EQ(x.f.lastRuntimeError(), r.error) << r.hostType << " " << r.indicator;
    EXPECT_EQ(x.f.row(), r.row) << r.hostType;
  }
  // A piece with a length but no data is refused, not read.
  Translation x;
  std::int64_t indicator = 5;
  std::int64_t offset = 0;
  EXPECT_EQ(
      x.t->putData(x.f.part, x.f.item, ORVEX_HOSTTYPE_UTF8, nullptr, &indicator, false, &offset),
      ORVEX_NOT_OK);
  EXPECT_EQ(x.f.lastRuntimeError(), 40);
}

TEST(StringTranslatorInput, Pieces) {
  {
    // Trailing blanks of each ASCII piece are chopped on their own.
    Translation x(true);
    ASSERT_EQ(x.piece(ORVEX_HOSTTYPE_ASCII, unhex("616220"), false), ORVEX_OK);
    ASSERT_EQ(x.piece(ORVEX_HOSTTYPE_ASCII, unhex("6364"), true), ORVEX_OK);
    EXPECT_EQ(x.f.row(), "1DF70400000061626364");
  }
  {
    // The whole UCS-2 value is chopped, its pieces are not.
    Translation x(true);
    ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_UCS2_BE, unhex("00610020"), 4), ORVEX_OK);
    EXPECT_EQ(x.f.row(), "1D0161");
    Translation y(true);
    ASSERT_EQ(y.piece(ORVEX_HOSTTYPE_UCS2_BE, unhex("00610020"), false), ORVEX_OK);
    EXPECT_EQ(y.f.row(), "1DF7020000006120");
  }
  for (int h : {2, 4, 20, 21, 37}) {
    // An empty piece adds one blank with SPACEOPTION, in every encoding.
    Translation x(false, true);
    ASSERT_EQ(x.piece(h, {}, false), ORVEX_OK) << h;
    ASSERT_EQ(x.piece(h, {}, true), ORVEX_OK) << h;
    EXPECT_EQ(x.f.row(), "1DF7020000002020") << h;
  }
  {
    Translation x;
    ASSERT_EQ(x.f.part.addParameter(29, 4, false), 0);  // an unfinished value
    x.f.part.currentDataLength = 4;
    EXPECT_EQ(x.piece(ORVEX_HOSTTYPE_CESU8, unhex("41"), false), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastErrorText(),
              "Conversion of parameter/column (1) from data type CESU8 to NVARCHAR failed");
  }
  {
    Translation x;
    EXPECT_EQ(x.piece(ORVEX_HOSTTYPE_ASCII_7BIT, unhex("E9"), false), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastRuntimeError(), 31);
  }
  {
    // A first piece without room: 5, nothing written.
    Translation x(false, false, nullptr, 100, 6);
    EXPECT_EQ(x.piece(ORVEX_HOSTTYPE_ASCII, unhex("41"), false), ORVEX_BUFFER_FULL);
    EXPECT_EQ(x.f.part.usedLength, 0u);
  }
}

TEST(StringTranslatorInput, EncryptedColumns) {
  {
    // NVARCHAR(3): four characters are too many; U+1F600 counts once.
    Translation x(false, false, std::make_shared<TestCipher>(2), 3);
    EXPECT_EQ(x.whole(ORVEX_HOSTTYPE_ASCII, unhex("61626364"), 4), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastErrorText(), "inserted value too large for column 1: *** (encrypted)");
    EXPECT_EQ(x.f.part.usedLength, 0u);
    EXPECT_EQ(x.whole(ORVEX_HOSTTYPE_ASCII, unhex("616263"), 3), ORVEX_OK);
    EXPECT_EQ(x.f.row(), "5A04023B3839");
    x.f.resetPart();
    EXPECT_EQ(x.whole(ORVEX_HOSTTYPE_UTF8, unhex("F09F98806162"), 6), ORVEX_OK);
  }
  {
    // Random encryption: the plaintext is 1 followed by the value; UCS-2
    // input is converted to CESU-8 first.
    auto cipher = std::make_shared<TestCipher>(1);
    Translation x(false, false, cipher);
    ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_UCS2_LE, unhex("3DD800DE"), 4), ORVEX_OK);
    EXPECT_EQ(upperHex(cipher->lastPlaintext), "01EDA0BDEDB880");
    EXPECT_EQ(x.f.part.usedLength, 2u + 8u);
    ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_CESU8, unhex("41"), 1), ORVEX_OK);
    EXPECT_EQ(upperHex(cipher->lastPlaintext), "0141");
  }
  {
    // No memory for the random-encryption plaintext.
    auto cipher = std::make_shared<TestCipher>(1);
    Translation x(false, false, cipher);
    x.f.allocator.fail_after(0);
    EXPECT_EQ(x.whole(ORVEX_HOSTTYPE_ASCII, unhex("41"), 1), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.error.getErrorCode(0), -10760);
    EXPECT_EQ(x.f.part.usedLength, 0u);
  }
}

TEST(StringTranslatorInput, TheWriterNamesWhyItRefusesAValue) {
  Translation x;
  ASSERT_EQ(x.f.part.addParameter(29, 1, false), 0);  // a value still open
  EXPECT_EQ(x.t->addDataToParametersPart(x.f.part, 29, "a", 1, x.f.item), ORVEX_NOT_OK);
  EXPECT_EQ(x.f.lastRuntimeError(), 33);
  Translation full(false, false, nullptr, 100, 2);
  EXPECT_EQ(full.t->addDataToParametersPart(full.f.part, 29, "a", 1, full.f.item),
            ORVEX_BUFFER_FULL);
  EXPECT_EQ(full.f.lastRuntimeError(), -1);
}

TEST(StringTranslatorInput, AlphanumWritesStrings) {
  TranslatorFixture f;
  ParameterMetaData m;
  m.typeCode = ORVEX_SQLTYPE_ALPHANUM;
  m.length = 10;
  AlphanumTranslator t(1, m, f.item, false, false, false);
  std::int64_t indicator = 2;
  EXPECT_EQ(t.translateAsciiInput(f.part, f.item, "12", &indicator, 2, false, false), ORVEX_OK);
  EXPECT_EQ(f.row(), "1D023132");
}

}  // namespace
}  // namespace ORVEX::Conversion
