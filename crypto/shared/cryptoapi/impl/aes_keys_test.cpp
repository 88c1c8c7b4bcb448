// The CryptoAPI-like layer: a key's message through calls without and with
// the final flag against OpenSSL's EVP, the lengths it asks for and the
// errors it leaves, and certificate contexts.
#include "crypto/shared/cryptoapi/aes_keys.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "crypto/shared/cryptoapi/certificates.h"
#include "crypto/shared/cryptoapi/function_set.h"
#include "crypto/shared/cryptoapi/last_error.h"

namespace Crypto::CryptoApi {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes evp(bool encrypt, bool padding, const Bytes& key, const Bytes& iv, const Bytes& data) {
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 16);
  int a = 0;
  int b = 0;
  EVP_CipherInit_ex(c, EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(c, padding ? 1 : 0);
  EVP_CipherUpdate(c, out.data(), &a, data.data(), static_cast<int>(data.size()));
  EVP_CipherFinal_ex(c, out.data() + a, &b);
  EVP_CIPHER_CTX_free(c);
  out.resize(static_cast<std::size_t>(a + b));
  return out;
}

class AesKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(acquireContext(provider_, ProviderKind::Aes));
    ASSERT_TRUE(importAes256Key(provider_, key_.data(), 32, key));
    ASSERT_TRUE(setKeyIV(key, iv_.data(), 16));
  }
  void TearDown() override {
    EXPECT_TRUE(destroyKey(key));
    EXPECT_TRUE(releaseContext(provider_));
  }

  ProviderHandle provider_ = nullptr;
  KeyHandle key = nullptr;
  const Bytes key_ = Bytes(32, 0x5C);
  const Bytes iv_ = Bytes(16, 0x0F);
};

TEST_F(AesKeys, AMessageChainsAcrossCallsUntilItsFinal) {
  const Bytes data(53, 0x71);
  const Bytes expected = evp(true, true, key_, iv_, data);
  Bytes out(64);
  std::uint32_t first = 32;
  ASSERT_TRUE(encrypt(key, false, data.data(), 32, out.data(), first));
  std::uint32_t last = 32;
  ASSERT_TRUE(encrypt(key, true, data.data() + 32, 21, out.data() + 32, last));
  EXPECT_EQ(first + last, 64u);
  EXPECT_EQ(out, expected);
  // The call after a final starts from the IV again.
  std::uint32_t again = 64;
  ASSERT_TRUE(encrypt(key, true, data.data(), 53, out.data(), again));
  EXPECT_EQ(out, expected);
  // And decrypts back, padding checked and removed.
  Bytes plain(64);
  std::uint32_t length = 64;
  ASSERT_TRUE(decrypt(key, true, expected.data(), 64, plain.data(), length));
  plain.resize(length);
  EXPECT_EQ(plain, data);
}

TEST_F(AesKeys, LengthsAndErrors) {
  Bytes out(64, 0xEE);
  const Bytes data(20, 1);
  std::uint32_t length = 0;
  // A null output asks for the length.
  ASSERT_TRUE(encrypt(key, true, data.data(), 20, nullptr, length));
  EXPECT_EQ(length, 32u);
  // Too little space: nothing written, the length needed reported.
  length = 31;
  EXPECT_FALSE(encrypt(key, true, data.data(), 20, out.data(), length));
  EXPECT_EQ(lastError(), Error::MoreData);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(out, Bytes(64, 0xEE));
  // Not whole blocks without a padded final.
  length = 64;
  EXPECT_FALSE(encrypt(key, false, data.data(), 20, out.data(), length));
  EXPECT_EQ(lastError(), Error::BadLength);
  ASSERT_TRUE(setKeyPadding(key, false));
  length = 64;
  EXPECT_FALSE(encrypt(key, true, data.data(), 20, out.data(), length));
  EXPECT_EQ(lastError(), Error::BadLength);
  // Bad padding.
  ASSERT_TRUE(setKeyPadding(key, true));
  const Bytes junk = evp(true, false, key_, iv_, Bytes(16, 0));
  length = 64;
  EXPECT_FALSE(decrypt(key, true, junk.data(), 16, out.data(), length));
  EXPECT_EQ(lastError(), Error::BadData);
  // Handles of no key.
  EXPECT_FALSE(destroyKey(nullptr));
  EXPECT_EQ(lastError(), Error::InvalidHandle);
  char text[64];
  EXPECT_GT(errorText(static_cast<std::uint32_t>(Error::InvalidHandle), text, sizeof text), 0u);
  EXPECT_EQ(errorText(999, text, sizeof text), 0u);
}

TEST_F(AesKeys, ADuplicateStartsANewMessage) {
  const Bytes data(32, 0x42);
  Bytes out(48);
  std::uint32_t length = 16;
  ASSERT_TRUE(encrypt(key, false, data.data(), 16, out.data(), length));
  KeyHandle copy = nullptr;
  ASSERT_TRUE(duplicateKey(key, copy));
  length = 48;
  ASSERT_TRUE(encrypt(copy, true, data.data(), 32, out.data(), length));
  EXPECT_EQ(out, evp(true, true, key_, iv_, data));
  EXPECT_TRUE(destroyKey(copy));
}

TEST(CertificateContexts, TheWholeInputMustBeOneCertificate) {
  CertificateHandle c = nullptr;
  const Bytes junk(40, 0x30);
  EXPECT_FALSE(createCertificateContext(junk.data(), 40, c));
  EXPECT_EQ(lastError(), Error::BadData);
  EXPECT_FALSE(createCertificateContext(nullptr, 0, c));
  EXPECT_EQ(lastError(), Error::InvalidParameter);
  EXPECT_FALSE(freeCertificateContext(nullptr));
  // The layer's entry set holds every entry.
  const FunctionSet& set = functions();
  for (std::size_t i = 0; i < sizeof set / sizeof(void*); ++i) {
    EXPECT_NE(reinterpret_cast<void* const*>(&set)[i], nullptr) << i;
  }
}

}  // namespace
}  // namespace Crypto::CryptoApi
