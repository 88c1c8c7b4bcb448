// The binary translator: binary host data and hexadecimal text of every
// character host encoding (against bytes.fromhex of testing/
// hex_text_rows.inc), spatial types, headers, encrypted columns and pieces.
#include "interfaces/orvex/impl/translators/binary/binary_translator.h"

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

struct HexRow {
  const char* group;
  const char* id;
  int host_type;
  const char* text;
  bool valid;
  const char* bytes;
  const char* upper;
};
const HexRow HEX_ROWS[] = {
#include "interfaces/orvex/impl/translators/testing/hex_text_rows.inc"
};

struct Binary {
  TranslatorFixture f;
  std::unique_ptr<BinaryTranslator> t;
  explicit Binary(std::uint8_t typeCode = ORVEX_SQLTYPE_VARBINARY,
                  std::shared_ptr<TestCipher> cipher = nullptr, std::int32_t length = 100000,
                  std::size_t room = 70000, std::int32_t spatialTypes = 0)
      : f(room) {
    f.settings.spatialTypes = spatialTypes;
    ParameterMetaData m;
    m.typeCode = typeCode;
    m.length = length;
    m.cipher = std::move(cipher);
    t = std::make_unique<BinaryTranslator>(3, m, f.item);
  }
  ORVEX_Retcode whole(int hostType, const Bytes& data, std::int64_t indicator,
                      std::int64_t bufferLength = 64, bool terminate = false) {
    return f.bindAndTranslate(*t, hostType, data, indicator, bufferLength, terminate);
  }
  ORVEX_Retcode piece(const Bytes& data) {
    std::int64_t indicator = static_cast<std::int64_t>(data.size());
    std::int64_t offset = 0;
    return t->putData(f.part, f.item, ORVEX_HOSTTYPE_BINARY, data.data(), &indicator, false,
                      &offset);
  }
};

// The field of `bytesHex` with the shortest header.
std::string field(std::uint8_t typeCode, const std::string& bytesHex) {
  const std::size_t n = bytesHex.size() / 2;
  char header[40];
  if (n <= 245) {
    std::snprintf(header, sizeof header, "%02X%02zX", typeCode, n);
  } else {
    std::snprintf(header, sizeof header, "%02XF6%02zX%02zX", typeCode, n & 0xFF, n >> 8);
  }
  return header + bytesHex;
}

TEST(BinaryTranslatorInput, HexTextOfEveryHostEncodingAgainstFromhex) {
  for (const HexRow& r : HEX_ROWS) {
    Binary x;
    const Bytes text = unhex(r.text);
    const ORVEX_Retcode rc =
        x.whole(r.host_type, text, static_cast<std::int64_t>(text.size()), 1000);
    if (r.valid) {
      EXPECT_EQ(rc, ORVEX_OK) << r.group << "/" << r.id << " " << x.f.lastErrorText();
      EXPECT_EQ(x.f.row(), field(13, r.bytes)) << r.group << "/" << r.id;
    } else {
      EXPECT_EQ(rc, ORVEX_NOT_OK) << r.group << "/" << r.id;
      EXPECT_EQ(x.f.lastRuntimeError(), 36) << r.group << "/" << r.id;
      EXPECT_EQ(x.f.part.usedLength, 0u) << r.group << "/" << r.id;
    }
  }
}

TEST(BinaryTranslatorInput, HexMessagesQuoteTheText) {
  struct Row {
    int hostType;
    const char* text;
    const char* quoted;  // hex of the quoted text
  };
  const Row rows[] = {
      {ORVEX_HOSTTYPE_ASCII, "30783146", "30783146"},  // 0x1F whole
      {ORVEX_HOSTTYPE_ASCII, "20207A7A", "7A7A"},      // leading blanks not quoted
      {ORVEX_HOSTTYPE_UTF8, "C3A931", "C3A931"},       // unchanged
      {ORVEX_HOSTTYPE_CESU8, "C3A931", "C3A931"},      // unchanged
      {ORVEX_HOSTTYPE_UCS2_LE, "3100E900", "31C3A9"},
  };
  for (const Row& r : rows) {
    Binary x;
    const Bytes text = unhex(r.text);
    ASSERT_EQ(x.whole(r.hostType, text, static_cast<std::int64_t>(text.size())), ORVEX_NOT_OK);
    const std::string message = x.f.lastErrorText();
    const std::string start = "The value has an invalid hexadecimal format: '";
    const std::size_t at = message.find(start);
    ASSERT_NE(at, std::string::npos) << message;
    const std::string quoted =
        message.substr(at + start.size(), message.size() - at - start.size() - 2);
    // The error text holds the CESU-8 quote as it is, byte for byte: a
    // quoted value reads as the application wrote it.
    EXPECT_EQ(upperHex(quoted.data(), quoted.size()), r.quoted) << r.text;
  }
  Binary x;
  ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_ASCII, unhex("3147"), 2), ORVEX_NOT_OK);
  EXPECT_EQ(x.f.lastErrorText(),
            "Conversion of parameter/column (3) from data type ASCII to VARBINARY failed (The "
            "value has an invalid hexadecimal format: '1G')");
}

TEST(BinaryTranslatorInput, LengthsTypesAndHeaders) {
  struct Row {
    const char* id;
    std::uint8_t typeCode;
    int hostType;
    const char* data;
    std::int64_t indicator;
    std::int64_t bufferLength;
    bool terminate;
    ORVEX_Retcode result;
    int error;
    const char* row;
  };
  const Row rows[] = {
      {"binary", 12, 1, "0102", 2, 8, false, ORVEX_OK, -1, "0C020102"},
      {"no_indicator", 13, 1, "0102", INT64_MIN, 2, false, ORVEX_OK, -1, "0D020102"},
      {"nts_binary", 13, 1, "0102", NTS, 2, false, ORVEX_NOT_OK, 71, ""},
      {"negative", 13, 1, "0102", -7, 2, false, ORVEX_NOT_OK, 71, ""},
      {"negative_buffer", 13, 1, "0102", INT64_MIN, -1, false, ORVEX_NOT_OK, 71, ""},
      {"too_long", 13, 1, "0102", 0x80000000ll, 2, false, ORVEX_NOT_OK, 67, ""},
      {"st_point", 75, 1, "01", 1, 8, false, ORVEX_OK, -1, "0D0101"},
      {"st_geometry", 74, 1, "01", 1, 8, false, ORVEX_OK, -1, "0D0101"},
      {"bstring", 33, 1, "01", 1, 8, false, ORVEX_OK, -1, "210101"},
      {"nts_chopped", 13, 2, "4142202000FF", NTS, 6, false, ORVEX_OK, -1, "0D01AB"},
      {"terminated", 13, 2, "414200FF", INT64_MIN, 4, true, ORVEX_OK, -1, "0D01AB"},
      {"ucs4_be", 13, 41, "00000041", 4, 8, false, ORVEX_OK, -1, "0D010A"},
      {"ucs2_le", 13, 21, "41004200", 4, 8, false, ORVEX_OK, -1, "0D01AB"},
      {"int_host", 13, 10, "01000000", 4, 4, false, ORVEX_NOT_OK, 14, ""},
  };
  for (const Row& r : rows) {
    Binary x(r.typeCode);
    EXPECT_EQ(x.whole(r.hostType, unhex(r.data), r.indicator, r.bufferLength, r.terminate),
              r.result)
        << r.id;
    EXPECT_EQ(x.f.lastRuntimeError(), r.error) << r.id;
    EXPECT_EQ(x.f.row(), r.row) << r.id;
  }
  const std::pair<std::size_t, const char*> headers[] = {
      {245, "0DF5"}, {246, "0DF6F600"}, {65536, "0DF700000100"}};
  for (const auto& [n, header] : headers) {
    Binary x;
    const Bytes value(n, 0xAB);
    ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_BINARY, value, static_cast<std::int64_t>(n)), ORVEX_OK);
    EXPECT_EQ(x.f.row().substr(0, std::string(header).size()), header);
    EXPECT_EQ(x.f.part.usedLength, std::string(header).size() / 2 + n);
  }
  // No room: 5, no error, the row as it was; an open field: error 32.
  Binary small(13, nullptr, 100, 3);
  EXPECT_EQ(small.whole(ORVEX_HOSTTYPE_BINARY, unhex("010203"), 3), ORVEX_BUFFER_FULL);
  EXPECT_EQ(small.f.lastRuntimeError(), -1);
  EXPECT_EQ(small.f.part.usedLength + small.f.part.currentHeaderLength, 0u);
  Binary open;
  ASSERT_EQ(open.piece(unhex("01")), ORVEX_OK);
  EXPECT_EQ(open.whole(ORVEX_HOSTTYPE_BINARY, unhex("02"), 1), ORVEX_NOT_OK);
  EXPECT_EQ(open.f.lastErrorText(), "Conversion of parameter/column (3) to BINARY failed");
}

TEST(BinaryTranslatorInput, EncryptedColumns) {
  {
    Binary x(13, std::make_shared<TestCipher>(2), 4);
    EXPECT_EQ(x.whole(ORVEX_HOSTTYPE_BINARY, unhex("0102030405"), 5), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastErrorText(), "inserted value too large for column 3: *** (encrypted)");
    EXPECT_EQ(x.f.part.usedLength, 0u);
  }
  {
    auto cipher = std::make_shared<TestCipher>(1);
    Binary x(13, cipher, 4);
    ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_BINARY, unhex("0102"), 2), ORVEX_OK);
    EXPECT_EQ(upperHex(cipher->lastPlaintext), "010102");
    EXPECT_EQ(x.f.row(), "5A04015B5B58");
    ASSERT_EQ(x.whole(ORVEX_HOSTTYPE_ASCII, unhex("6162"), 2), ORVEX_OK);  // hex text too
    EXPECT_EQ(upperHex(cipher->lastPlaintext), "01AB");
  }
  {
    // An encrypted spatial column is refused when the connection keeps
    // spatial types; without SPATIALTYPES it is a VARBINARY column.
    Binary x(ORVEX_SQLTYPE_ST_GEOMETRY, std::make_shared<TestCipher>(2), 10, 100, 1);
    EXPECT_EQ(x.whole(ORVEX_HOSTTYPE_BINARY, unhex("01"), 1), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastErrorText(),
              "Conversion of parameter/column (3) from data type BINARY to ST_GEOMETRY failed");
    Binary y(ORVEX_SQLTYPE_ST_GEOMETRY, std::make_shared<TestCipher>(2), 10, 100, 0);
    EXPECT_EQ(y.whole(ORVEX_HOSTTYPE_BINARY, unhex("01"), 1), ORVEX_OK);
    EXPECT_EQ(y.f.row(), "5A02025B");
  }
  {
    // Pieces of an encrypted column are refused: they would go in clear.
    Binary x(13, std::make_shared<TestCipher>(2), 10);
    EXPECT_EQ(x.piece(unhex("01")), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastRuntimeError(), 33);
  }
}

TEST(BinaryTranslatorInput, Pieces) {
  {
    Binary x;
    ASSERT_EQ(x.piece(unhex("010203")), ORVEX_OK);
    EXPECT_EQ(x.f.openField(), "0DF703000000010203");
    ASSERT_EQ(x.piece(unhex("0405")), ORVEX_OK);
    EXPECT_EQ(x.f.openField(), "0DF7050000000102030405");
    Translator::finishPiecewiseValue(x.f.part);
    EXPECT_EQ(x.f.row(), "0DF7050000000102030405");
  }
  {
    Binary x(13, nullptr, 100, 11);
    EXPECT_EQ(x.piece(unhex("0102030405060708")), ORVEX_BUFFER_FULL);  // 6 + 8 > 11
    EXPECT_EQ(x.f.lastRuntimeError(), -1);
    EXPECT_EQ(x.f.part.currentHeaderLength, 0u);
    ASSERT_EQ(x.piece(unhex("0102030405")), ORVEX_OK);  // exactly full
    EXPECT_EQ(x.piece(unhex("06")), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastRuntimeError(), 32);
    EXPECT_EQ(x.f.openField(), "0DF7050000000102030405");
  }
  {
    // An empty first piece leaves nothing to extend: the next piece starts
    // the value again at the same place.
    Binary x;
    ASSERT_EQ(x.piece({}), ORVEX_OK);
    ASSERT_EQ(x.piece(unhex("0A")), ORVEX_OK);
    EXPECT_EQ(x.f.openField(), "0DF7010000000A");
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
