// The fields the translators write, as the test server reads them: one row
// of a parameters part written through the real translators (character
// values of every host encoding, the lengths at the edges of the three
// length headers, pieces, NULLs, binary values and hexadecimal text) is
// handed to the test server's `parameter_fields decode`, an independent
// reading of the field layout, and each field alone is compared with what
// its `encode` writes for the same host value (all in one `batch` process).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/translators/testing/parameter_fields_reference.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/sql_type.h"
#include "testing_support/hex_text.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::runParameterFieldsBatch;
using testing::TranslatorFixture;
using testing::unhex;

// One parameter: its type code, the host value and what the field must hold.
struct ServerFieldCase {
  const char* id;
  std::uint8_t sqlType;  // the parameter's type code
  int spatialTypes;      // the connection's SPATIALTYPES
  int hostType;          // ORVEX_HOSTTYPE_*
  const char* hostName;  // encode's HOST; "NULL" for a NULL value
  const char* hostHex;   // the host bytes, `repeat` times; "|" splits pieces (putData)
  int repeat;
  // The decoded line: type code, header length (type code included),
  // value hex (`repeat` times; its length is the value length, -1 for
  // NULL) and code points (the unit `repeat` times, blank-separated).
  int typeCode;
  int headerLength;
  const char* valueHex;
  const char* codePoints;
};

constexpr std::uint8_t VARCHAR1 = ORVEX_SQLTYPE_VARCHAR1;
constexpr std::uint8_t NVARCHAR = ORVEX_SQLTYPE_NVARCHAR;
constexpr std::uint8_t VARBINARY = ORVEX_SQLTYPE_VARBINARY;
constexpr std::uint8_t SHORTTEXT = ORVEX_SQLTYPE_SHORTTEXT;
constexpr std::uint8_t ALPHANUM = ORVEX_SQLTYPE_ALPHANUM;
constexpr std::uint8_t ST_GEOMETRY = ORVEX_SQLTYPE_ST_GEOMETRY;
constexpr std::uint8_t ST_POINT = ORVEX_SQLTYPE_ST_POINT;
constexpr int ASCII = ORVEX_HOSTTYPE_ASCII;
constexpr int UTF8 = ORVEX_HOSTTYPE_UTF8;
constexpr int UCS2BE = ORVEX_HOSTTYPE_UCS2_BE;
constexpr int UCS2LE = ORVEX_HOSTTYPE_UCS2_LE;
constexpr int UCS4BE = ORVEX_HOSTTYPE_UCS4_BE;
constexpr int UCS4LE = ORVEX_HOSTTYPE_UCS4_LE;
constexpr int CESU8 = ORVEX_HOSTTYPE_CESU8;
constexpr int BINARY = ORVEX_HOSTTYPE_BINARY;

// a, e acute, the euro sign and U+1F600 in each host encoding; CESU-8
// writes U+1F600 as the two 3-byte sequences of D83D DE00.
#define MIXED_CESU8 "61c3a9e282aceda0bdedb880"
#define MIXED_POINTS "U+0061 U+00E9 U+20AC U+1F600"
const ServerFieldCase SERVER_FIELD_CASES[] = {
    {"ascii", VARCHAR1, 0, ASCII, "ASCII", "616263", 1, 29, 2, "616263", "U+0061 U+0062 U+0063"},
    {"ascii-latin1", NVARCHAR, 0, ASCII, "ASCII", "636166e9", 1, 29, 2, "636166c3a9",
     "U+0063 U+0061 U+0066 U+00E9"},
    {"utf8", NVARCHAR, 0, UTF8, "UTF8", "61c3a9e282acf09f9880", 1, 29, 2, MIXED_CESU8,
     MIXED_POINTS},
    {"ucs2le", NVARCHAR, 0, UCS2LE, "UCS2LE", "6100e900ac203dd800de", 1, 29, 2, MIXED_CESU8,
     MIXED_POINTS},
    {"ucs2be", NVARCHAR, 0, UCS2BE, "UCS2BE", "006100e920acd83dde00", 1, 29, 2, MIXED_CESU8,
     MIXED_POINTS},
    {"ucs4le", NVARCHAR, 0, UCS4LE, "UCS4LE", "61000000e9000000ac20000000f60100", 1, 29, 2,
     MIXED_CESU8, MIXED_POINTS},
    {"ucs4be", NVARCHAR, 0, UCS4BE, "UCS4BE", "00000061000000e9000020ac0001f600", 1, 29, 2,
     MIXED_CESU8, MIXED_POINTS},
    {"cesu8", NVARCHAR, 0, CESU8, "CESU8", MIXED_CESU8, 1, 29, 2, MIXED_CESU8, MIXED_POINTS},
    {"utf8-last-code-point", NVARCHAR, 0, UTF8, "UTF8", "f48fbfbf", 1, 29, 2, "edafbfedbfbf",
     "U+10FFFF"},
    {"ucs2be-lone-surrogate", NVARCHAR, 0, UCS2BE, "UCS2BE", "d800", 1, 29, 2, "eda080", "U+D800"},
    // The length headers: 1 byte up to 245, 246 and a uint16 up to 65535,
    // 247 and a uint32 above.
    {"length-0", VARCHAR1, 0, ASCII, "ASCII", "", 0, 29, 2, "", ""},
    {"length-245", VARCHAR1, 0, ASCII, "ASCII", "61", 245, 29, 2, "61", "U+0061"},
    {"length-246", VARCHAR1, 0, ASCII, "ASCII", "61", 246, 29, 4, "61", "U+0061"},
    {"length-65535", NVARCHAR, 0, UCS2LE, "UCS2LE", "6200", 65535, 29, 4, "62", "U+0062"},
    {"length-65536", NVARCHAR, 0, UTF8, "UTF8", "63", 65536, 29, 6, "63", "U+0063"},
    {"binary-length-246", VARBINARY, 0, BINARY, "BINARY", "ab", 246, 13, 4, "ab", ""},
    {"binary-length-65536", VARBINARY, 0, BINARY, "BINARY", "cd", 65536, 13, 6, "cd", ""},
    // Pieces (putData): the first piece starts the 5-byte header.
    {"pieces-ascii", NVARCHAR, 0, ASCII, "ASCII", "6162|63e9", 1, 29, 6, "616263c3a9",
     "U+0061 U+0062 U+0063 U+00E9"},
    {"pieces-ucs2le", NVARCHAR, 0, UCS2LE, "UCS2LE", "3dd8|00de", 1, 29, 6, "eda0bdedb880",
     "U+1F600"},
    {"pieces-binary", VARBINARY, 0, BINARY, "BINARY", "0102|0304", 1, 13, 6, "01020304", ""},
    // NULL: the NULL form of the parameter's type code as its translator
    // holds it (ST_GEOMETRY is VARBINARY without spatial types).
    {"null-varchar", VARCHAR1, 0, ASCII, "NULL", "", 1, 0x89, 1, nullptr, ""},
    {"null-nvarchar", NVARCHAR, 0, UTF8, "NULL", "", 1, 0x8B, 1, nullptr, ""},
    {"null-varbinary", VARBINARY, 0, BINARY, "NULL", "", 1, 0x8D, 1, nullptr, ""},
    {"null-st-geometry", ST_GEOMETRY, 0, BINARY, "NULL", "", 1, 0x8D, 1, nullptr, ""},
    // SHORTTEXT, ALPHANUM and the spatial types have no NULL form of their
    // own: NULL is that of the STRING or VARBINARY field their values use.
    {"null-shorttext", SHORTTEXT, 0, UTF8, "NULL", "", 1, 0x9D, 1, nullptr, ""},
    {"null-alphanum", ALPHANUM, 0, ASCII, "NULL", "", 1, 0x9D, 1, nullptr, ""},
    {"null-st-geometry-spatial", ST_GEOMETRY, 1, BINARY, "NULL", "", 1, 0x8D, 1, nullptr, ""},
    {"null-st-point-spatial", ST_POINT, 1, BINARY, "NULL", "", 1, 0x8D, 1, nullptr, ""},
    {"st-point-spatial", ST_POINT, 1, BINARY, "BINARY", "0101", 1, 13, 2, "0101", ""},
    // Binary values, and hexadecimal text into a VARBINARY.
    {"binary", VARBINARY, 0, BINARY, "BINARY", "00ff7f80", 1, 13, 2, "00ff7f80", ""},
    {"binary-empty", VARBINARY, 0, BINARY, "BINARY", "", 0, 13, 2, "", ""},
    {"st-point-binary", ST_POINT, 0, BINARY, "BINARY", "0101000000", 1, 13, 2, "0101000000", ""},
    {"hex-ascii", VARBINARY, 0, ASCII, "ASCII", "2020306146662009", 1, 13, 2, "0aff", ""},
    {"hex-utf8-odd", VARBINARY, 0, UTF8, "UTF8", "616263", 1, 13, 2, "0abc", ""},
    {"hex-ucs2le", VARBINARY, 0, UCS2LE, "UCS2LE", "300061004600660031003200", 1, 13, 2, "0aff12",
     ""},
    {"hex-ucs4be", VARBINARY, 0, UCS4BE, "UCS4BE", "0000004400000045", 1, 13, 2, "de", ""},
    {"hex-cesu8", VARBINARY, 0, CESU8, "CESU8", "3130", 1, 13, 2, "10", ""},
};
#undef MIXED_CESU8
#undef MIXED_POINTS

std::string repeated(const std::string& unit, int times, const char* separator = "") {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i == 0 ? "" : separator) + unit;
  return out;
}

std::vector<std::string> piecesOf(const std::string& hostHex) {
  std::vector<std::string> pieces;
  std::stringstream in(hostHex);
  for (std::string piece; std::getline(in, piece, '|');) pieces.push_back(piece);
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

bool isNull(const ServerFieldCase& c) { return std::string(c.hostName) == "NULL"; }

// The line `decode` prints for the field of case `c`.
std::string expectedLine(const ServerFieldCase& c) {
  if (isNull(c)) return std::to_string(c.typeCode) + "\t1\t-1\t\t";
  const std::string value = repeated(c.valueHex, c.repeat);
  return std::to_string(c.typeCode) + "\t" + std::to_string(c.headerLength) + "\t" +
         std::to_string(value.size() / 2) + "\t" + value + "\t" +
         repeated(c.codePoints, *c.codePoints == '\0' ? 0 : c.repeat, " ");
}

// Writes the value of case `c` into the fixture's row through a translator
// made for the parameter's type code, as a whole value or piece by piece.
void writeField(TranslatorFixture& f, const ServerFieldCase& c) {
  ParameterMetaData m;
  m.typeCode = c.sqlType;
  m.length = 100000;
  f.settings.spatialTypes = c.spatialTypes;
  TranslatorRef t = createTranslator(1, m, f.item, true);
  f.settings.spatialTypes = 0;
  ASSERT_NE(t, nullptr) << c.id;
  const std::vector<std::string> pieces = piecesOf(c.hostHex);
  if (isNull(c)) {
    ASSERT_EQ(f.bindAndTranslate(*t, c.hostType, {}, NULL_DATA, 0, false), ORVEX_OK) << c.id;
  } else if (pieces.size() == 1) {
    const Bytes data = unhex(repeated(c.hostHex, c.repeat).c_str());
    const auto n = static_cast<std::int64_t>(data.size());
    ASSERT_EQ(f.bindAndTranslate(*t, c.hostType, data, n, n, false), ORVEX_OK)
        << c.id << ": " << f.lastErrorText();
  } else {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Bytes data = unhex(pieces[i].c_str());
      std::int64_t indicator = static_cast<std::int64_t>(data.size());
      std::int64_t offset = i == 0 ? 0 : -1;
      ASSERT_EQ(t->putData(f.part, f.item, c.hostType, data.data(), &indicator, false, &offset),
                ORVEX_OK)
          << c.id << " piece " << i << ": " << f.lastErrorText();
    }
    Translator::finishPiecewiseValue(f.part);
  }
}

std::string lowerCase(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The `encode` command line of the host value of case `c`: under the type
// code its field carries (for NULL, the parameter's type code as its
// translator holds it); pieces under the 5-byte header (--long).
std::string encodeCommand(const ServerFieldCase& c) {
  const std::string type = std::to_string(c.typeCode & 0x7F);
  if (isNull(c)) return "encode " + type + " NULL";
  const std::vector<std::string> pieces = piecesOf(c.hostHex);
  std::string host;
  for (const std::string& p : pieces) host += p;
  const std::string data = repeated(host, c.repeat);
  return "encode " + type + " " + c.hostName + " " + (data.empty() ? "''" : data) +
         (pieces.size() > 1 ? " --long" : "");
}

TEST(ParameterFieldsServerDecoding, TheServerDecodesEveryFieldOfARow) {
  TranslatorFixture f(400000);
  std::vector<std::string> fields;  // each field's bytes, as lower-case hex
  for (const ServerFieldCase& c : SERVER_FIELD_CASES) {
    const std::uint32_t start = f.part.usedLength;
    writeField(f, c);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(f.part.currentHeaderLength, 0u) << c.id << ": the field is left open";
    fields.push_back(
        lowerCase(testing_support::upperHex(f.part.getRowAt(start), f.part.usedLength - start)));
  }
  std::vector<std::string> commands = {"decode " + f.row()};
  for (const ServerFieldCase& c : SERVER_FIELD_CASES) commands.push_back(encodeCommand(c));
  const std::vector<std::vector<std::string>> outputs = runParameterFieldsBatch(commands);
  ASSERT_EQ(outputs.size(), commands.size()) << outputs.back().back().substr(0, 2000);

  // The row decodes to one line per field, each what the case says.
  const std::vector<std::string>& lines = outputs[0];
  if (lines.size() != std::size(SERVER_FIELD_CASES) + 1) {
    ADD_FAILURE() << "decode printed " << lines.size() << " lines:\n"
                  << lines.front().substr(0, 2000) << "\n"
                  << lines.back();
  } else {
    EXPECT_EQ(lines.back(), "exit 0");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      const ServerFieldCase& c = SERVER_FIELD_CASES[i];
      const std::string expected = expectedLine(c);
      EXPECT_TRUE(lines[i] == expected) << c.id << ":\n  decoded  " << lines[i].substr(0, 300)
                                        << "\n  expected " << expected.substr(0, 300);
    }
  }
  // Each field alone is what `encode` writes for the same host value.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ServerFieldCase& c = SERVER_FIELD_CASES[i];
    const std::vector<std::string> expected = {fields[i], "exit 0"};
    EXPECT_TRUE(outputs[i + 1] == expected)
        << c.id << ":\n  encode  " << outputs[i + 1].front().substr(0, 300) << "\n  written "
        << fields[i].substr(0, 300);
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
