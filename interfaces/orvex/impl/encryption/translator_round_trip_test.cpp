// A parameter value encrypted by its translator with the column value
// cipher, then its field read back through the decrypter, as a server would
// hand it to a result column: the two ends of client-side encryption meet.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/impl/encryption/decrypter.h"
#include "interfaces/orvex/impl/encryption/testing/encryption_fixture.h"
#include "interfaces/orvex/impl/translators/testing/translator_fixture.h"
#include "interfaces/orvex/impl/translators/translator_factory.h"
#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/sql_type.h"

namespace ORVEX::ClientEncryption {
namespace {

using testing::Bytes;

class TranslatorRoundTrip : public testing::EncryptionFixture {};

TEST_F(TranslatorRoundTrip, AnIntParameterDecryptsToItsValueUnderBothEncryptions) {
  const Bytes key = randomBytes(32, 11);
  for (const std::int32_t ivMode : {IV_MODE_RANDOM, IV_MODE_DETERMINISTIC}) {
    for (const std::int32_t algorithm : {1, 3}) {
      SCOPED_TRACE(std::to_string(ivMode) + " " + std::to_string(algorithm));
      auto encrypting = std::make_shared<ColumnValueCipher>(
          createSymmetricCipher(keyOf(key), algorithm, CIPHER_MODE_ENCRYPT, ivMode, item_));
      Conversion::testing::TranslatorFixture f;
      Conversion::ParameterMetaData metadata;
      metadata.typeCode = ORVEX_SQLTYPE_INT;
      metadata.cipher = encrypting;
      Conversion::TranslatorRef translator = Conversion::createTranslator(1, metadata, f.item, true);
      ASSERT_TRUE(translator);
      const std::int32_t value = -123456;
      Bytes host(4);
      std::memcpy(host.data(), &value, 4);
      ASSERT_EQ(f.bindAndTranslate(*translator, ORVEX_HOSTTYPE_INT4, host, 4, 4, false), ORVEX_OK)
          << f.lastErrorText();
      // The field: type code 90, then the cipher text with its length header.
      const Bytes field = testing_support::unhex(f.row());
      ASSERT_GT(field.size(), 2u);
      EXPECT_EQ(field[0], 0x5A);
      const Bytes wire(field.begin() + 1, field.end());

      ColumnValueCipher decrypting(createSymmetricCipher(keyOf(key), algorithm, CIPHER_MODE_DECRYPT, ivMode, item_));
      const std::uint8_t* at = wire.data();
      Conversion::ConversionOptions options;
      Decrypter decrypter(ORVEX_SQLTYPE_INT, &at, wire.size(), options, decrypting, item_);
      EXPECT_FALSE(decrypter.isNull());
      const Decrypter::Plaintext plain = decrypter.decrypt();
      ASSERT_NE(plain.data, nullptr) << item_.lastText();
      EXPECT_EQ(plain.data[0], 1);
      std::int32_t back = 0;
      std::memcpy(&back, plain.data + 1, 4);
      EXPECT_EQ(back, value);
    }
  }
}

}  // namespace
}  // namespace ORVEX::ClientEncryption
