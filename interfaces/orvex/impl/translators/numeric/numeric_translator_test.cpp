// The numeric parameter translators: every numeric host type into TINYINT,
// SMALLINT, INT, BIGINT, REAL and DOUBLE through the input dispatcher
// against Python's int, float, struct and decimal
// (testing/numeric_parameter_rows.inc); the value writer (a full part, an
// open field, client-side encryption); the length rules of character
// input, the TINYINT words; the DECIMAL, DECFLOAT and NUMERIC errors.
#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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
using testing::upperHex;

struct NumericRow {
  const char* group;
  int column;
  int host_type;
  const char* host;
  std::int64_t extra;
  bool ok;
  const char* field;
  int error;
  const char* detail;
};
const NumericRow NUMERIC_ROWS[] = {
#include "interfaces/orvex/impl/translators/testing/numeric_parameter_rows.inc"
};

// A numeric translator from the factory, and its surroundings.
struct Numeric {
  explicit Numeric(std::uint8_t typeCode, std::shared_ptr<TestCipher> cipher = nullptr,
                   std::size_t room = 1024)
      : f(room) {
    ParameterMetaData m;
    m.typeCode = typeCode;
    m.cipher = std::move(cipher);
    t = createTranslator(4, m, f.item, true);
  }
  // Binds `host` and converts it: the indicator is the text's length for
  // character hosts, `extra` for DECIMAL, else the value's size.
  ORVEX_Retcode bind(int hostType, const Bytes& host, std::int64_t extra = 0) {
    const auto size = static_cast<std::int64_t>(host.size());
    std::int64_t indicator = hostType == ORVEX_HOSTTYPE_DECIMAL ? extra : size;
    return f.bindAndTranslate(*t, hostType, host, indicator, size, false);
  }
  template <class T>
  ORVEX_Retcode bindValue(int hostType, T value) {
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return bind(hostType, b);
  }
  ORVEX_Retcode bindText(int hostType, const std::string& text) {
    return bind(hostType, Bytes(text.begin(), text.end()));
  }
  TranslatorFixture f;
  TranslatorRef t{nullptr, TranslatorDeleter(f.allocator)};
};

// What the operation the entry point hands a bound value to gives: NULL
// and DEFAULT their own, any other indicator the typed operation of the
// value.
template <class T>
ORVEX_Retcode handedOn(Numeric& typed, std::int64_t indicator, const T& value) {
  if (indicator == NULL_DATA) return typed.t->translateNullInput(typed.f.part, typed.f.item);
  if (indicator == DEFAULT_PARAM) return typed.t->translateDefaultInput(typed.f.part, typed.f.item);
  return typed.t->translateInput(typed.f.part, typed.f.item, value);
}

TEST(NumericTranslator, EveryHostTypeIntoEveryColumnAsPython) {
  for (const NumericRow& r : NUMERIC_ROWS) {
    SCOPED_TRACE(std::string(r.group) + " column " + std::to_string(r.column) + " host " +
                 std::to_string(r.host_type) + " " + r.host);
    Numeric n(static_cast<std::uint8_t>(r.column));
    ASSERT_NE(n.t, nullptr);
    const ORVEX_Retcode rc = n.bind(r.host_type, unhex(r.host), r.extra);
    if (r.ok) {
      ASSERT_EQ(rc, ORVEX_OK) << n.f.lastErrorText();
      EXPECT_EQ(n.f.row(), r.field);
    } else {
      ASSERT_EQ(rc, ORVEX_NOT_OK);
      EXPECT_EQ(n.f.row(), "");  // nothing written
      EXPECT_EQ(n.f.lastRuntimeError(), r.error) << n.f.lastErrorText();
      const std::string text = n.f.lastErrorText();
      if (r.error == 34) {
        EXPECT_NE(text.find(std::string("(provided number of out range '") + r.detail + "')"),
                  std::string::npos)
            << text;
      } else if (r.error == 39) {
        EXPECT_NE(text.find(std::string("string '") + r.detail), std::string::npos) << text;
      }
    }
    EXPECT_EQ(n.f.part.currentHeaderLength + n.f.part.currentDataLength, 0u);  // none left open
    n.t.reset();
    EXPECT_EQ(n.f.allocator.live_blocks(), 0);
  }
}

TEST(NumericTranslator, MessagesNameTheHostAndColumnTypes) {
  Numeric n(ORVEX_SQLTYPE_SMALLINT);
  EXPECT_EQ(n.bindValue(ORVEX_HOSTTYPE_DOUBLE, 40000.5), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastErrorText(),
            "Conversion of parameter/column (4) from data type DOUBLE to SMALLINT failed "
            "(provided number of out range '40000.5')");
  EXPECT_EQ(n.f.error.getErrorCode(0), -10427);
  EXPECT_EQ(n.bindText(ORVEX_HOSTTYPE_UTF8, "12a"), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastErrorText(),
            "Conversion of parameter/column (4) from data type UTF8 to SMALLINT failed (invalid "
            "number: not a valid number string '12a')");
  Numeric t(ORVEX_SQLTYPE_TINYINT);
  EXPECT_EQ(t.bindValue(ORVEX_HOSTTYPE_INT1, std::int8_t{-1}), ORVEX_NOT_OK);
  EXPECT_EQ(t.f.lastErrorText(),
            "Conversion of parameter/column (4) from data type INT1 to TINYINT failed "
            "(provided number of out range '-1')");
}

TEST(NumericTranslator, TheWriterLeavesAFullPartAsItWas) {
  // The field of an INT takes 5 bytes: a room of 5 takes it, 4 does not.
  for (const std::size_t room : {std::size_t{5}, std::size_t{4}}) {
    Numeric n(ORVEX_SQLTYPE_INT, nullptr, room);
    const ORVEX_Retcode rc = n.bindValue(ORVEX_HOSTTYPE_INT4, std::int32_t{-2});
    EXPECT_EQ(rc, room == 5 ? ORVEX_OK : ORVEX_BUFFER_FULL);
    EXPECT_EQ(n.f.row(), room == 5 ? "03FEFFFFFF" : "");
    EXPECT_EQ(n.f.part.currentHeaderLength + n.f.part.currentDataLength, 0u);
  }
  // A field already open: error 32 naming the host type, nothing written.
  Numeric n(ORVEX_SQLTYPE_BIGINT);
  ASSERT_EQ(n.f.part.addParameter(ORVEX_SQLTYPE_INT, 4, false), 0);
  EXPECT_EQ(n.bindValue(ORVEX_HOSTTYPE_INT4, std::int32_t{1}), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastErrorText(), "Conversion of parameter/column (4) to INT4 failed");
  EXPECT_EQ(n.f.part.usedLength, 0u);
}

TEST(NumericTranslator, EncryptedValuesCarryTheNullMarkerOfIntegersOnly) {
  struct Case {
    std::uint8_t column;
    std::int32_t ivType;
    const char* plaintext;
  };
  const Case cases[] = {
      {ORVEX_SQLTYPE_INT, 1, "0107000000"},
      {ORVEX_SQLTYPE_INT, 2, "07000000"},
      {ORVEX_SQLTYPE_TINYINT, 1, "0107"},
      {ORVEX_SQLTYPE_REAL, 1, "0000E040"},
      {ORVEX_SQLTYPE_DOUBLE, 1, "0000000000001C40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column));
    auto cipher = std::make_shared<TestCipher>(c.ivType);
    Numeric n(c.column, cipher);
    ASSERT_EQ(n.bindValue(ORVEX_HOSTTYPE_INT4, std::int32_t{7}), ORVEX_OK);
    EXPECT_EQ(upperHex(cipher->lastPlaintext.data(), cipher->lastPlaintext.size()), c.plaintext);
    EXPECT_EQ(n.f.row().substr(0, 2), "5A");  // type code 90: cipher text
  }
  // A failing cipher: its error, nothing written.
  auto cipher = std::make_shared<TestCipher>(1);
  cipher->fail = true;
  Numeric n(ORVEX_SQLTYPE_BIGINT, cipher);
  EXPECT_EQ(n.bindValue(ORVEX_HOSTTYPE_INT8, std::int64_t{1}), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 178);
  EXPECT_EQ(n.f.row(), "");
}

TEST(NumericTranslator, TinyIntWordsBeforeDataFormatVersion7) {
  struct Case {
    std::int32_t version;
    const char* text;
    ORVEX_Retcode rc;
    const char* row;
  };
  const Case cases[] = {
      {6, "true", ORVEX_OK, "0101"},    {6, "False", ORVEX_OK, "0100"},
      {6, "UNKNOWN", ORVEX_OK, "81"},   {6, "unknown", ORVEX_OK, "81"},
      {6, " TRUE", ORVEX_NOT_OK, ""},   {7, "TRUE", ORVEX_NOT_OK, ""},
      {8, "UNKNOWN", ORVEX_NOT_OK, ""}, {6, "12", ORVEX_OK, "010C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.text);
    Numeric n(ORVEX_SQLTYPE_TINYINT);
    n.f.settings.dataFormatVersion = c.version;
    EXPECT_EQ(n.bindText(ORVEX_HOSTTYPE_ASCII, c.text), c.rc);
    EXPECT_EQ(n.f.row(), c.row);
    if (c.rc != ORVEX_OK) {
      EXPECT_EQ(n.f.lastRuntimeError(), 39);
    }
  }
  // UCS-2 with trailing blanks: the blanks go before the word is read.
  Numeric n(ORVEX_SQLTYPE_TINYINT);
  n.f.settings.dataFormatVersion = 6;
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_UCS2_LE, unhex("540052005500450020002000")), ORVEX_OK);
  EXPECT_EQ(n.f.row(), "0101");
  // UNKNOWN under encryption: the encrypted NULL (random: the marker 0).
  auto cipher = std::make_shared<TestCipher>(1);
  Numeric e(ORVEX_SQLTYPE_TINYINT, cipher);
  e.f.settings.dataFormatVersion = 6;
  EXPECT_EQ(e.bindText(ORVEX_HOSTTYPE_ASCII, "UNKNOWN"), ORVEX_OK);
  EXPECT_EQ(upperHex(cipher->lastPlaintext.data(), cipher->lastPlaintext.size()), "00");
}

TEST(NumericTranslator, LengthsOfCharacterInput) {
  struct Case {
    int hostType;
    const char* data;
    std::int64_t indicator;  // INT64_MIN: none
    std::int64_t bufferLength;
    bool terminate;
    ORVEX_Retcode rc;
    const char* row;
    int error;
  };
  const Case cases[] = {
      {ORVEX_HOSTTYPE_ASCII, "313233", 2, 3, false, ORVEX_OK, "020C00", -1},
      {ORVEX_HOSTTYPE_ASCII, "31323334", NTS, 4, false, ORVEX_OK, "02D204", -1},
      {ORVEX_HOSTTYPE_ASCII, "313200", INT64_MIN, 3, false, ORVEX_NOT_OK, "", 39},
      {ORVEX_HOSTTYPE_ASCII, "313200", INT64_MIN, 3, true, ORVEX_OK, "020C00", -1},
      {ORVEX_HOSTTYPE_ASCII, "3132", -4, 2, false, ORVEX_NOT_OK, "", 71},
      {ORVEX_HOSTTYPE_ASCII, "3132", INT64_MIN, -1, false, ORVEX_NOT_OK, "", 71},
      {ORVEX_HOSTTYPE_UCS2_LE, "34003200", 4, 4, false, ORVEX_OK, "022A00", -1},
      {ORVEX_HOSTTYPE_UCS2_BE, "34003200", 4, 4, false, ORVEX_NOT_OK, "", 39},
      {ORVEX_HOSTTYPE_UCS2_LE, "340032002000200020", 9, 9, false, ORVEX_OK, "022A00", -1},
      {ORVEX_HOSTTYPE_UCS2_LE, "310032003300", 5, 6, false, ORVEX_OK, "020C00", -1},
      {ORVEX_HOSTTYPE_UCS4_LE, "3100000032000000", 7, 8, false, ORVEX_OK, "020100", -1},
      {ORVEX_HOSTTYPE_UCS2_LE, "31", 1, 1, false, ORVEX_NOT_OK, "", 39},
      {ORVEX_HOSTTYPE_UCS2_LE, "31003200000033003400", 10, 10, false, ORVEX_OK, "020C00", -1},
      {ORVEX_HOSTTYPE_UCS2_LE, "3100320033003400", NTS, 8, false, ORVEX_OK, "02D204", -1},
      {ORVEX_HOSTTYPE_UCS2_LE, "310032000000", INT64_MIN, 6, false, ORVEX_OK, "020C00", -1},
      {ORVEX_HOSTTYPE_UCS2_LE, "3100", -4, 2, false, ORVEX_NOT_OK, "", 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " " + std::to_string(c.indicator));
    Numeric n(ORVEX_SQLTYPE_SMALLINT);
    EXPECT_EQ(n.f.bindAndTranslate(*n.t, c.hostType, unhex(c.data), c.indicator, c.bufferLength,
                                   c.terminate),
              c.rc);
    EXPECT_EQ(n.f.row(), c.row);
    EXPECT_EQ(n.f.lastRuntimeError(), c.error) << n.f.lastErrorText();
  }
  // A null data address with indicator 0 reaches the translator: error 40.
  Numeric n(ORVEX_SQLTYPE_SMALLINT);
  std::int64_t zero = 0;
  EXPECT_EQ(n.t->translateUCS2LEInput(n.f.part, n.f.item, nullptr, &zero, 0, false), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastErrorText(),
            "Conversion of parameter/column (4) from data type UCS2 (LE) to SMALLINT failed "
            "(Provided buffer pointer is NULL)");
}

TEST(NumericTranslator, DecimalDecFloatAndNumericErrors) {
  Numeric n(ORVEX_SQLTYPE_INT);
  const Bytes packed = unhex("12345C");
  EXPECT_EQ(n.t->translateDecimalInput(n.f.part, n.f.item, packed.data(), nullptr, 3),
            ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 27);
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DECIMAL, packed, 3), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 28);
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DECIMAL, packed, 0x40000203), ORVEX_NOT_OK);
  EXPECT_NE(n.f.lastErrorText().find("specified a DECIMAL(2, 3)"), std::string::npos);
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DECIMAL, unhex("12345C"), 0x40000505), ORVEX_OK);  // 0.12345
  EXPECT_EQ(n.f.row(), "0300000000");
  for (const char* bad : {"1A345C", "123450", "123459"}) {
    n.f.error.clear();
    EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DECIMAL, unhex(bad), 0x40000502), ORVEX_NOT_OK) << bad;
    EXPECT_EQ(n.f.lastRuntimeError(), 12) << bad;
  }
  // 35 nines need more than a coefficient's 113 bits: refused, not cut.
  const Bytes nines = unhex("99999999999999999999999999999999999C");
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DECIMAL, nines, 0x40002300), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 12);
  // An even precision: the filler nibble is not read.
  n.f.resetPart();
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DECIMAL, unhex("F12C"), 0x40000200), ORVEX_OK);
  EXPECT_EQ(n.f.row(), "030C000000");

  // DECFLOAT: the length is the indicator's, else the buffer length.
  Numeric d(ORVEX_SQLTYPE_BIGINT);
  Bytes sixteen(16, 0);
  std::int64_t twelve = 12;
  EXPECT_EQ(d.t->translateIntelDecFloatInput(d.f.part, d.f.item, sixteen.data(), &twelve, 16),
            ORVEX_NOT_OK);
  EXPECT_EQ(d.f.lastErrorText(), "Unsupported length 12 of decimal float parameter/column (4)");
  // The same values in both encodings and both widths give the same field.
  const Decimal128 values[] = {Decimal128::make(true, 0, 12345, -2),
                               Decimal128::make(false, 0, 5, 3)};
  for (const Decimal128& v : values) {
    std::uint8_t ibm16[16], ibm8[8], intel8[8], intel16[16];
    Decimal128::toIBMDecFloat128(v, ibm16);
    ASSERT_EQ(Decimal128::toIBMDecFloat64(v, ibm8), ORVEX_OK);
    ASSERT_EQ(Decimal128::toIntelDecFloat64(v, intel8), ORVEX_OK);
    std::memcpy(intel16, &v, 16);
    std::string rows[4];
    int k = 0;
    for (const auto& [host, bytes, size] :
         {std::tuple{ORVEX_HOSTTYPE_DECFLOAT_IBM, ibm16, 16},
          std::tuple{ORVEX_HOSTTYPE_DECFLOAT_IBM, ibm8, 8},
          std::tuple{ORVEX_HOSTTYPE_DECFLOAT_INTEL, intel8, 8},
          std::tuple{ORVEX_HOSTTYPE_DECFLOAT_INTEL, intel16, 16}}) {
      Numeric x(ORVEX_SQLTYPE_BIGINT);
      EXPECT_EQ(x.bind(host, Bytes(bytes, bytes + size)), ORVEX_OK) << x.f.lastErrorText();
      rows[k++] = x.f.row();
    }
    EXPECT_EQ(rows[0], v.isNegative() ? "0485FFFFFFFFFFFFFF" : "048813000000000000");
    for (const std::string& r : rows) EXPECT_EQ(r, rows[0]);
  }
  // A NaN or an infinity is no number: error 33 for every column.
  for (const std::uint8_t column : {ORVEX_SQLTYPE_TINYINT, ORVEX_SQLTYPE_REAL}) {
    Numeric x(column);
    Bytes nan(16, 0);
    nan[15] = 0x7C;
    EXPECT_EQ(x.bind(ORVEX_HOSTTYPE_DECFLOAT_INTEL, nan), ORVEX_NOT_OK);
    EXPECT_EQ(x.f.lastRuntimeError(), 33);
  }

  // NUMERIC: the sign byte, the requested scale, the coefficient limit.
  struct NumericCase {
    std::uint8_t scaleByte, sign, byte17, byte18;
    std::int32_t scale;
    ORVEX_Retcode rc;
    const char* row;
  };
  const NumericCase numerics[] = {
      {0, 0, 0, 0, 32767, ORVEX_OK, "04FBFFFFFFFFFFFFFF"},  // sign 0: negative
      {0, 2, 0, 0, 32767, ORVEX_OK, "04FBFFFFFFFFFFFFFF"},
      {0, 7, 0, 0, 32767, ORVEX_OK, "040500000000000000"},
      {253, 1, 0, 0, 32767, ORVEX_OK, "048813000000000000"},  // scale -3
      {0, 1, 0, 0, -2, ORVEX_OK, "04F401000000000000"},       // requested scale
      {0, 1, 1, 0, 32767, ORVEX_OK, "04FFFFFFFFFFFFFF7F"},    // beyond BIGINT: refused below
      {0, 1, 0, 1, 32767, ORVEX_NOT_OK, ""},
      {0, 1, 2, 0, 32767, ORVEX_NOT_OK, ""},
      {0, 1, 0, 0, 6144, ORVEX_NOT_OK, ""},
      {0, 1, 0, 0, -6145, ORVEX_NOT_OK, ""},
  };
  for (const NumericCase& c : numerics) {
    OdbcNumeric s{};
    s.precision = 38;
    s.scale = static_cast<std::int8_t>(c.scaleByte);
    s.sign = c.sign;
    s.val[0] = 5;
    s.val[14] = c.byte17;
    s.val[15] = c.byte18;
    Numeric x(ORVEX_SQLTYPE_BIGINT);
    const ORVEX_Retcode rc = x.t->translateInput(x.f.part, x.f.item, s, c.scale);
    if (c.byte17 == 1) {
      EXPECT_EQ(rc, ORVEX_NOT_OK);
      EXPECT_EQ(x.f.lastRuntimeError(), 34);
      continue;
    }
    EXPECT_EQ(rc, c.rc) << x.f.lastErrorText();
    EXPECT_EQ(x.f.row(), c.row);
    if (c.rc != ORVEX_OK) {
      EXPECT_EQ(x.f.lastRuntimeError(), 33);
    }
  }
}

TEST(NumericTranslator, NothingIsReadPastTheBoundBuffer) {
  // A DECIMAL(38,0) word on a 3-byte buffer, and a DECFLOAT indicator of 16
  // on an 8-byte buffer: refused before a byte is read (each buffer is a
  // block of exactly its size).
  Numeric n(ORVEX_SQLTYPE_BIGINT);
  EXPECT_EQ(
      n.f.bindAndTranslate(*n.t, ORVEX_HOSTTYPE_DECIMAL, unhex("00001C"), 0x40002600, 3, false),
      ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 30);
  EXPECT_EQ(n.f.bindAndTranslate(*n.t, ORVEX_HOSTTYPE_DECFLOAT_INTEL, Bytes(8, 0), 16, 8, false),
            ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 43);
  EXPECT_EQ(n.f.row(), "");
  // The same buffers with words that fit them are read.
  EXPECT_EQ(
      n.f.bindAndTranslate(*n.t, ORVEX_HOSTTYPE_DECIMAL, unhex("00001C"), 0x40000400, 3, false),
      ORVEX_OK);
  EXPECT_EQ(n.f.row(), "040100000000000000");
}

TEST(NumericTranslator, TheRealRangeOfEachRoad) {
  // Texts and DOUBLE values are tested against the largest float before
  // they are rounded; decimal values are rounded to a float first and
  // refused only when that is infinite. 3.4028235e38 lies between the
  // largest float and the point where rounding reaches infinity.
  Numeric text(ORVEX_SQLTYPE_REAL);
  EXPECT_EQ(text.bindText(ORVEX_HOSTTYPE_ASCII, "3.4028235e38"), ORVEX_NOT_OK);
  EXPECT_EQ(text.bindValue(ORVEX_HOSTTYPE_DOUBLE, 3.4028235e38), ORVEX_NOT_OK);
  EXPECT_EQ(text.f.lastRuntimeError(), 34);
  Numeric decimal(ORVEX_SQLTYPE_REAL);
  OdbcNumeric n{};
  n.sign = 1;
  n.scale = -31;  // 34028235 x 10^31
  const std::uint32_t magnitude = 34028235;
  std::memcpy(n.val, &magnitude, sizeof magnitude);
  ASSERT_EQ(decimal.t->translateInput(decimal.f.part, decimal.f.item, n, 32767), ORVEX_OK);
  EXPECT_EQ(decimal.f.row(), "06FFFF7F7F");  // the largest float
  n.scale = -40;
  EXPECT_EQ(decimal.t->translateInput(decimal.f.part, decimal.f.item, n, 32767), ORVEX_NOT_OK);
  EXPECT_NE(decimal.f.lastErrorText().find("'inf'"), std::string::npos);
}

TEST(NumericTranslator, NonCanonicalIntelDecFloatReadsAsZero) {
  // A 16-byte coefficient of 10^34: not canonical, so zero (the string
  // translator takes the same bytes as they stand).
  Decimal128 d = Decimal128::make(false, 0x1ED09BEAD87C0ull, 0x378D8E6400000000ull, 0);
  Bytes bytes(16);
  std::memcpy(bytes.data(), &d, 16);
  Numeric n(ORVEX_SQLTYPE_BIGINT);
  ASSERT_EQ(n.bind(ORVEX_HOSTTYPE_DECFLOAT_INTEL, bytes), ORVEX_OK) << n.f.lastErrorText();
  EXPECT_EQ(n.f.row(), "040000000000000000");
}

TEST(NumericTranslator, OtherHostTypesAreRefusedWithError14) {
  Numeric n(ORVEX_SQLTYPE_DOUBLE);
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_BINARY, unhex("01")), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 14);
  EXPECT_EQ(n.bind(ORVEX_HOSTTYPE_DATE, Bytes(6, 1)), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 14);
}

// ---- The direct writers of fixed-size host values ----

const std::uint8_t NUMERIC_COLUMNS[] = {ORVEX_SQLTYPE_TINYINT, ORVEX_SQLTYPE_SMALLINT,
                                        ORVEX_SQLTYPE_INT,     ORVEX_SQLTYPE_BIGINT,
                                        ORVEX_SQLTYPE_REAL,    ORVEX_SQLTYPE_DOUBLE};

// The values of host type T at and beside the bounds of every column and
// host type, and (for floating T) fractions, huge values, NaN and infinity.
template <class T>
std::vector<T> boundaryValues() {
  const std::int64_t integers[] = {0,
                                   1,
                                   -1,
                                   127,
                                   128,
                                   255,
                                   256,
                                   -128,
                                   -129,
                                   32767,
                                   32768,
                                   -32768,
                                   -32769,
                                   65535,
                                   65536,
                                   2147483647,
                                   2147483648,
                                   -2147483648,
                                   -2147483649,
                                   4294967295,
                                   4294967296,
                                   1LL << 53,
                                   (1LL << 53) + 1,
                                   INT64_MAX,
                                   INT64_MIN};
  const std::uint64_t large[] = {std::uint64_t{1} << 63, UINT64_MAX};
  const double doubles[] = {0.5,    -0.5,    127.9,  -128.9,       255.9,    256.0,
                            -0.0,   1e-45,   3.4e38, 3.5e38,       1e300,    -1e300,
                            9.3e18, -9.3e18, 1.8e19, std::nan(""), HUGE_VAL, -HUGE_VAL};
  std::vector<T> values;
  for (const std::int64_t v : integers) {
    if constexpr (std::is_floating_point_v<T>) {
      values.push_back(static_cast<T>(v));
    } else if (std::in_range<T>(v)) {
      values.push_back(static_cast<T>(v));
    }
  }
  for (const std::uint64_t v : large) {
    if constexpr (std::is_floating_point_v<T>) {
      values.push_back(static_cast<T>(v));
    } else if (std::in_range<T>(v)) {
      values.push_back(static_cast<T>(v));
    }
  }
  if constexpr (std::is_floating_point_v<T>) {
    for (const double v : doubles) values.push_back(static_cast<T>(v));
  }
  return values;
}

// Every boundary value of T into every numeric column: through the bound
// parameter (the direct writer) and through the typed operation of T (the
// table's road), the same result, bytes and error.
template <class T>
void expectBothRoadsAlike(int hostType) {
  for (const std::uint8_t column : NUMERIC_COLUMNS) {
    for (const T value : boundaryValues<T>()) {
      SCOPED_TRACE("column " + std::to_string(column) + " host " + std::to_string(hostType) +
                   " value " + std::to_string(value));
      Numeric direct(column);
      Numeric typed(column);
      const ORVEX_Retcode rc = direct.bindValue(hostType, value);
      EXPECT_EQ(rc, typed.t->translateInput(typed.f.part, typed.f.item, value));
      EXPECT_EQ(direct.f.row(), typed.f.row());
      EXPECT_EQ(direct.f.error.getErrorCount(), typed.f.error.getErrorCount());
      EXPECT_EQ(direct.f.lastErrorText(), typed.f.lastErrorText());
      EXPECT_EQ(direct.f.part.currentHeaderLength + direct.f.part.currentDataLength, 0u);
    }
  }
}

TEST(NumericTranslator, DirectWritersWriteWhatTheTypedOperationsWrite) {
  expectBothRoadsAlike<std::uint8_t>(ORVEX_HOSTTYPE_UINT1);
  expectBothRoadsAlike<std::int8_t>(ORVEX_HOSTTYPE_INT1);
  expectBothRoadsAlike<std::uint16_t>(ORVEX_HOSTTYPE_UINT2);
  expectBothRoadsAlike<std::int16_t>(ORVEX_HOSTTYPE_INT2);
  expectBothRoadsAlike<std::uint32_t>(ORVEX_HOSTTYPE_UINT4);
  expectBothRoadsAlike<std::int32_t>(ORVEX_HOSTTYPE_INT4);
  expectBothRoadsAlike<std::uint64_t>(ORVEX_HOSTTYPE_UINT8);
  expectBothRoadsAlike<std::int64_t>(ORVEX_HOSTTYPE_INT8);
  expectBothRoadsAlike<float>(ORVEX_HOSTTYPE_FLOAT);
  expectBothRoadsAlike<double>(ORVEX_HOSTTYPE_DOUBLE);
}

// The entry point's copy of a value's bytes (an integer host value of its
// column's width, FixedFieldCopies) against the typed operation: every
// boundary value of every integer and floating host type into every
// numeric column, as row 1 of a binding column-wise and row-wise, without
// indicator and with one (the value's size, 0, NULL, DEFAULT, data at
// execute), into a part with room to spare, with room for the field
// exactly, one byte short of it, and with a field open: the same result,
// bytes, row state, error count and text. NULL and DEFAULT are compared
// with the operations the entry point hands them to.
template <class T>
void expectBoundValuesAlike(int hostType) {
  constexpr std::int64_t WITHOUT_INDICATOR = INT64_MIN;
  const std::int64_t indicators[] = {WITHOUT_INDICATOR, std::int64_t{sizeof(T)}, 0,
                                     NULL_DATA,         DEFAULT_PARAM,           DATA_AT_EXEC};
  enum class Room { Spare, Exact, Short, OpenField };
  for (const std::uint8_t column : NUMERIC_COLUMNS) {
    const std::size_t width = column == ORVEX_SQLTYPE_TINYINT                               ? 1
                              : column == ORVEX_SQLTYPE_SMALLINT                            ? 2
                              : column == ORVEX_SQLTYPE_INT || column == ORVEX_SQLTYPE_REAL ? 4
                                                                                            : 8;
    for (const T value : boundaryValues<T>()) {
      for (const std::int64_t indicator : indicators) {
        for (const bool byRow : {false, true}) {
          for (const Room room : {Room::Spare, Room::Exact, Room::Short, Room::OpenField}) {
            SCOPED_TRACE("column " + std::to_string(column) + " host " + std::to_string(hostType) +
                         " value " + std::to_string(value) + " indicator " +
                         std::to_string(indicator) + (byRow ? " row-wise" : " column-wise") +
                         " room " + std::to_string(static_cast<int>(room)));
            const std::size_t partRoom = room == Room::Exact   ? 1 + width
                                         : room == Room::Short ? width
                                                               : 1024;
            Numeric direct(column, nullptr, partRoom);
            Numeric typed(column, nullptr, partRoom);
            if (room == Room::OpenField) {
              ASSERT_EQ(direct.f.part.addParameter(ORVEX_SQLTYPE_INT, 4, false), 0);
              ASSERT_EQ(typed.f.part.addParameter(ORVEX_SQLTYPE_INT, 4, false), 0);
            }
            struct RowWise {
              T value;
              std::int64_t indicator;
            } rows[2] = {{T{}, 0}, {value, indicator}};
            T values[2] = {T{}, value};
            std::int64_t columnIndicators[2] = {0, indicator};
            Parameter p;
            p.hostType = hostType;
            p.data = byRow ? static_cast<void*>(&rows[0].value) : static_cast<void*>(values);
            if (indicator != WITHOUT_INDICATOR) {
              p.lengthIndicator = byRow ? &rows[0].indicator : columnIndicators;
            }
            const std::int64_t rowSize = byRow ? std::int64_t{sizeof(RowWise)} : 0;
            const ORVEX_Retcode rc =
                direct.t->translateInput(direct.f.part, p, direct.f.item, 1, rowSize);
            const ORVEX_Retcode expected = handedOn(typed, indicator, value);
            EXPECT_EQ(rc, expected);
            EXPECT_EQ(direct.f.row(), typed.f.row());
            EXPECT_EQ(direct.f.openField(), typed.f.openField());
            EXPECT_EQ(direct.f.part.usedLength, typed.f.part.usedLength);
            EXPECT_EQ(direct.f.part.currentHeaderLength, typed.f.part.currentHeaderLength);
            EXPECT_EQ(direct.f.part.currentDataLength, typed.f.part.currentDataLength);
            EXPECT_EQ(direct.f.error.getErrorCount(), typed.f.error.getErrorCount());
            EXPECT_EQ(direct.f.lastErrorText(), typed.f.lastErrorText());
          }
        }
      }
    }
  }
}

TEST(NumericTranslator, BoundValuesWriteWhatTheTypedOperationsWrite) {
  expectBoundValuesAlike<std::uint8_t>(ORVEX_HOSTTYPE_UINT1);
  expectBoundValuesAlike<std::int8_t>(ORVEX_HOSTTYPE_INT1);
  expectBoundValuesAlike<std::uint16_t>(ORVEX_HOSTTYPE_UINT2);
  expectBoundValuesAlike<std::int16_t>(ORVEX_HOSTTYPE_INT2);
  expectBoundValuesAlike<std::uint32_t>(ORVEX_HOSTTYPE_UINT4);
  expectBoundValuesAlike<std::int32_t>(ORVEX_HOSTTYPE_INT4);
  expectBoundValuesAlike<std::uint64_t>(ORVEX_HOSTTYPE_UINT8);
  expectBoundValuesAlike<std::int64_t>(ORVEX_HOSTTYPE_INT8);
  expectBoundValuesAlike<float>(ORVEX_HOSTTYPE_FLOAT);
  expectBoundValuesAlike<double>(ORVEX_HOSTTYPE_DOUBLE);
}

// INT4 into INT, the entry point's first road: INT32_MIN, -1, 0 and
// INT32_MAX bound by value and by address (an address array column-wise,
// an address in each row row-wise), without indicator and with the
// value's size, 0, NULL, DEFAULT, data at execute and the terminated-text
// indicator (an array of them for a binding by address), against the typed operation or the
// operation the entry point hands the indicator to; a binding by address with a null address is
// refused by both roads alike (error 86).
TEST(NumericTranslator, BoundInt4IntoIntAsTheTypedOperation) {
  constexpr std::int64_t WITHOUT_INDICATOR = INT64_MIN;
  const std::int32_t values[] = {INT32_MIN, -1, 0, INT32_MAX};
  const std::int64_t indicators[] = {WITHOUT_INDICATOR, 4,  0, NULL_DATA, DEFAULT_PARAM,
                                     DATA_AT_EXEC,      NTS};
  enum class Layout { Values, ValuesByRow, Addresses, AddressesByRow };
  for (const std::int32_t value : values) {
    for (const std::int64_t indicator : indicators) {
      for (const Layout layout :
           {Layout::Values, Layout::ValuesByRow, Layout::Addresses, Layout::AddressesByRow}) {
        SCOPED_TRACE("value " + std::to_string(value) + " indicator " + std::to_string(indicator) +
                     " layout " + std::to_string(static_cast<int>(layout)));
        Numeric bound(ORVEX_SQLTYPE_INT);
        Numeric typed(ORVEX_SQLTYPE_INT);
        std::int32_t column[2] = {0, value};
        std::int64_t columnIndicators[2] = {0, indicator};
        const void* addresses[2] = {&column[0], &column[1]};
        struct ValueRow {
          std::int32_t value;
          std::int64_t indicator;
        } valueRows[2] = {{0, 0}, {value, indicator}};
        struct AddressRow {
          const void* address;
          std::int64_t other;
        } addressRows[2] = {{&column[0], 0}, {&column[1], 0}};
        Parameter p;
        p.hostType = ORVEX_HOSTTYPE_INT4;
        p.addressBinding = layout == Layout::Addresses || layout == Layout::AddressesByRow;
        std::int64_t rowSize = 0;
        std::int64_t* rowIndicator = columnIndicators;
        switch (layout) {
          case Layout::Values:
            p.data = column;
            break;
          case Layout::ValuesByRow:
            p.data = &valueRows[0].value;
            rowIndicator = &valueRows[0].indicator;
            rowSize = sizeof(ValueRow);
            break;
          case Layout::Addresses:
            p.data = addresses;
            break;
          case Layout::AddressesByRow:
            // (The indicators of a binding by address are an array.)
            p.data = &addressRows[0].address;
            rowSize = sizeof(AddressRow);
            break;
        }
        if (indicator != WITHOUT_INDICATOR) p.lengthIndicator = rowIndicator;
        const ORVEX_Retcode rc = bound.t->translateInput(bound.f.part, p, bound.f.item, 1, rowSize);
        const ORVEX_Retcode expected = handedOn(typed, indicator, value);
        EXPECT_EQ(rc, expected);
        EXPECT_EQ(bound.f.row(), typed.f.row());
        EXPECT_EQ(bound.f.part.usedLength, typed.f.part.usedLength);
        EXPECT_EQ(bound.f.openField(), typed.f.openField());
        EXPECT_EQ(bound.f.error.getErrorCount(), typed.f.error.getErrorCount());
        EXPECT_EQ(bound.f.lastErrorText(), typed.f.lastErrorText());
      }
    }
  }
  // A null address in an address array, and a null data address.
  for (const bool byAddress : {true, false}) {
    SCOPED_TRACE(byAddress ? "null address" : "null data");
    Numeric n(ORVEX_SQLTYPE_INT);
    const void* addresses[1] = {nullptr};
    Parameter p;
    p.hostType = ORVEX_HOSTTYPE_INT4;
    p.addressBinding = byAddress;
    p.data = byAddress ? static_cast<void*>(addresses) : nullptr;
    EXPECT_EQ(n.t->translateInput(n.f.part, p, n.f.item, 0, 0), ORVEX_NOT_OK);
    EXPECT_EQ(n.f.lastRuntimeError(), 86);
    EXPECT_EQ(n.f.row(), "");
  }
}

// Rows of an array bound column-wise and row-wise, each row closed into
// the part's buffer length as a statement closes it, the integer field
// after a field already in the row: present values, NULL, DEFAULT, an
// indicator that marks data at execute (the data still bound), one out of
// range and a null data address each take their own road.
TEST(NumericTranslator, RowsOfAnArrayKeepTheirIndicators) {
  struct Case {
    std::int32_t value;
    std::int64_t indicator;
    ORVEX_Retcode rc;
    const char* field;  // the SMALLINT field after the leading INT field
  };
  const Case cases[] = {
      {7, 0, ORVEX_OK, "020700"},
      {-32768, 4, ORVEX_OK, "020080"},
      {1, NULL_DATA, ORVEX_OK, "82"},
      {1, DEFAULT_PARAM, ORVEX_NOT_OK, ""},
      {32767, DATA_AT_EXEC, ORVEX_OK, "02FF7F"},
      {32768, 0, ORVEX_NOT_OK, ""},
  };
  constexpr std::size_t ROWS = sizeof cases / sizeof cases[0];
  std::int32_t values[ROWS];
  std::int64_t indicators[ROWS];
  struct RowWise {
    std::int32_t value;
    std::int64_t indicator;
  } rowWise[ROWS];
  for (std::size_t i = 0; i < ROWS; ++i) {
    values[i] = cases[i].value;
    indicators[i] = cases[i].indicator;
    rowWise[i] = {cases[i].value, cases[i].indicator};
  }
  for (const bool byRow : {false, true}) {
    SCOPED_TRACE(byRow ? "row-wise" : "column-wise");
    Numeric n(ORVEX_SQLTYPE_SMALLINT);
    Parameter p;
    p.hostType = ORVEX_HOSTTYPE_INT4;
    p.data = byRow ? static_cast<void*>(&rowWise[0].value) : values;
    p.lengthIndicator = byRow ? &rowWise[0].indicator : indicators;
    const std::int64_t rowSize = byRow ? std::int64_t{sizeof(RowWise)} : 0;
    std::string rows;
    for (std::size_t i = 0; i < ROWS; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      ASSERT_EQ(n.f.part.addParameter(ORVEX_SQLTYPE_INT, 4, false), 0);
      std::memset(n.f.part.getFieldData(), 0xAB, 4);
      n.f.part.finishField();
      EXPECT_EQ(n.t->translateInput(n.f.part, p, n.f.item, static_cast<std::int64_t>(i), rowSize),
                cases[i].rc);
      EXPECT_EQ(n.f.row(), std::string("03ABABABAB") + cases[i].field);
      rows += n.f.row();
      ASSERT_EQ(n.f.part.extendLength(n.f.part.usedLength), 0);
      n.f.part.usedLength = 0;
    }
    EXPECT_EQ(upperHex(n.f.part.getData(), static_cast<std::size_t>(n.f.part.getBufferLength())),
              rows);
  }
  // A null data address: error 86 unless the indicator marks data at
  // execute, as before.
  Numeric n(ORVEX_SQLTYPE_INT);
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_INT4;
  std::int64_t indicator = 4;
  p.lengthIndicator = &indicator;
  EXPECT_EQ(n.t->translateInput(n.f.part, p, n.f.item, 0, 0), ORVEX_NOT_OK);
  EXPECT_EQ(n.f.lastRuntimeError(), 86);
  EXPECT_EQ(n.f.row(), "");
}

// ASCII texts into DOUBLE and REAL columns, row by row of an array bound
// column-wise, row-wise and by address: a plain text of the length its
// indicator gives, bytes behind that length, texts that need the full
// reading (blanks, a comma, a zero-terminated text), NULL, DEFAULT, and
// texts refused as invalid or out of range. The fields are Python's
// struct.pack of float(text).
TEST(NumericTranslator, AsciiRowsIntoFloatingColumns) {
  constexpr std::size_t SLOT = 24;
  struct Case {
    std::uint8_t column;
    const char* text;
    std::int64_t indicator;  // NTS: the text with its terminator
    ORVEX_Retcode rc;
    const char* field;
    int error;  // runtime error of a refused text, else 0
  };
  const Case cases[] = {
      {ORVEX_SQLTYPE_DOUBLE, "1.5", 3, ORVEX_OK, "07000000000000F83F", 0},
      {ORVEX_SQLTYPE_DOUBLE, "-0.000123e-7", 12, ORVEX_OK, "07E19736D0480CABBD", 0},
      {ORVEX_SQLTYPE_DOUBLE, "2.5junk", 3, ORVEX_OK, "070000000000000440", 0},
      {ORVEX_SQLTYPE_DOUBLE, " 42 ", 4, ORVEX_OK, "070000000000004540", 0},
      {ORVEX_SQLTYPE_DOUBLE, "1,5", 3, ORVEX_OK, "07000000000000F83F", 0},
      {ORVEX_SQLTYPE_DOUBLE, "7.25", NTS, ORVEX_OK, "070000000000001D40", 0},
      {ORVEX_SQLTYPE_DOUBLE, "1.7976931348623157e308", 22, ORVEX_OK, "07FFFFFFFFFFFFEF7F", 0},
      {ORVEX_SQLTYPE_DOUBLE, "5e-324", 6, ORVEX_OK, "070100000000000000", 0},
      {ORVEX_SQLTYPE_DOUBLE, "-0", 2, ORVEX_OK, "070000000000000080", 0},
      {ORVEX_SQLTYPE_DOUBLE, "1", NULL_DATA, ORVEX_OK, "87", 0},
      {ORVEX_SQLTYPE_DOUBLE, "1", DEFAULT_PARAM, ORVEX_NOT_OK, "", 0},
      {ORVEX_SQLTYPE_DOUBLE, "1e400", 5, ORVEX_NOT_OK, "", 34},
      {ORVEX_SQLTYPE_DOUBLE, "abc", 3, ORVEX_NOT_OK, "", 39},
      {ORVEX_SQLTYPE_REAL, "-2.5", 4, ORVEX_OK, "06000020C0", 0},
      {ORVEX_SQLTYPE_REAL, "3.4028234663852886e38", 21, ORVEX_OK, "06FFFF7F7F", 0},
      {ORVEX_SQLTYPE_REAL, "1e39", 4, ORVEX_NOT_OK, "", 34},
  };
  constexpr std::size_t ROWS = sizeof cases / sizeof cases[0];
  char texts[ROWS][SLOT] = {};
  const char* addresses[ROWS];
  std::int64_t indicators[ROWS];
  struct RowWise {
    char text[SLOT];
    std::int64_t indicator;
  } rowWise[ROWS] = {};
  for (std::size_t i = 0; i < ROWS; ++i) {
    std::strncpy(texts[i], cases[i].text, SLOT - 1);
    std::strncpy(rowWise[i].text, cases[i].text, SLOT - 1);
    addresses[i] = texts[i];
    indicators[i] = cases[i].indicator;
    rowWise[i].indicator = cases[i].indicator;
  }
  enum class Layout { Columns, Rows, Addresses };
  for (const Layout layout : {Layout::Columns, Layout::Rows, Layout::Addresses}) {
    SCOPED_TRACE(layout == Layout::Columns ? "column-wise"
                 : layout == Layout::Rows  ? "row-wise"
                                           : "by address");
    Parameter p;
    p.hostType = ORVEX_HOSTTYPE_ASCII;
    p.bufferLength = SLOT;
    p.data = layout == Layout::Rows        ? static_cast<void*>(rowWise[0].text)
             : layout == Layout::Addresses ? static_cast<void*>(addresses)
                                           : static_cast<void*>(texts);
    p.addressBinding = layout == Layout::Addresses;
    p.lengthIndicator = layout == Layout::Rows ? &rowWise[0].indicator : indicators;
    const std::int64_t rowSize = layout == Layout::Rows ? std::int64_t{sizeof(RowWise)} : 0;
    for (std::size_t i = 0; i < ROWS; ++i) {
      SCOPED_TRACE(std::string("row ") + std::to_string(i) + " '" + cases[i].text + "'");
      Numeric n(cases[i].column);
      EXPECT_EQ(n.t->translateInput(n.f.part, p, n.f.item, static_cast<std::int64_t>(i), rowSize),
                cases[i].rc)
          << n.f.lastErrorText();
      EXPECT_EQ(n.f.row(), cases[i].field);
      if (cases[i].error != 0) {
        EXPECT_EQ(n.f.lastRuntimeError(), cases[i].error);
      }
    }
  }
  // A full part and an open field refuse the text as they refuse any field.
  char text[] = "1.5";
  std::int64_t length = 3;
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_ASCII;
  p.bufferLength = 3;
  p.data = text;
  p.lengthIndicator = &length;
  Numeric full(ORVEX_SQLTYPE_DOUBLE, nullptr, 8);
  EXPECT_EQ(full.t->translateInput(full.f.part, p, full.f.item, 0, 0), ORVEX_BUFFER_FULL);
  EXPECT_EQ(full.f.row(), "");
  Numeric open(ORVEX_SQLTYPE_DOUBLE);
  ASSERT_EQ(open.f.part.addParameter(ORVEX_SQLTYPE_INT, 4, false), 0);
  EXPECT_EQ(open.t->translateInput(open.f.part, p, open.f.item, 0, 0), ORVEX_NOT_OK);
  EXPECT_EQ(open.f.lastErrorText(), "Conversion of parameter/column (4) to ASCII failed");
  EXPECT_EQ(open.f.part.usedLength, 0u);
}

}  // namespace
}  // namespace ORVEX::Conversion
