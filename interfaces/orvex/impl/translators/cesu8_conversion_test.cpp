// Character conversion to CESU-8 against the tables of Python's codecs
// (testing/cesu8_rows.inc), the UTF-8 decoding rules, the STRING fields
// and their headers, appending pieces and the trailing-blank check.
#include "interfaces/orvex/impl/translators/cesu8_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interfaces/orvex/impl/translators/character_field_writer.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TranslatorFixture;
using testing::unhex;
using testing::upperHex;

struct CESU8Row {
  const char* group;
  const char* id;
  int host_type;
  const char* host;
  const char* cesu8;
};
const CESU8Row CESU8_ROWS[] = {
#include "interfaces/orvex/impl/translators/testing/cesu8_rows.inc"
};

std::string convert(SourceEncoding source, const Bytes& in, CESU8Scan* scanOut = nullptr) {
  const CESU8Scan scan = scanCESU8Length(source, in.data(), in.data() + in.size());
  std::string out(scan.length + 8, '\x55');
  const std::uint64_t n = writeCESU8(source, in.data(), in.data() + in.size(), scan.sevenBit,
                                     reinterpret_cast<std::uint8_t*>(out.data()));
  EXPECT_EQ(n, scan.length);
  EXPECT_EQ(out.substr(scan.length), std::string(8, '\x55'));  // nothing written past it
  if (scanOut != nullptr) *scanOut = scan;
  return upperHex(out.data(), scan.length);
}

TEST(CESU8Conversion, EveryHostEncodingAgainstTheCodecs) {
  for (const CESU8Row& r : CESU8_ROWS) {
    if (r.host_type == ORVEX_HOSTTYPE_CESU8) continue;  // copied, not converted
    const Bytes in = unhex(r.host);
    CESU8Scan scan;
    EXPECT_EQ(convert(sourceEncodingOf(r.host_type), in, &scan), r.cesu8) << r.group << "/" << r.id;
    bool sevenBit = true;
    for (std::uint8_t b : unhex(r.cesu8)) sevenBit = sevenBit && b < 0x80;
    EXPECT_EQ(scan.sevenBit, sevenBit) << r.group << "/" << r.id;
  }
}

TEST(CESU8Conversion, UTF8DecodingRules) {
  struct Row {
    const char* in;
    const char* out;
    bool sevenBit;
  };
  const Row rows[] = {
      {"F09F9880", "EDA0BDEDB880", false},     // U+1F600
      {"6162806364", "616200", true},          // a lead byte 80-BF ends the range
      // ... also behind a run of 7-bit bytes longer than eight
      {"30313233343536373839BF41", "3031323334353637383900", true},
      {"61E282", "6100", true},                // a truncated sequence
      {"C181", "41", true},                    // overlong forms pass by value
      {"EDA080", "EDA080", false},             // so do encoded surrogates
      {"F8888080 80", "EDAF80EDB080", false},  // a five-byte form: U+200000, six-byte masks
  };
  for (const Row& r : rows) {
    CESU8Scan scan;
    EXPECT_EQ(convert(SourceEncoding::UTF8, unhex(r.in), &scan), r.out) << r.in;
    EXPECT_EQ(scan.sevenBit, r.sevenBit) << r.in;
  }
}

TEST(CESU8Conversion, PartialUnitsAreNotRead) {
  EXPECT_EQ(convert(SourceEncoding::UCS2_BE, unhex("004100")), "41");
  EXPECT_EQ(convert(SourceEncoding::UCS4_LE, unhex("41000000 4200")), "41");
  EXPECT_EQ(convert(SourceEncoding::UCS4_BE, unhex("000000")), "");
}

TEST(CESU8Conversion, WellFormedness) {
  const std::pair<const char*, bool> rows[] = {
      {"", true},
      {"C3", false},
      {"80", false},
      {"EDA08041", false},
      {"EDB080", false},
      {"F09F9880", true},
      {"EDA0BDEDB880", true},
      {"00", true},
      {"EDA0BDE282AC", false},
      {"41C3A9", true},
  };
  for (const auto& [bytes, valid] : rows) {
    const Bytes b = unhex(bytes);
    EXPECT_EQ(isValidCESU8(b.data(), b.size()), valid) << bytes;
  }
}

class CharacterFields : public ::testing::Test {
 protected:
  ParameterMetaData meta() const {
    ParameterMetaData m;
    m.typeCode = ORVEX_SQLTYPE_NVARCHAR;
    m.length = 100;
    return m;
  }
};

// The STRING field of every ASCII and UTF-8 text of the codec tables:
// seven-bit texts are copied as they are checked, any other is converted.
TEST_F(CharacterFields, EveryAsciiAndUtf8TextAsItsFieldAgainstTheCodecs) {
  std::size_t written = 0;
  for (const CESU8Row& r : CESU8_ROWS) {
    if (r.host_type != ORVEX_HOSTTYPE_ASCII && r.host_type != ORVEX_HOSTTYPE_UTF8) continue;
    const std::string cesu8 = upperHex(unhex(r.cesu8).data(), unhex(r.cesu8).size());
    if (cesu8.size() / 2 > 245) continue;  // a one-byte length header below
    SCOPED_TRACE(std::string(r.group) + "/" + r.id);
    TranslatorFixture f(1000);
    Translator t(1, meta(), f.item);
    const Bytes in = unhex(r.host);
    ASSERT_EQ(GenericTranslator::addCharacterData(t, f.part, f.item, sourceEncodingOf(r.host_type),
                                                  in.data(), in.data() + in.size(), true, false,
                                                  false, false),
              ORVEX_OK);
    EXPECT_EQ(
        f.row(),
        "1D" + upperHex(Bytes{static_cast<std::uint8_t>(cesu8.size() / 2)}.data(), 1) + cesu8);
    ++written;
  }
  EXPECT_GT(written, 10u);
  // A UTF-8 text whose CESU-8 is shorter than itself (a lead byte 80-BF
  // ends it) fits a room its own length would not.
  TranslatorFixture f(5);
  Translator t(1, meta(), f.item);
  const Bytes in = unhex("6162806364");
  ASSERT_EQ(GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::UTF8, in.data(),
                                                in.data() + in.size(), true, false, false, false),
            ORVEX_OK);
  EXPECT_EQ(f.row(), "1D03616200");
}

TEST_F(CharacterFields, HeaderFormsOfTheFieldAndRoom) {
  struct Row {
    std::size_t length;
    bool longForm;
    const char* header;
  };
  const Row rows[] = {
      {0, false, "1D00"},         {245, false, "1DF5"},           {246, false, "1DF6F600"},
      {65535, false, "1DF6FFFF"}, {65536, false, "1DF700000100"}, {3, true, "1DF703000000"},
  };
  for (const Row& r : rows) {
    TranslatorFixture f(70000);
    Translator t(1, meta(), f.item);
    const Bytes value(r.length, 'a');
    ASSERT_EQ(GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::ASCII,
                                                  value.data(), value.data() + value.size(), true,
                                                  false, r.longForm, false),
              ORVEX_OK);
    const std::string row = f.row();
    EXPECT_EQ(row.substr(0, std::string(r.header).size()), r.header);
    EXPECT_EQ(row.size(), std::string(r.header).size() + 2 * r.length);
  }
  // A value that does not fit is not written; the row stays as it was.
  TranslatorFixture f(5);
  Translator t(1, meta(), f.item);
  const Bytes value = unhex("C3A9C3A9");  // 4 ASCII bytes become 8
  EXPECT_EQ(
      GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::ASCII, value.data(),
                                          value.data() + 2, true, false, false, false),
      ORVEX_BUFFER_FULL);
  EXPECT_EQ(f.part.usedLength + f.part.currentHeaderLength + f.part.lastValueLength, 0u);
  EXPECT_EQ(f.lastRuntimeError(), -1);
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "abcd", 4,
                                                    ORVEX_HOSTTYPE_ASCII, true, false, false),
            ORVEX_BUFFER_FULL);
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "abc", 3,
                                                    ORVEX_HOSTTYPE_ASCII, true, false, false),
            ORVEX_OK);
  EXPECT_EQ(f.row(), "1D03616263");
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "a", 0x80000000ll,
                                                    ORVEX_HOSTTYPE_ASCII, true, false, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 67);
}

TEST_F(CharacterFields, AnOpenFieldRefusesANewValue) {
  TranslatorFixture f;
  Translator t(4, meta(), f.item);
  ASSERT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "ab", 2,
                                                    ORVEX_HOSTTYPE_ASCII, false, false, false),
            ORVEX_OK);
  const Bytes v = unhex("00E9");
  EXPECT_EQ(GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::UCS2_BE,
                                                v.data(), v.data() + 2, true, false, false, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.lastErrorText(),
            "Conversion of parameter/column (4) from data type UCS2 (BE) to NVARCHAR failed");
  EXPECT_EQ(f.openField(), "1D026162");
}

TEST_F(CharacterFields, AppendingRewritesTheLongLength) {
  TranslatorFixture f(6 + 3 + 3);
  Translator t(2, meta(), f.item);
  ASSERT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "abc", 3,
                                                    ORVEX_HOSTTYPE_ASCII, true, false, true),
            ORVEX_OK);
  // The piece fits exactly into the room left: it is taken.
  const Bytes piece = unhex("00E9");
  ASSERT_EQ(
      GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::UCS2_BE, piece.data(),
                                          piece.data() + 2, true, true, false, false),
      ORVEX_OK);
  EXPECT_EQ(f.row(), "1DF705000000616263C3A9");
  EXPECT_EQ(f.part.usedLength, 11u);
  EXPECT_EQ(f.part.lastValueLength, 5u);
  // One more byte does not fit: error 32 naming the source, row unchanged.
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "xy", 2, ORVEX_HOSTTYPE_UTF8,
                                                    true, true, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.lastErrorText(), "Conversion of parameter/column (2) to UTF8 failed");
  EXPECT_EQ(f.row(), "1DF705000000616263C3A9");
}

// A converted piece is taken when it exactly fills the room left behind
// the value (its earlier bytes are not counted a second time); one byte
// more is refused with error 32, which names BINARY whatever the source,
// and leaves the row as it was. The copying writer names its host type.
TEST_F(CharacterFields, AnAppendFillsTheRoomExactlyAndOneByteMoreIsRefused) {
  struct Piece {
    SourceEncoding source;
    const char* host;
    const char* cesu8;
  };
  const Piece pieces[] = {
      {SourceEncoding::ASCII, "6465", "6465"},
      {SourceEncoding::UTF8, "C3A9", "C3A9"},
      {SourceEncoding::UTF8, "F09F9880", "EDA0BDEDB880"},
      {SourceEncoding::UCS2_BE, "00E9", "C3A9"},
      {SourceEncoding::UCS2_LE, "E900", "C3A9"},
      {SourceEncoding::UCS4_LE, "00F60100", "EDA0BDEDB880"},
      {SourceEncoding::UCS4_BE, "0001F600", "EDA0BDEDB880"},
  };
  for (const Piece& p : pieces) {
    const Bytes in = unhex(p.host);
    const std::size_t piece = unhex(p.cesu8).size();
    for (const bool oneByteShort : {false, true}) {
      SCOPED_TRACE(std::string(p.host) + (oneByteShort ? ", one byte short" : ", exact"));
      TranslatorFixture f(6 + 3 + piece - (oneByteShort ? 1 : 0));
      Translator t(3, meta(), f.item);
      ASSERT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "abc", 3,
                                                        ORVEX_HOSTTYPE_ASCII, true, false, true),
                ORVEX_OK);
      const ORVEX_Retcode rc = GenericTranslator::addCharacterData(
          t, f.part, f.item, p.source, in.data(), in.data() + in.size(), true, true, false, false);
      if (!oneByteShort) {
        EXPECT_EQ(rc, ORVEX_OK);
        char length[3];
        std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(3 + piece));
        EXPECT_EQ(f.row(), std::string("1DF7") + length + "000000616263" + p.cesu8);
        EXPECT_EQ(f.part.usedLength, 6u + 3u + piece);
        EXPECT_EQ(f.part.lastValueLength, 3u + piece);
        continue;
      }
      EXPECT_EQ(rc, ORVEX_NOT_OK);
      EXPECT_EQ(f.lastErrorText(), "Conversion of parameter/column (3) to BINARY failed");
      EXPECT_EQ(f.row(), "1DF703000000616263");
      EXPECT_EQ(f.part.usedLength, 9u);
      // The bytes as they are, through the copying writer: its own host type.
      const Bytes converted = unhex(p.cesu8);
      EXPECT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, converted.data(), piece,
                                                        ORVEX_HOSTTYPE_CESU8, true, true, false),
                ORVEX_NOT_OK);
      EXPECT_EQ(f.lastErrorText(), "Conversion of parameter/column (3) to CESU8 failed");
    }
  }
}

TEST_F(CharacterFields, AppendingNeedsTheLastValueInTheLongForm) {
  TranslatorFixture f;
  Translator t(2, meta(), f.item);
  // Started with the short header: its one length byte cannot be rewritten.
  ASSERT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "abc", 3,
                                                    ORVEX_HOSTTYPE_ASCII, true, false, false),
            ORVEX_OK);
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(t, f.part, f.item, "de", 2,
                                                    ORVEX_HOSTTYPE_ASCII, true, true, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 32);
  EXPECT_EQ(f.row(), "1D03616263");
  // A long value with another field written behind it.
  TranslatorFixture g;
  Translator u(2, meta(), g.item);
  ASSERT_EQ(GenericTranslator::fastAddCharacterData(u, g.part, g.item, "abc", 3,
                                                    ORVEX_HOSTTYPE_ASCII, true, false, true),
            ORVEX_OK);
  ASSERT_EQ(g.part.addParameter(ORVEX_SQLTYPE_INT | 0x80, 0, false), 0);
  g.part.finishField();
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(u, g.part, g.item, "de", 2,
                                                    ORVEX_HOSTTYPE_ASCII, true, true, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(g.row(), "1DF70300000061626383");
  // Nothing written yet at all.
  TranslatorFixture h;
  EXPECT_EQ(GenericTranslator::fastAddCharacterData(u, h.part, h.item, "de", 2,
                                                    ORVEX_HOSTTYPE_ASCII, true, true, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(h.part.usedLength, 0u);
}

// The connection's facts as the report asks for them, each telling.
class ReportedConnection final : public ConnectionDiagnosticsSource {
 public:
  ConnectionDiagnostics connectionDiagnostics() const noexcept override {
    ConnectionDiagnostics d;
    d.sqlModeName = "ORACLE";
    d.setSqlModeCount = 3;
    d.initCount = 2;
    d.initialConnect = {1, 2024, 2, 5, 9, 8, 7, 6, 5};
    d.lastConnect = {1, 2024, 12, 1, 31, 23, 59, 58, 999};
    // the disconnect and the communication error never happened
    d.propertyDataFormatSupport = "4";
    d.propertySqlMode = "ORACLE";
    return d;
  }
};

TEST_F(CharacterFields, TrailingBlankCheck) {
  TranslatorFixture f;
  f.settings.chopBlanksInput = true;  // the connection's flag; the translator's is off
  f.settings.dataFormatVersion = 4;
  Translator t(9, meta(), f.item);
  const Bytes value = unhex("616220");
  EXPECT_EQ(
      GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::UTF8, value.data(),
                                          value.data() + 3, true, false, false, true),
      ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 210);
  const std::string report =
      "Internal Error: BUG189280 Trailing blank not chopped as expected\n"
      "everCorvid: 0\nSQLMODE: INTERNAL\nsetSqlMode#: 0\nconn.chop: 1\ntran.chop: 0\n"
      "init#: 0\ninitial  connect at: \nlast [re]connect at: \ndisconnect at: \n"
      "lastCommErr at:  \nconn.dfv: 4\nconn.prop.dfv: null\nconn.prop.sqlmode: null\n"
      "conn.prop.chop: null\n7bit: 1\nparam index: 9\nCESU8 bytes: 3\nstr: \"ab \"\n"
      "hex:\n616220";
  EXPECT_EQ(f.lastErrorText(), report);
  // The connection's own facts, and the flag that it was ever in the
  // business-suite mode, which alone makes the check apply.
  const ReportedConnection connection;
  f.settings.diagnostics = &connection;
  f.settings.chopBlanksInput = false;
  f.settings.everBusinessSuiteMode = true;
  EXPECT_EQ(
      GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::UTF8, value.data(),
                                          value.data() + 3, true, false, false, true),
      ORVEX_NOT_OK);
  EXPECT_NE(f.lastErrorText().find(
                "\neverCorvid: 1\nSQLMODE: ORACLE\nsetSqlMode#: 3\nconn.chop: 0\ntran.chop: 0\n"
                "init#: 2\ninitial  connect at: 2024-02-09 08:07:06.005000\n"
                "last [re]connect at: 2024-12-31 23:59:58.999000\ndisconnect at: \n"
                "lastCommErr at:  \nconn.dfv: 4\nconn.prop.dfv: 4\nconn.prop.sqlmode: ORACLE\n"
                "conn.prop.chop: null\n7bit: 1\n"),
            std::string::npos)
      << f.lastErrorText();
  f.settings.everBusinessSuiteMode = false;
  f.settings.chopBlanksInput = true;
  // The value is not left in the row.
  EXPECT_EQ(f.part.usedLength + f.part.currentHeaderLength + f.part.currentDataLength, 0u);
  // Long values: 199 bytes quoted, 200 in hexadecimal, line feeds every 16.
  const Bytes longValue(300, 0x20);
  EXPECT_EQ(GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::ASCII,
                                                longValue.data(), longValue.data() + 300, true,
                                                false, false, true),
            ORVEX_NOT_OK);
  const std::string longText = f.lastErrorText();
  EXPECT_NE(longText.find("str: \"" + std::string(199, ' ') + "\"...\nhex:\n2020"),
            std::string::npos);
  EXPECT_EQ(longText.substr(longText.size() - 19), "2020202020202020...");
  // Not applicable: no flag, or no trailing blank.
  f.settings.chopBlanksInput = false;
  EXPECT_EQ(
      GenericTranslator::addCharacterData(t, f.part, f.item, SourceEncoding::UTF8, value.data(),
                                          value.data() + 3, true, false, false, true),
      ORVEX_OK);
}

}  // namespace
}  // namespace ORVEX::Conversion
