#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/encryption/decrypter.h"
#include "interfaces/orvex/impl/encryption/testing/encryption_fixture.h"
#include "interfaces/orvex/impl/wire_types/wire_type_table.h"

namespace ORVEX {
namespace {

using ClientEncryption::testing::Bytes;

// An encrypted column whose decryption gives a chosen plaintext (none:
// fails), so that the decrypter's rules show without cryptography.
class PlainColumn : public ClientEncryption::EncryptedColumn {
 public:
  explicit PlainColumn(std::int32_t type) : type_(type) {}
  bool isEncrypted() const noexcept override { return true; }
  std::int32_t getEncryptionType() const noexcept override { return type_; }
  Conversion::OwnedBytes decryptData(const std::uint8_t*, std::size_t, std::size_t& length,
                                     const ClientEncryption::EncryptionItem& item) const override {
    ++decryptions;
    Conversion::OwnedBytes out;
    length = 0;
    if (fail) return out;
    out.allocate(item.allocator(), plaintext.size());
    if (!plaintext.empty()) std::memcpy(out.block(), plaintext.data(), plaintext.size());
    length = plaintext.size();
    return out;
  }
  Bytes plaintext;
  bool fail = false;
  mutable int decryptions = 0;

 private:
  std::int32_t type_;
};

constexpr std::int32_t RANDOM = 1;
constexpr std::int32_t DETERMINISTIC = 2;

struct Outcome {
  bool null;
  bool decrypted;
  Bytes bytes;
};

Outcome run(std::int32_t sqlType, std::int32_t encryption, const Bytes& plaintext, std::uint8_t firstWireByte = 0x20) {
  ClientEncryption::testing::ItemDouble item;
  PlainColumn column(encryption);
  column.plaintext = plaintext;
  const Bytes wire = {firstWireByte, 1, 2, 3};
  const std::uint8_t* value = wire.data();
  Conversion::ConversionOptions options;
  options.startPosition = 5;
  Decrypter decrypter(sqlType, &value, wire.size(), options, column, item);
  Outcome outcome{decrypter.isNull(), false, {}};
  if (outcome.null) return outcome;
  const Decrypter::Plaintext result = decrypter.decrypt();
  outcome.decrypted = result.data != nullptr;
  if (result.data != nullptr) {
    std::size_t n = result.length;
    if (n == 0) n = plaintext.size() + (encryption != RANDOM && sqlType >= 1 && sqlType <= 4 ? 1 : 0);
    outcome.bytes.assign(result.data, result.data + n);
  }
  return outcome;
}

TEST(DecrypterTest, NullsAndPlaintextsByTypeAndEncryption) {
  const Bytes decimalNull = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70};
  Bytes decimalValue = decimalNull;
  decimalValue[3] = 1;
  struct Case {
    const char* what;
    std::int32_t type;
    std::int32_t encryption;
    Bytes plaintext;
    std::uint8_t wireByte;
    bool null;
    bool decrypted;
    Bytes bytes;
  };
  const Case cases[] = {
      {"random INT NULL", 3, RANDOM, {0}, 0x20, true, false, {}},
      {"random INT value", 3, RANDOM, {1, 4, 3, 2, 1}, 0x20, false, true, {1, 4, 3, 2, 1}},
      {"random INT of the wrong length", 3, RANDOM, {1, 4, 3, 2}, 0x20, false, false, {}},
      {"deterministic INT NULL", 3, DETERMINISTIC, {9, 9, 9, 9}, 0xFF, true, false, {}},
      {"deterministic INT value", 3, DETERMINISTIC, {4, 3, 2, 1}, 0x20, false, true, {1, 4, 3, 2, 1}},
      {"random header without data", 3, RANDOM, {2}, 255, true, false, {}},
      {"random VARBINARY", 13, RANDOM, {1, 0xAB, 0xCD}, 0x20, false, true, {0xAB, 0xCD}},
      {"deterministic VARBINARY", 13, DETERMINISTIC, {0xAB, 0xCD}, 0x20, false, true, {0xAB, 0xCD}},
      {"random DECIMAL NULL", 5, RANDOM, decimalNull, 0x20, true, false, {}},
      {"random DECIMAL value", 5, RANDOM, decimalValue, 0x20, false, true, decimalValue},
      {"random BOOLEAN 1 is NULL", 28, RANDOM, {1}, 0x20, true, false, {}},
      {"random BOOLEAN 0", 28, RANDOM, {0}, 0x20, false, true, {0}},
      {"random BOOLEAN 2", 28, RANDOM, {2}, 0x20, false, true, {2}},
      {"random LONGDATE 0", 61, RANDOM, Bytes(8, 0), 0x20, true, false, {}},
      {"random SECONDDATE 0", 62, RANDOM, Bytes(8, 0), 0x20, true, false, {}},
      {"random SECONDTIME 0", 64, RANDOM, Bytes(4, 0), 0x20, true, false, {}},
      {"random SECONDTIME 86402", 64, RANDOM, {0x82, 0x51, 0x01, 0}, 0x20, true, false, {}},
      {"random DAYDATE 3652062", 63, RANDOM, {0xDE, 0xB9, 0x37, 0}, 0x20, false, true, {0xDE, 0xB9, 0x37, 0}},
      {"random DAYDATE 0", 63, RANDOM, Bytes(4, 0), 0x20, false, true, Bytes(4, 0)},
      {"random REAL NULL", 6, RANDOM, Bytes(4, 0xFF), 0x20, true, false, {}},
      {"random REAL of 8 bytes", 6, RANDOM, Bytes(8, 0xFF), 0x20, false, false, {}},
      {"random DOUBLE NULL", 7, RANDOM, Bytes(8, 0xFF), 0x20, true, false, {}},
      {"an unlisted type", 14, RANDOM, {1, 2}, 0x20, false, false, {}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c.type, c.encryption, c.plaintext, c.wireByte);
    EXPECT_EQ(outcome.null, c.null) << c.what;
    EXPECT_EQ(outcome.decrypted, c.decrypted) << c.what;
    EXPECT_EQ(outcome.bytes, c.bytes) << c.what;
  }
}

TEST(DecrypterTest, DeterministicNullsAreNotDecryptedAndVariableReadsStartAtTheBeginning) {
  ClientEncryption::testing::ItemDouble item;
  PlainColumn column(DETERMINISTIC);
  const Bytes wire = {0xFF};
  const std::uint8_t* value = wire.data();
  Conversion::ConversionOptions options;
  options.startPosition = 9;
  Decrypter decrypter(11, &value, wire.size(), options, column, item);
  EXPECT_TRUE(decrypter.isNull());
  EXPECT_EQ(column.decryptions, 0);
  column.plaintext = {'a', 'b'};
  const Bytes other = {2, 1, 2};
  value = other.data();
  Decrypter second(11, &value, other.size(), options, column, item);
  EXPECT_FALSE(second.isNull());
  EXPECT_EQ(second.decrypt().length, 2u);
  EXPECT_EQ(options.startPosition, 0);
  column.fail = true;
  Decrypter failing(11, &value, other.size(), options, column, item);
  EXPECT_EQ(failing.decrypt().data, nullptr);
}

TEST(DecrypterTest, AnIndicatorByteOtherThanZeroOrOneIsAConversionError) {
  ClientEncryption::testing::ItemDouble item;
  PlainColumn column(RANDOM);
  column.plaintext = {2, 0, 0, 0, 0};
  const Bytes wire = {5, 1, 2, 3, 4, 5};
  const std::uint8_t* value = wire.data();
  Conversion::ConversionOptions options;
  options.columnIndex = 3;
  options.typeCode = 3;
  Decrypter decrypter(3, &value, wire.size(), options, column, item);
  try {
    decrypter.isNull();
    ADD_FAILURE() << "no exception";
  } catch (const Conversion::OutputConversionException& e) {
    e.set_handled();
    EXPECT_EQ(e.error_code(), 200400);
    const std::string text = e.error().getErrorText(0);
    EXPECT_NE(text.find("Unexpected byte at null marker position: 2"), std::string::npos) << text;
  }
}

TEST(DecrypterTest, TheTypesItDecrypts) {
  for (std::int32_t type : {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 28, 61, 62, 63, 64, 76, 81, 82}) {
    EXPECT_TRUE(Decrypter::decryptsType(type)) << type;
  }
  for (std::int32_t type : {0, 8, 10, 14, 25, 26, 27, 29, 65, 75, 80, 83}) {
    EXPECT_FALSE(Decrypter::decryptsType(type)) << type;
  }
}

// The plaintext lengths of 0 to MAX_PLAINTEXT bytes that decrypt accepts for
// `type` under `encryption`, each with the length of what it gives back
// (the length field, or for the fixed-size types the bytes of the result).
constexpr std::size_t MAX_PLAINTEXT = 40;
using Accepted = std::vector<std::pair<std::size_t, std::size_t>>;
Accepted acceptedLengths(std::int32_t type, std::int32_t encryption) {
  Accepted accepted;
  for (std::size_t n = 0; n <= MAX_PLAINTEXT; ++n) {
    ClientEncryption::testing::ItemDouble item;
    PlainColumn column(encryption);
    column.plaintext = Bytes(n, 1);
    const Bytes wire = {0x20, 1, 2, 3};
    const std::uint8_t* value = wire.data();
    Conversion::ConversionOptions options;
    Decrypter decrypter(type, &value, wire.size(), options, column, item);
    const Decrypter::Plaintext result = decrypter.decrypt();
    if (result.data != nullptr) accepted.emplace_back(n, result.length);
  }
  return accepted;
}

// Every type code, under both encryption types: the plaintext lengths the
// decrypter accepts are those of the type's value size in the wire type
// table. The three kinds of plaintext are listed here as the encrypted
// columns carry them; the sizes come from the table alone.
TEST(DecrypterTest, AcceptsThePlaintextLengthsOfTheWireTypeTableForEveryTypeCode) {
  const std::set<std::int32_t> indicatedSized = {ORVEX_SQLTYPE_TINYINT, ORVEX_SQLTYPE_SMALLINT,
                                                 ORVEX_SQLTYPE_INT, ORVEX_SQLTYPE_BIGINT};
  const std::set<std::int32_t> bareSized = {ORVEX_SQLTYPE_DECIMAL,    ORVEX_SQLTYPE_REAL,
                                            ORVEX_SQLTYPE_DOUBLE,     ORVEX_SQLTYPE_BOOLEAN,
                                            ORVEX_SQLTYPE_LONGDATE,   ORVEX_SQLTYPE_SECONDDATE,
                                            ORVEX_SQLTYPE_DAYDATE,    ORVEX_SQLTYPE_SECONDTIME};
  const std::set<std::int32_t> anyLength = {ORVEX_SQLTYPE_VARCHAR1, ORVEX_SQLTYPE_NVARCHAR,
                                            ORVEX_SQLTYPE_BINARY,   ORVEX_SQLTYPE_VARBINARY,
                                            ORVEX_SQLTYPE_FIXED16,  ORVEX_SQLTYPE_FIXED8,
                                            ORVEX_SQLTYPE_FIXED12};
  for (std::int32_t code = 0; code <= 255; ++code) {
    const std::size_t size = WireTypes::wireType(static_cast<std::uint8_t>(code)).valueSize;
    Accepted random;
    Accepted deterministic;
    if (indicatedSized.count(code) != 0) {
      ASSERT_NE(size, 0u) << code;
      random = {{size + 1, 0}};
      deterministic = {{size, 0}};
    } else if (bareSized.count(code) != 0) {
      ASSERT_NE(size, 0u) << code;
      random = deterministic = {{size, 0}};
    } else if (anyLength.count(code) != 0) {
      for (std::size_t n = 0; n <= MAX_PLAINTEXT; ++n) {
        if (n > 0) random.emplace_back(n, n - 1);
        deterministic.emplace_back(n, n);
      }
    }
    const bool decrypted = !deterministic.empty();
    EXPECT_EQ(Decrypter::decryptsType(code), decrypted) << code;
    EXPECT_EQ(acceptedLengths(code, RANDOM), random) << code;
    EXPECT_EQ(acceptedLengths(code, DETERMINISTIC), deterministic) << code;
  }
}

}  // namespace
}  // namespace ORVEX
