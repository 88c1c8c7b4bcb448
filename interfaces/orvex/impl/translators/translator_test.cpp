// The translator base: the default of every operation, the input
// dispatcher, data at execute, reading values, the encryption hooks, the
// text helpers and the factories.
#include "interfaces/orvex/impl/translators/translator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interfaces/orvex/impl/translators/binary/binary_translator.h"
#include "interfaces/orvex/impl/translators/brisc/brisc_stream_translator.h"
#include "interfaces/orvex/impl/translators/error_value_buffer.h"
#include "interfaces/orvex/impl/translators/input_table.h"
#include "interfaces/orvex/impl/translators/numeric/numeric_translator.h"
#include "interfaces/orvex/impl/translators/string/string_translator.h"
#include "interfaces/orvex/impl/translators/testing/test_cipher.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/impl/translators/lob/lob_translator.h"
#include "interfaces/orvex/sql_type.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::Conversion {
namespace {

using testing::Bytes;
using testing::TestCipher;
using testing::TranslatorFixture;
using testing::unhex;

ParameterMetaData metadata(std::uint8_t typeCode, std::int32_t length = 10,
                           std::shared_ptr<TestCipher> cipher = nullptr) {
  ParameterMetaData m;
  m.typeCode = typeCode;
  m.length = length;
  m.cipher = std::move(cipher);
  return m;
}

// A translator that records what the dispatchers hand to it.
class RecordingTranslator : public Translator {
 public:
  using Translator::appendAsciiInput;
  using Translator::translateInput;
  RecordingTranslator(std::uint32_t index, const ParameterMetaData& m, const TranslatorItem& item)
      : Translator(index, m, item) {
    setInputOperations(INPUT_TABLE<RecordingTranslator>);
  }
  Retcode translateInput(ParametersPart&, const TranslatorItem&, const std::int32_t& v) {
    seen = v;
    return ORVEX_OK;
  }
  Retcode appendAsciiInput(ParametersPart&, const TranslatorItem&, const void*, const std::int64_t*,
                           std::int64_t bufferLength, bool, bool strict7Bit, std::int64_t*,
                           bool longForm) override {
    seenBufferLength = bufferLength;
    seenStrict = strict7Bit;
    seenLongForm = longForm;
    return ORVEX_OK;
  }
  std::int32_t seen = 0;
  std::int64_t seenBufferLength = -1;
  bool seenStrict = false;
  bool seenLongForm = false;
};

TEST(TranslatorBase, EveryInputHostTypeWithoutOverrideIsConversionNotSupported) {
  struct Row {
    std::int32_t hostType;
    const char* name;
  };
  const Row rows[] = {
      {ORVEX_HOSTTYPE_BINARY, "BINARY"},
      {ORVEX_HOSTTYPE_ASCII, "ASCII"},
      {ORVEX_HOSTTYPE_UTF8, "UTF8"},
      {ORVEX_HOSTTYPE_UINT1, "UINT1"},
      {ORVEX_HOSTTYPE_INT1, "INT1"},
      {ORVEX_HOSTTYPE_UINT2, "UINT2"},
      {ORVEX_HOSTTYPE_INT2, "INT2"},
      {ORVEX_HOSTTYPE_UINT4, "UINT4"},
      {ORVEX_HOSTTYPE_INT4, "INT4"},
      {ORVEX_HOSTTYPE_UINT8, "UINT8"},
      {ORVEX_HOSTTYPE_INT8, "INT8"},
      {ORVEX_HOSTTYPE_DOUBLE, "DOUBLE"},
      {ORVEX_HOSTTYPE_FLOAT, "FLOAT"},
      {ORVEX_HOSTTYPE_DATE, "DATE"},
      {ORVEX_HOSTTYPE_TIME, "TIME"},
      {ORVEX_HOSTTYPE_TIMESTAMP, "TIMESTAMP"},
      {ORVEX_HOSTTYPE_NUMERIC, "NUMERIC"},
      {ORVEX_HOSTTYPE_GUID, "GUID"},
      {ORVEX_HOSTTYPE_UCS2_BE, nullptr},
      {ORVEX_HOSTTYPE_UCS2_LE, nullptr},
      {ORVEX_HOSTTYPE_BLOB, nullptr},
      {ORVEX_HOSTTYPE_ASCII_CLOB, nullptr},
      {ORVEX_HOSTTYPE_UTF8_CLOB, nullptr},
      {ORVEX_HOSTTYPE_UCS2_BE_CLOB, nullptr},
      {ORVEX_HOSTTYPE_UCS2_LE_CLOB, nullptr},
      {ORVEX_HOSTTYPE_BRISC_STREAM, nullptr},
      {ORVEX_HOSTTYPE_DECIMAL, nullptr},
      {ORVEX_HOSTTYPE_PACKED_8_3, nullptr},
      {ORVEX_HOSTTYPE_PACKED_15_3, nullptr},
      {ORVEX_HOSTTYPE_ORBISTIMESTAMP, nullptr},
      {ORVEX_HOSTTYPE_ASCII_7BIT, nullptr},
      {ORVEX_HOSTTYPE_DECFLOAT_IBM, nullptr},
      {ORVEX_HOSTTYPE_CESU8, nullptr},
      {ORVEX_HOSTTYPE_UCS4_BE, nullptr},
      {ORVEX_HOSTTYPE_UCS4_LE, nullptr},
      {ORVEX_HOSTTYPE_DECFLOAT_INTEL, nullptr},
      {38, nullptr},
      {39, nullptr},
      {40, nullptr},
      {ORVEX_HOSTTYPE_USERDEFINED, nullptr},
  };
  for (const Row& r : rows) {
    TranslatorFixture f;
    Translator t(3, metadata(ORVEX_SQLTYPE_VARCHAR1), f.item);
    alignas(16) std::uint8_t value[32] = {};
    std::int64_t indicator = 1;
    Parameter p;
    p.hostType = r.hostType;
    p.data = value;
    p.lengthIndicator = &indicator;
    p.bufferLength = 1;
    EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_NOT_OK) << r.hostType;
    EXPECT_EQ(f.lastRuntimeError(), 14) << r.hostType;
    if (r.name != nullptr) {
      EXPECT_EQ(f.lastErrorText(),
                std::string("Conversion not supported for parameter/column (3), source type ") +
                    r.name + " and target type VARCHAR1")
          << r.hostType;
    }
    EXPECT_EQ(f.part.usedLength + f.part.currentHeaderLength, 0u) << r.hostType;
  }
}

TEST(TranslatorBase, NullDefaultAndNullPointers) {
  struct Row {
    std::int32_t hostType;
    bool withData;
    std::int64_t indicator;  // INT64_MIN: no indicator
    std::int64_t bufferLength;
    int error;  // 86: refused by the dispatcher; 14: reached the typed operation
  };
  const Row rows[] = {
      {ORVEX_HOSTTYPE_INT4, false, 4, 4, 86},    {ORVEX_HOSTTYPE_INT4, false, DATA_AT_EXEC, 4, 14},
      {ORVEX_HOSTTYPE_INT4, false, -100, 4, 14}, {ORVEX_HOSTTYPE_INT4, false, -99, 4, 86},
      {ORVEX_HOSTTYPE_ASCII, false, 0, 10, 14},  {ORVEX_HOSTTYPE_ASCII, false, INT64_MIN, 0, 14},
      {ORVEX_HOSTTYPE_ASCII, false, 3, 10, 86},  {ORVEX_HOSTTYPE_ASCII_7BIT, false, 0, 10, 14},
      {ORVEX_HOSTTYPE_BINARY, false, 0, 10, 14}, {ORVEX_HOSTTYPE_UCS4_LE, false, INT64_MIN, 0, 14},
      {ORVEX_HOSTTYPE_CESU8, false, 0, 0, 86},  // CESU8 never comes without a buffer
      {ORVEX_HOSTTYPE_DECIMAL, false, 0, 0, 86},
  };
  for (const Row& r : rows) {
    TranslatorFixture f;
    Translator t(1, metadata(ORVEX_SQLTYPE_VARCHAR1), f.item);
    std::int64_t indicator = r.indicator;
    Parameter p;
    p.hostType = r.hostType;
    p.lengthIndicator = r.indicator == INT64_MIN ? nullptr : &indicator;
    p.bufferLength = r.bufferLength;
    EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_NOT_OK);
    EXPECT_EQ(f.lastRuntimeError(), r.error) << r.hostType << " " << r.indicator;
  }
  // NULL writes the type code with the NULL bit; DEFAULT goes to its own
  // operation, never to the typed one.
  TranslatorFixture f;
  RecordingTranslator t(1, metadata(ORVEX_SQLTYPE_INT), f.item);
  std::int64_t indicator = NULL_DATA;
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_INT4;
  p.lengthIndicator = &indicator;
  EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_OK);
  EXPECT_EQ(f.row(), "83");
  indicator = DEFAULT_PARAM;
  EXPECT_EQ(t.translateInput(f.part, p, f.item, 0, 0), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 14);
  TranslatorFixture full(0);
  indicator = NULL_DATA;
  EXPECT_EQ(t.translateInput(full.part, p, full.item, 0, 0), ORVEX_BUFFER_FULL);
}

TEST(TranslatorBase, DispatcherAddressesTheRow) {
  TranslatorFixture f;
  RecordingTranslator t(1, metadata(ORVEX_SQLTYPE_INT), f.item);
  std::int32_t column[3] = {10, 11, 12};
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_INT4;
  p.data = column;
  ASSERT_EQ(t.translateInput(f.part, p, f.item, 2, 0), ORVEX_OK);
  EXPECT_EQ(t.seen, 12);
  struct RowWise {
    std::int32_t value;
    std::int64_t indicator;
  } rows[2] = {{20, 4}, {21, 4}};
  p.data = &rows[0].value;
  p.lengthIndicator = &rows[0].indicator;
  ASSERT_EQ(t.translateInput(f.part, p, f.item, 1, sizeof(RowWise)), ORVEX_OK);
  EXPECT_EQ(t.seen, 21);
  rows[1].indicator = NULL_DATA;  // the row's own indicator is read
  ASSERT_EQ(t.translateInput(f.part, p, f.item, 1, sizeof(RowWise)), ORVEX_OK);
  EXPECT_EQ(t.seen, 21);
  EXPECT_EQ(f.row(), "83");
  std::int32_t a = 30, b = 31;
  void* addresses[2] = {&a, &b};
  Parameter q;
  q.hostType = ORVEX_HOSTTYPE_INT4;
  q.data = addresses;
  q.addressBinding = true;
  ASSERT_EQ(t.translateInput(f.part, q, f.item, 1, 0), ORVEX_OK);
  EXPECT_EQ(t.seen, 31);
}

TEST(TranslatorBase, BytesLengthOfHostTypes) {
  // Host type, bound buffer length, byte length.
  const struct {
    std::int32_t hostType;
    std::int64_t bufferLength;
    std::int64_t bytes;
  } rows[] = {
      {ORVEX_HOSTTYPE_INT1, 77, 1},
      {ORVEX_HOSTTYPE_UINT2, 77, 2},
      {ORVEX_HOSTTYPE_FLOAT, 77, 4},
      {ORVEX_HOSTTYPE_INT8, 77, 8},
      {ORVEX_HOSTTYPE_DOUBLE, 77, 8},
      {ORVEX_HOSTTYPE_DATE, 77, 6},
      {ORVEX_HOSTTYPE_TIME, 77, 6},
      {ORVEX_HOSTTYPE_TIMESTAMP, 77, 16},
      {ORVEX_HOSTTYPE_NUMERIC, 77, 19},
      {ORVEX_HOSTTYPE_GUID, 77, 16},
      {ORVEX_HOSTTYPE_PACKED_8_3, 77, 8},
      {ORVEX_HOSTTYPE_PACKED_15_3, 77, 15},
      {ORVEX_HOSTTYPE_ORBISTIMESTAMP, 77, 8},
      {ORVEX_HOSTTYPE_BLOB, 77, 16},  // the LOB variable: a handle and an item pointer
      {ORVEX_HOSTTYPE_UCS2_LE_CLOB, 77, 16},
      {ORVEX_HOSTTYPE_ASCII, 77, 77},
      {ORVEX_HOSTTYPE_BINARY, 77, 77},
      {ORVEX_HOSTTYPE_ASCII_7BIT, 77, 77},
      {ORVEX_HOSTTYPE_UCS4_LE, 77, 77},
      {ORVEX_HOSTTYPE_BRISC_STREAM, 77, 77},
      {ORVEX_HOSTTYPE_DECFLOAT_IBM, 77, 77},
      {ORVEX_HOSTTYPE_DECFLOAT_INTEL, 77, 77},
      // DECIMAL: the packed field of the precision in the buffer length.
      {ORVEX_HOSTTYPE_DECIMAL, 0x40000F02, 8},
      {ORVEX_HOSTTYPE_DECIMAL, 0x40000A00, 6},
      {ORVEX_HOSTTYPE_DECIMAL, 77, 77},
      {ORVEX_HOSTTYPE_NOT_SET, 77, -1},
      {3, 77, -1},
      {ORVEX_HOSTTYPE_BRISC_ITAB, 77, -1},
      {ORVEX_HOSTTYPE_USERDEFINED, 77, -1},
  };
  for (const auto& row : rows) {
    Parameter p;
    p.hostType = row.hostType;
    p.bufferLength = row.bufferLength;
    EXPECT_EQ(p.getBytesLength(), row.bytes) << row.hostType << " " << row.bufferLength;
  }
}

// A column-wise DECIMAL binding steps by the packed field that its buffer
// length describes, never by the description word itself.
TEST(TranslatorBase, DecimalRowsOfAColumnWiseBinding) {
  struct DecimalRecorder : RecordingTranslator {
    using RecordingTranslator::translateInput;
    DecimalRecorder(std::uint32_t index, const ParameterMetaData& m, const TranslatorItem& item)
        : RecordingTranslator(index, m, item) {
      setInputOperations(INPUT_TABLE<DecimalRecorder>);
    }
    Retcode translateDecimalInput(ParametersPart&, const TranslatorItem&, const void* data,
                                  const std::int64_t*, std::int64_t byteLength) {
      seenData = data;
      seenBufferLength = byteLength;
      return ORVEX_OK;
    }
    const void* seenData = nullptr;
  };
  TranslatorFixture f;
  DecimalRecorder t(1, metadata(ORVEX_SQLTYPE_DECIMAL), f.item);
  std::uint8_t column[3 * 8] = {};
  Parameter p;
  p.hostType = ORVEX_HOSTTYPE_DECIMAL;
  p.data = column;
  p.bufferLength = 0x40000F02;  // DECIMAL(15, 2): 8 bytes a row
  ASSERT_EQ(t.translateInput(f.part, p, f.item, 2, 0), ORVEX_OK);
  EXPECT_EQ(t.seenData, column + 16);
  EXPECT_EQ(t.seenBufferLength, 8);
}

TEST(TranslatorBase, PutDataChoosesTheAppendOperation) {
  TranslatorFixture f;
  RecordingTranslator t(2, metadata(ORVEX_SQLTYPE_VARCHAR1), f.item);
  const char text[] = "ab";
  std::int64_t indicator = 2;
  std::int64_t offset = 0;
  EXPECT_EQ(t.putData(f.part, f.item, ORVEX_HOSTTYPE_ASCII_7BIT, text, &indicator, false, &offset),
            ORVEX_OK);
  EXPECT_TRUE(t.seenStrict);
  EXPECT_TRUE(t.seenLongForm);  // a first piece may be continued
  EXPECT_EQ(t.seenBufferLength, 0);
  offset = -1;
  EXPECT_EQ(t.putData(f.part, f.item, ORVEX_HOSTTYPE_ASCII_CLOB, text, &indicator, false, &offset),
            ORVEX_OK);
  EXPECT_FALSE(t.seenStrict);
  EXPECT_FALSE(t.seenLongForm);
  struct Row {
    std::int32_t hostType;
    std::int64_t indicator;
    bool encrypted;
    ORVEX_Retcode result;
    int error;
  };
  const Row rows[] = {
      {ORVEX_HOSTTYPE_ASCII, NULL_DATA, false, ORVEX_NOT_OK, 124},
      {ORVEX_HOSTTYPE_ASCII, DEFAULT_PARAM, false, ORVEX_NOT_OK, 124},
      {ORVEX_HOSTTYPE_BLOB, 0, false, ORVEX_NO_DATA_FOUND, -1},
      {ORVEX_HOSTTYPE_INT4, 4, false, ORVEX_NOT_OK, 14},
      {ORVEX_HOSTTYPE_UCS4_LE, 4, false, ORVEX_NOT_OK, 14},
      {ORVEX_HOSTTYPE_ASCII, 2, true, ORVEX_NOT_OK, 33},  // no plain pieces of encrypted values
  };
  for (const Row& r : rows) {
    TranslatorFixture g;
    RecordingTranslator u(2,
                          metadata(ORVEX_SQLTYPE_VARCHAR1, 10,
                                   r.encrypted ? std::make_shared<TestCipher>(2) : nullptr),
                          g.item);
    std::int64_t ind = r.indicator;
    std::int64_t off = 0;
    EXPECT_EQ(u.putData(g.part, g.item, r.hostType, text, &ind, false, &off), r.result);
    EXPECT_EQ(g.lastRuntimeError(), r.error) << r.hostType;
    EXPECT_EQ(u.seenBufferLength, -1) << r.hostType;
  }
}

TEST(TranslatorBase, GetDataReadsNullsAndRefusesWhatItCannot) {
  TranslatorFixture f;
  Translator t(4, metadata(ORVEX_SQLTYPE_VARCHAR1), f.item);
  const std::uint8_t nullValue[] = {0xFF};
  const std::uint8_t value[] = {0x01, 0x41};
  char buffer[4] = {'x', 'x', 'x', 'x'};
  std::int64_t indicator = 0;
  std::int64_t offset = 0;
  OutputBuffer host{buffer, &indicator, 4, &offset, true};
  EXPECT_EQ(t.getData({nullValue, 1}, host, ORVEX_HOSTTYPE_UCS2_LE, f.item), ORVEX_OK);
  EXPECT_EQ(indicator, NULL_DATA);
  EXPECT_EQ(std::string(buffer, 4), std::string("\0\0xx", 4));
  EXPECT_EQ(t.getData({value, 2}, host, ORVEX_HOSTTYPE_ASCII, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 14);  // no output operation in the base
  EXPECT_EQ(t.getData({value, 2}, host, ORVEX_HOSTTYPE_INT4, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastErrorText(), "Invalid host type (INT4) for parameter (4)");
  offset = 2;
  EXPECT_EQ(t.getData({value, 2}, host, ORVEX_HOSTTYPE_BLOB, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 100);
  offset = 1;
  EXPECT_EQ(t.getData({value, 2}, host, ORVEX_HOSTTYPE_BLOB, f.item), ORVEX_NOT_OK);
  EXPECT_EQ(f.lastRuntimeError(), 14);
  EXPECT_EQ(t.getData({nullptr, 0}, host, ORVEX_HOSTTYPE_ASCII, f.item), ORVEX_NOT_OK);
}

TEST(TranslatorEncryption, EncryptionTypeOfTheCipher) {
  TranslatorFixture f;
  EXPECT_EQ(Translator(1, metadata(13), f.item).getEncryptionType(), 0);
  EXPECT_FALSE(Translator(1, metadata(13), f.item).isEncrypted());
  EXPECT_EQ(
      Translator(1, metadata(13, 10, std::make_shared<TestCipher>(1)), f.item).getEncryptionType(),
      1);
  EXPECT_EQ(
      Translator(1, metadata(13, 10, std::make_shared<TestCipher>(2)), f.item).getEncryptionType(),
      2);
  EXPECT_EQ(Translator(1, metadata(13, 10, std::make_shared<TestCipher>(1, true)), f.item)
                .getEncryptionType(),
            0);
  EXPECT_EQ(Translator(1, metadata(13, 10, std::make_shared<TestCipher>(1, false, false)), f.item)
                .getEncryptionType(),
            0);
}

TEST(TranslatorEncryption, EncryptAndAddDataLeavesNothingBehindOnFailure) {
  const std::uint8_t plain[] = {1, 2, 3};
  {
    TranslatorFixture f;
    auto cipher = std::make_shared<TestCipher>(2);
    Translator t(5, metadata(13, 10, cipher), f.item);
    ASSERT_EQ(t.encryptAndAddData(f.part, f.item, plain, 3), ORVEX_OK);
    EXPECT_EQ(f.openField(), "5A04025B5859");
    EXPECT_EQ(t.encryptAndAddData(f.part, f.item, plain, 3), ORVEX_NOT_OK);  // a field is open
    EXPECT_EQ(f.lastRuntimeError(), -1);
  }
  {
    TranslatorFixture f(5);
    Translator t(5, metadata(13, 10, std::make_shared<TestCipher>(2)), f.item);
    EXPECT_EQ(t.encryptAndAddData(f.part, f.item, plain, 3), ORVEX_BUFFER_FULL);
    EXPECT_EQ(f.part.currentHeaderLength, 0u);
  }
  {
    TranslatorFixture f;
    auto cipher = std::make_shared<TestCipher>(2);
    cipher->fail = true;
    cipher->failureMessage = "key gone";
    Translator t(5, metadata(13, 10, cipher), f.item);
    EXPECT_EQ(t.encryptAndAddData(f.part, f.item, plain, 3), ORVEX_NOT_OK);
    EXPECT_EQ(f.lastErrorText(), "Encryption of data for parameter/column (5) failed: key gone");
    EXPECT_EQ(f.part.currentHeaderLength + f.part.currentDataLength + f.part.usedLength, 0u);
    cipher->empty = true;
    EXPECT_EQ(t.encryptAndAddData(f.part, f.item, plain, 3), ORVEX_NOT_OK);
    EXPECT_EQ(f.lastRuntimeError(), 178);
  }
}

TEST(TranslatorEncryption, EncryptedNulls) {
  struct Row {
    std::uint8_t typeCode;
    std::int32_t ivType;
    const char* plaintext;  // handed to the cipher; nullptr: none
    const char* row;
  };
  const Row rows[] = {
      {ORVEX_SQLTYPE_NVARCHAR, 1, "00", "5A02015A"},
      {ORVEX_SQLTYPE_REAL, 1, "FFFFFFFF", "5A0501A5A5A5A5"},
      {ORVEX_SQLTYPE_DOUBLE, 1, "FFFFFFFFFFFFFFFF", "5A0901A5A5A5A5A5A5A5A5"},
      {ORVEX_SQLTYPE_DECIMAL, 1, "00000000000000000000000000000070", "5A11015A5A5A5A5A5A5A5A5A5A5A5A5A5A5A2A"},
      {ORVEX_SQLTYPE_BOOLEAN, 1, "01", "5A02015B"},
      {ORVEX_SQLTYPE_LONGDATE, 1, "01C00A49082ACA2B", "5A09015B9A501352709071"},
      {ORVEX_SQLTYPE_SECONDDATE, 1, "81DB887749000000", "5A0901DB81D22D135A5A5A"},
      {ORVEX_SQLTYPE_DAYDATE, 1, "DEB93700", "5A050184E36D5A"},
      {ORVEX_SQLTYPE_SECONDTIME, 1, "82510100", "5A0501D80B5B5A"},
      {ORVEX_SQLTYPE_VARBINARY, 2, nullptr, "8D"},
  };
  for (const Row& r : rows) {
    TranslatorFixture f;
    auto cipher = std::make_shared<TestCipher>(r.ivType);
    Translator t(1, metadata(r.typeCode, 10, cipher), f.item);
    ASSERT_EQ(t.translateNullInput(f.part, f.item), ORVEX_OK);
    EXPECT_EQ(f.row(), r.row);
    EXPECT_EQ(testing::upperHex(cipher->lastPlaintext), r.plaintext ? r.plaintext : "");
  }
}

TEST(TranslatorText, EncodedStringFromInput) {
  TranslatorFixture f;
  Translator t(6, metadata(ORVEX_SQLTYPE_NVARCHAR), f.item);
  const testing::Bytes ucs2 = unhex("D83DDE00 0041");
  OwnedBytes text;
  ASSERT_TRUE(t.createEncodedStringFromInput(f.item, ORVEX_HOSTTYPE_UCS2_BE, ucs2.data(),
                                             ucs2.size(), text));
  EXPECT_EQ(testing::upperHex(text.data(), text.length()), "EDA0BDEDB88041");
  const testing::Bytes raw = unhex("00FF41");
  ASSERT_TRUE(t.createEncodedStringFromInput(f.item, ORVEX_HOSTTYPE_UTF8, raw.data(), 3, text));
  EXPECT_EQ(text.data(), raw.data());  // kept as it is, zero byte included
  EXPECT_FALSE(t.createEncodedStringFromInput(f.item, ORVEX_HOSTTYPE_INT4, raw.data(), 3, text));
  EXPECT_EQ(f.lastErrorText(),
            "Conversion of parameter/column (6) from data type INT4 to NVARCHAR failed");
  f.allocator.fail_after(0);
  EXPECT_FALSE(t.createEncodedStringFromInput(f.item, ORVEX_HOSTTYPE_UCS2_BE, ucs2.data(),
                                              ucs2.size(), text));
  EXPECT_EQ(f.error.getErrorCode(static_cast<std::int64_t>(f.error.getErrorCount()) - 1), -10760);
}

TEST(TranslatorText, ErrorValueBufferConvertsAndCuts) {
  zqtc::testing::counting_allocator allocator;
  {
    ErrorValueBuffer b;
    EXPECT_STREQ(b.text(), "");
    const testing::Bytes ucs2 = unhex("00E90041");
    b.set(ucs2.data(), ucs2.size(), ORVEX_StringEncodingType::UCS2, allocator);
    EXPECT_EQ(testing::upperHex(b.text(), std::strlen(b.text())), "C3A941");
    b.set("\xE9", 1, ORVEX_StringEncodingType::Ascii, allocator);
    EXPECT_STREQ(b.text(), "\xC3\xA9");
    b.set("\x80", 1, ORVEX_StringEncodingType::UTF8, allocator);
    EXPECT_STREQ(b.text(), "");  // not convertible
    const std::string exact(1024, 'a');
    b.set(exact.data(), exact.size(), ORVEX_StringEncodingType::Ascii, allocator);
    EXPECT_EQ(std::string(b.text()), exact);
    const std::string longer(1025, 'b');
    b.set(longer.data(), longer.size(), ORVEX_StringEncodingType::Ascii, allocator);
    EXPECT_EQ(std::string(b.text()), std::string(973, 'b') + "      ***TRUNCATED(52 bytes left)");
    EXPECT_EQ(allocator.live_blocks(), 1);
  }
  EXPECT_EQ(allocator.live_blocks(), 0);
  ErrorValueBuffer b;
  allocator.fail_after(0);
  EXPECT_THROW(b.set("abc", 3, ORVEX_StringEncodingType::Ascii, allocator), zqtc::bad_alloc);
  EXPECT_STREQ(b.text(), "");
}

TEST(TranslatorFactory, ClassOfEveryTypeCode) {
  // For each type code 0-255: the class for input parameters, for other
  // parameters at data format versions 3 and 4, and for result columns.
  struct Row {
    int typeCode;
    const char* input;
    const char* other3;
    const char* other4;
  };
  const Row rows[] = {
      {1, "TinyIntTranslator", "TinyIntTranslator", "TinyIntTranslator"},
      {2, "SmallIntTranslator", "SmallIntTranslator", "SmallIntTranslator"},
      {3, "IntTranslator", "IntTranslator", "IntTranslator"},
      {4, "BigIntTranslator", "BigIntTranslator", "BigIntTranslator"},
      {5, "DecimalTranslator", "DecimalTranslator", "DecimalTranslator"},
      {6, "RealTranslator", "RealTranslator", "RealTranslator"},
      {7, "DoubleTranslator", "DoubleTranslator", "DoubleTranslator"},
      {8, "StringTranslator", "StringTranslator", "StringTranslator"},
      {9, "StringTranslator", "StringTranslator", "StringTranslator"},
      {10, "StringTranslator", "StringTranslator", "StringTranslator"},
      {11, "StringTranslator", "StringTranslator", "StringTranslator"},
      {12, "BinaryTranslator", "BinaryTranslator", "BinaryTranslator"},
      {13, "BinaryTranslator", "BinaryTranslator", "BinaryTranslator"},
      {14, "DateTranslator", "DateTranslator", "DateTranslator"},
      {15, "TimeTranslator", "TimeTranslator", "TimeTranslator"},
      {16, "TimestampTranslator", "TimestampTranslator", "TimestampTranslator"},
      {25, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {26, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {27, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {28, "BooleanTranslator", "BooleanTranslator", "BooleanTranslator"},
      {29, "StringTranslator", "StringTranslator", "StringTranslator"},
      {30, "StringTranslator", "StringTranslator", "StringTranslator"},
      {31, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {32, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {33, "BinaryTranslator", "BinaryTranslator", "BinaryTranslator"},
      {35, "StringTranslator", "StringTranslator", "StringTranslator"},
      {45, "BRISCStreamTranslator", "", ""},
      {48, "BRISCStreamTranslator", "BRISCStreamTranslator", "BRISCStreamTranslator"},
      {49, "BRISCStructTranslator", "BRISCStructTranslator", "BRISCStructTranslator"},
      {51, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {52, "StringTranslator", "StringTranslator", "StringTranslator"},
      {53, "LOBTranslator", "LOBTranslator", "LOBTranslator"},
      {55, "StringTranslator", "StringTranslator", "AlphanumTranslator"},
      {61, "LongdateTranslator", "LongdateTranslator", "LongdateTranslator"},
      {62, "SeconddateTranslator", "SeconddateTranslator", "SeconddateTranslator"},
      {63, "DaydateTranslator", "DaydateTranslator", "DaydateTranslator"},
      {64, "SecondtimeTranslator", "SecondtimeTranslator", "SecondtimeTranslator"},
      {74, "BinaryTranslator", "BinaryTranslator", "BinaryTranslator"},
      {75, "BinaryTranslator", "BinaryTranslator", "BinaryTranslator"},
      {76, "Fixed16Translator", "Fixed16Translator", "Fixed16Translator"},
      {77, "Translator", "", ""},
      {81, "Fixed8Translator", "Fixed8Translator", "Fixed8Translator"},
      {82, "Fixed12Translator", "Fixed12Translator", "Fixed12Translator"},
  };
  for (int code = 0; code < 256; ++code) {
    const Row* found = nullptr;
    for (const Row& r : rows) {
      if (r.typeCode == code) found = &r;
    }
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_STREQ(translatorClassName(translatorClassForParameter(c, true, 4)),
                 found ? found->input : "")
        << code;
    EXPECT_STREQ(translatorClassName(translatorClassForParameter(c, false, 3)),
                 found ? found->other3 : "")
        << code;
    EXPECT_STREQ(translatorClassName(translatorClassForParameter(c, false, 4)),
                 found ? found->other4 : "")
        << code;
    EXPECT_STREQ(translatorClassName(translatorClassForColumn(c, 4)), found ? found->other4 : "")
        << code;
  }
}

TEST(TranslatorFactory, CreatesTheBuiltClassesAndReportsTheOthers) {
  TranslatorFixture f;
  f.settings.chopBlanksInput = true;
  f.settings.spaceOption = true;
  TranslatorRef s = createTranslator(1, metadata(ORVEX_SQLTYPE_NVARCHAR), f.item, true);
  auto* string = dynamic_cast<StringTranslator*>(s.get());
  ASSERT_NE(string, nullptr);
  EXPECT_TRUE(string->getChopBlanksInput());
  EXPECT_TRUE(string->getSpaceOption());
  EXPECT_FALSE(string->getChopBlanks());
  EXPECT_NE(dynamic_cast<AlphanumTranslator*>(
                createTranslator(1, metadata(ORVEX_SQLTYPE_ALPHANUM), f.item, false).get()),
            nullptr);
  TranslatorRef b = createColumnTranslator(2, metadata(ORVEX_SQLTYPE_ST_POINT), f.item);
  ASSERT_NE(dynamic_cast<BinaryTranslator*>(b.get()), nullptr);
  EXPECT_EQ(b->getTypeCode(), ORVEX_SQLTYPE_VARBINARY);  // without SPATIALTYPES
  f.settings.spatialTypes = 1;
  EXPECT_EQ(createTranslator(2, metadata(ORVEX_SQLTYPE_ST_POINT), f.item, true)->getTypeCode(),
            ORVEX_SQLTYPE_ST_POINT);
  EXPECT_EQ(createTranslator(7, metadata(99), f.item, true), nullptr);
  EXPECT_EQ(f.lastErrorText(),
            "Unsupported database type in parameter/column (7), unexpected "
            "type (99).");
  EXPECT_NE(dynamic_cast<IntTranslator*>(
                createTranslator(7, metadata(ORVEX_SQLTYPE_INT), f.item, true).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<LOBTranslator*>(
                createTranslator(7, metadata(ORVEX_SQLTYPE_CLOB), f.item, true).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<BRISCStreamTranslator*>(
                createTranslator(7, metadata(ORVEX_SQLTYPE_BRISCSTREAM), f.item, true).get()),
            nullptr);
  f.allocator.fail_after(0);
  EXPECT_EQ(createTranslator(1, metadata(ORVEX_SQLTYPE_NVARCHAR), f.item, true), nullptr);
  f.allocator.stop_failing();
  s.reset();
  b.reset();
  EXPECT_EQ(f.allocator.live_blocks(), 0);
}

TEST(TranslatorFactory, SpatialTypesSetting) {
  const std::pair<const char*, std::int32_t> rows[] = {
      {nullptr, 0}, {"", 0},     {"0", 0},   {"false", 0}, {"Off", 0}, {"no", 0},
      {"1", 1},     {"TRUE", 1}, {"yes", 1}, {"2", 2},     {"22", 1},
  };
  for (const auto& [value, setting] : rows) {
    EXPECT_EQ(spatialTypesSetting(value), setting) << (value ? value : "null");
  }
}

// An error text that quotes the value the application gave shows it as the
// application wrote it, in every translator and from every character host
// type: "é" (U+00E9) stays "é", never the two characters of its UTF-8
// bytes read one by one.
TEST(Translator, AQuotedValueReadsAsTheApplicationWroteIt) {
  const struct {
    std::uint8_t typeCode;
    const char* value;   // UTF-8; not a value of the column's type
    const char* quoted;  // the part of the error text that quotes it
  } cases[] = {
      {ORVEX_SQLTYPE_INT,
       "\xC3\xA9"
       "12",
       "'\xC3\xA9"
       "12'"},
      {ORVEX_SQLTYPE_BIGINT, "1\xC3\xA9", "'1\xC3\xA9'"},
      {ORVEX_SQLTYPE_DOUBLE, "\xC3\xA9", "'\xC3\xA9'"},
      {ORVEX_SQLTYPE_FIXED8,
       "\xC3\xA9"
       "1",
       "'\xC3\xA9"
       "1'"},
      {ORVEX_SQLTYPE_BOOLEAN, "\xC3\xA9", "'\xC3\xA9'"},
      {ORVEX_SQLTYPE_DAYDATE, "2024-\xC3\xA9", "2024-\xC3\xA9"},
      {ORVEX_SQLTYPE_VARBINARY, "0A\xC3\xA9", "\xC3\xA9"},
  };
  // The host types and the value's bytes in each.
  const auto inHost = [](std::int32_t host, const std::string& utf8) {
    if (host != ORVEX_HOSTTYPE_UCS2_LE) return Bytes(utf8.begin(), utf8.end());
    Bytes out;  // every value here is of the BMP: one unit a character
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      auto c = static_cast<unsigned char>(utf8[i]);
      unsigned code = c;
      if (c >= 0xC0) code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
      out.push_back(static_cast<std::uint8_t>(code & 0xFF));
      out.push_back(static_cast<std::uint8_t>(code >> 8));
    }
    return out;
  };
  for (const auto& c : cases) {
    for (const std::int32_t host :
         {ORVEX_HOSTTYPE_UTF8, ORVEX_HOSTTYPE_CESU8, ORVEX_HOSTTYPE_UCS2_LE}) {
      SCOPED_TRACE(std::to_string(c.typeCode) + " host " + std::to_string(host));
      TranslatorFixture f;
      ParameterMetaData m;
      m.typeCode = c.typeCode;
      m.length = 20;
      TranslatorRef t = createTranslator(1, m, f.item, true);
      ASSERT_NE(t, nullptr);
      const Bytes data = inHost(host, c.value);
      const auto size = static_cast<std::int64_t>(data.size());
      EXPECT_EQ(f.bindAndTranslate(*t, host, data, size, size, false), ORVEX_NOT_OK);
      const std::string text = f.lastErrorText();
      EXPECT_NE(text.find(c.quoted), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace ORVEX::Conversion
