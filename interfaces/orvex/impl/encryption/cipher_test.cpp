#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>

#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/cipher.h"
#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/column_value_cipher.h"
#include "interfaces/orvex/impl/encryption/testing/encryption_fixture.h"
#include "zqt/base/exception.h"

namespace ORVEX::ClientEncryption {
namespace {

using testing::Bytes;

class CipherTest : public testing::EncryptionFixture {
 protected:
  ColumnCipherHandle make(std::int32_t algorithm, const Bytes& key, std::int32_t mode, std::int32_t ivMode) {
    return createSymmetricCipher(keyOf(key), algorithm, mode, ivMode, item_);
  }
  static Bytes encrypted(ColumnValueCipher& cipher, const Bytes& plain) {
    Bytes out(cipher.getCipherTextLength(plain.size()));
    const char* failure = nullptr;
    const std::int64_t n = cipher.encrypt(plain.data(), plain.size(), out.data(), failure);
    EXPECT_EQ(n, static_cast<std::int64_t>(out.size())) << (failure ? failure : "");
    return out;
  }
  static std::int32_t raisedCode(const std::function<void()>& call) {
    try {
      call();
    } catch (const zqtc::exception& e) {
      e.set_handled();
      return e.error_code();
    }
    return 0;
  }
};

TEST_F(CipherTest, BothCiphersAgreeWithEvpForDeterministicAndRandomIVs) {
  for (const std::int32_t algorithm : {ALGORITHM_AES_256_CBC, ALGORITHM_ARIA_256_CBC}) {
    const bool aria = algorithm == ALGORITHM_ARIA_256_CBC;
    const Bytes key = randomBytes(32, 7 + static_cast<std::uint32_t>(algorithm));
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 100u, 300u}) {
      SCOPED_TRACE((aria ? "ARIA " : "AES ") + std::to_string(n));
      const Bytes plain = randomBytes(n, static_cast<std::uint32_t>(n));
      ColumnValueCipher deterministic(make(algorithm, key, CIPHER_MODE_ENCRYPT, IV_MODE_DETERMINISTIC));
      ColumnValueCipher random(make(algorithm, key, CIPHER_MODE_ENCRYPT, IV_MODE_RANDOM));
      ColumnValueCipher decrypting(make(algorithm, key, CIPHER_MODE_DECRYPT, IV_MODE_RANDOM));
      EXPECT_EQ(deterministic.getEncryptionType(), 2);
      EXPECT_EQ(random.getEncryptionType(), 1);

      // Deterministic: the IV is SHA-256(key, plaintext) cut to 16 bytes.
      Bytes joined = key;
      joined.insert(joined.end(), plain.begin(), plain.end());
      std::uint8_t digest[32];
      SHA256(joined.data(), joined.size(), digest);
      const Bytes iv(digest, digest + 16);
      Bytes expected = iv;
      const Bytes body = evp(aria, true, key, iv, plain);
      expected.insert(expected.end(), body.begin(), body.end());
      const Bytes first = encrypted(deterministic, plain);
      EXPECT_EQ(first.size(), 16 + 16 * (n / 16 + 1));
      EXPECT_EQ(first, expected);
      EXPECT_EQ(encrypted(deterministic, plain), first);

      // Random: a fresh IV each time, the rest EVP's under it.
      const Bytes one = encrypted(random, plain);
      const Bytes two = encrypted(random, plain);
      EXPECT_NE(Bytes(one.begin(), one.begin() + 16), Bytes(two.begin(), two.begin() + 16));
      EXPECT_EQ(Bytes(one.begin() + 16, one.end()),
                evp(aria, true, key, Bytes(one.begin(), one.begin() + 16), plain));

      // Both decrypt back, from their wire form.
      for (const Bytes& value : {first, one}) {
        const Bytes w = wire(value);
        std::size_t length = 0;
        Conversion::OwnedBytes back = decrypting.decryptData(w.data(), w.size(), length, item_);
        ASSERT_NE(back.data(), nullptr) << item_.lastText();
        EXPECT_EQ(Bytes(back.data(), back.data() + length), plain);
      }
    }
  }
}

TEST_F(CipherTest, PaddingAndIVChecks) {
  const Bytes key = randomBytes(32, 1);
  const Bytes iv(16, 0x42);
  ColumnCipherHandle cipher = make(ALGORITHM_AES_256_CBC, key, CIPHER_MODE_DECRYPT, IV_MODE_RANDOM);
  cipher->setIncludeIV(true);
  EXPECT_FALSE(cipher->isIVIncluded());
  EXPECT_EQ(raisedCode([&] { cipher->setIVBytes(iv.data(), 15); }), 200607);
  std::size_t length = 0;
  EXPECT_EQ(raisedCode([&] { cipher->process(iv.data(), 16, length); }), 200607);  // no IV yet
  cipher->setIVBytes(iv.data(), 16);
  struct Case {
    std::uint8_t last;
    std::int32_t code;
    std::size_t length;
  };
  for (const Case& c : {Case{17, 200610, 0}, Case{0xFF, 200610, 0}, Case{0, 0, 32}, Case{16, 0, 16}, Case{3, 0, 29}}) {
    Bytes plain(32, 0x55);
    plain.back() = c.last;
    const Bytes encryptedBlocks = evp(false, true, key, iv, plain, false);
    std::size_t n = 0;
    EXPECT_EQ(raisedCode([&] { cipher->process(encryptedBlocks.data(), encryptedBlocks.size(), n); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(n, c.length);
    }
  }
}

TEST_F(CipherTest, FactoriesNamesAndKeyIds) {
  struct Name {
    const char* text;
    std::int32_t algorithm;
  };
  for (const Name& n : {Name{"aes-256-cbc", 1}, Name{"AES-256-CBC ", 0}, Name{"Rsa-Oaep-2048", 2}, Name{"ARIA-256-cbc", 3},
                        Name{"AES-256-CB", 0}, Name{"", 0}}) {
    EXPECT_EQ(getAlgorithmFromName(n.text, std::strlen(n.text)), n.algorithm) << n.text;
  }
  EXPECT_EQ(getKeyLength(2), 256u);
  EXPECT_EQ(getKeyLength(9), 0u);
  EXPECT_EQ(getAlgorithmFromKeyStore(1), 2);
  EXPECT_EQ(getKeyStoreAlgorithm(2), 1);
  EXPECT_EQ(getKeyStoreAlgorithm(1), 0);

  EXPECT_FALSE(make(ALGORITHM_RSA_OAEP_2048, randomBytes(32, 1), 0, 1));
  EXPECT_EQ(item_.lastCode(), 0);
  EXPECT_FALSE(make(ALGORITHM_AES_256_CBC, randomBytes(16, 1), 0, 1));
  EXPECT_EQ(item_.lastCode(), -10429);
  EXPECT_EQ(item_.lastText(), "Failed to create cipher. The provided Key is NULL or the incorrect size");

  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  zqtc::allocator& a = zqtc::allocator::get_default();
  UUID id(bytes, a);
  id.add_ref();
  EXPECT_STREQ(id.toString().c_str(), "00010203-0405-0607-0809-0A0B0C0D0E0F");
  EXPECT_STREQ(id.toHexString().c_str(), "000102030405060708090A0B0C0D0E0F");
  std::uint8_t back[16];
  id.toBytes(back);
  EXPECT_EQ(std::memcmp(back, bytes, 16), 0);
  UUIDHandle first;
  UUIDHandle second;
  UUIDGenerator::generateUUID(first, a, item_);
  UUIDGenerator::generateUUID(second, a, item_);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->getHigh(), second->getHigh());
  EXPECT_EQ(second->getLow(), first->getLow() + 1);
}

TEST_F(CipherTest, WireValuesWithoutDataOrIVAreErrors) {
  ColumnValueCipher decrypting(make(ALGORITHM_AES_256_CBC, randomBytes(32, 3), CIPHER_MODE_DECRYPT, IV_MODE_RANDOM));
  for (const Bytes& w : {Bytes{255}, Bytes{248}, Bytes{10, 1, 2}, Bytes{3, 1, 2, 3}, Bytes{}}) {
    std::size_t length = 7;
    EXPECT_EQ(decrypting.decryptData(w.data(), w.size(), length, item_).data(), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(item_.lastCode(), -10429);
  }
}

}  // namespace
}  // namespace ORVEX::ClientEncryption
