// The key text's key material against OpenSSL: encrypted private values
// made here decrypt with OpenSSL's PBKDF2, HMAC and AES-256-CBC, values made
// with OpenSSL decrypt here, and the PEM armour of the pair check reads back
// through OpenSSL's PEM reader as the same keys.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "tools/keystore/tool/key_text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* PASSWORD = "Export\xc3\xa4" "2026pw";
constexpr int ITERATIONS = 25000;

Bytes derive(const char* password, const std::uint8_t* salt) {
  Bytes key(32);
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, 16, ITERATIONS,
                              EVP_sha256(), 32, key.data()),
            1);
  return key;
}

Bytes aes(bool encrypt, const Bytes& key, const std::uint8_t* in, std::size_t n) {
  const std::uint8_t iv[16] = {};
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(context, 0);
  Bytes out(n + 16);
  int length = 0;
  int last = 0;
  EXPECT_EQ(EVP_CipherUpdate(context, out.data(), &length, in, static_cast<int>(n)), 1);
  EXPECT_EQ(EVP_CipherFinal_ex(context, out.data() + length, &last), 1);
  EVP_CIPHER_CTX_free(context);
  out.resize(static_cast<std::size_t>(length + last));
  return out;
}

Bytes hmac(const Bytes& key, const std::uint8_t* data, std::size_t n) {
  Bytes mac(32);
  unsigned length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, n, mac.data(), &length);
  return mac;
}

Bytes fromBase64(const std::string& text) {
  Bytes out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  EXPECT_GE(n, 0);
  std::size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

std::string toBase64(const Bytes& bytes) {
  std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

Bytes keyBytes(std::size_t n) {
  Bytes key(n);
  for (std::size_t i = 0; i < n; ++i) key[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 31));
  return key;
}

// The encrypted value of `key` as OpenSSL makes it.
std::string encryptedByOpenSSL(const Bytes& key, const char* password) {
  Bytes value(54);
  EXPECT_EQ(RAND_bytes(value.data() + 2, 16), 1);
  const Bytes derived = derive(password, value.data() + 2);
  const Bytes mac = hmac(derived, key.data(), key.size());
  std::memcpy(value.data() + 18, mac.data(), 32);
  for (int i = 0; i < 4; ++i) value[50 + i] = static_cast<std::uint8_t>(key.size() >> (8 * i));
  Bytes padded = key;
  padded.resize((key.size() + 15) / 16 * 16, 0);
  const Bytes cipher = aes(true, derived, padded.data(), padded.size());
  value.insert(value.end(), cipher.begin(), cipher.end());
  return toBase64(value);
}

TEST(KeyTextPrivateValue, EncryptedValuesAgreeWithOpenSSLBothWays) {
  Crypto::Provider::testing::RealVaultcoreProvider provider;
  for (std::size_t n : {1u, 15u, 16u, 17u, 1217u}) {
    SCOPED_TRACE(n);
    const Bytes key = keyBytes(n);
    const Crypto::ReferenceBuffer keyBuffer(key.data(), key.size());
    zqtc::string text;
    ASSERT_TRUE(encryptPrivateValue(keyBuffer, PASSWORD, *provider, text));
    const Bytes value = fromBase64(std::string(text.c_str(), text.size()));
    ASSERT_EQ(value.size(), 54 + (n + 15) / 16 * 16);  // 16 bytes: 54 + 16; 17 bytes: 54 + 32
    EXPECT_EQ(value[0], 0);
    EXPECT_EQ(value[1], 0);
    EXPECT_EQ(value[50] | value[51] << 8 | value[52] << 16 | value[53] << 24, static_cast<int>(n));
    const Bytes derived = derive(PASSWORD, value.data() + 2);
    Bytes plain = aes(false, derived, value.data() + 54, value.size() - 54);
    EXPECT_EQ(hmac(derived, key.data(), n), Bytes(value.begin() + 18, value.begin() + 50));
    EXPECT_TRUE(std::all_of(plain.begin() + static_cast<std::ptrdiff_t>(n), plain.end(),
                            [](std::uint8_t b) { return b == 0; }));
    plain.resize(n);
    EXPECT_EQ(plain, key);

    const std::string theirs = encryptedByOpenSSL(key, PASSWORD);
    Crypto::DynamicBuffer out;
    ASSERT_TRUE(decryptPrivateValue(theirs.data(), theirs.size(), PASSWORD, *provider, out));
    EXPECT_EQ(Bytes(out.data(), out.data() + out.size()), key);
    // A wrong password fails the HMAC and leaves nothing.
    EXPECT_FALSE(decryptPrivateValue(theirs.data(), theirs.size(), "Export2026pw", *provider, out));
    EXPECT_EQ(out.size(), 0u);
  }
  // Each encryption draws its own salt.
  const Bytes key = keyBytes(32);
  const Crypto::ReferenceBuffer keyBuffer(key.data(), key.size());
  zqtc::string first;
  zqtc::string second;
  ASSERT_TRUE(encryptPrivateValue(keyBuffer, PASSWORD, *provider, first));
  ASSERT_TRUE(encryptPrivateValue(keyBuffer, PASSWORD, *provider, second));
  EXPECT_NE(fromBase64(first.c_str()), fromBase64(second.c_str()));
}

TEST(KeyTextPrivateValue, ValuesShorterThanTheirLengthAreRefusedUndecrypted) {
  Crypto::Provider::testing::RealVaultcoreProvider provider;
  const Bytes value = fromBase64(encryptedByOpenSSL(keyBytes(40), PASSWORD));  // 54 + 48 bytes
  struct Case {
    std::size_t keep;
    std::uint32_t length;
  };
  for (const Case c : {Case{53, 40}, Case{54, 1}, Case{54 + 32, 40}, Case{54 + 48, 49}, Case{54 + 48, 0xFFFFFFFF},
                       Case{54 + 48, 0}}) {
    SCOPED_TRACE(c.keep);
    Bytes cut(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.keep >= 54) {
      for (int i = 0; i < 4; ++i) cut[50 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.length >> (8 * i));
    }
    const std::string text = toBase64(cut);
    Crypto::DynamicBuffer out;
    EXPECT_FALSE(decryptPrivateValue(text.data(), text.size(), PASSWORD, *provider, out)) << c.length;
  }
}

struct Pkey {
  EVP_PKEY* key = nullptr;
  ~Pkey() { EVP_PKEY_free(key); }
};

Bytes der(EVP_PKEY* key, bool isPrivate) {
  unsigned char* out = nullptr;
  int n = 0;
  if (isPrivate) {
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
    n = i2d_PKCS8_PRIV_KEY_INFO(info, &out);
    PKCS8_PRIV_KEY_INFO_free(info);
  } else {
    n = i2d_PUBKEY(key, &out);
  }
  Bytes bytes(out, out + n);
  OPENSSL_free(out);
  return bytes;
}

TEST(KeyTextPem, TheArmourReadsBackThroughOpenSSLAsTheSameKeys) {
  Crypto::Provider::testing::RealVaultcoreProvider provider;
  Pkey pair;
  Pkey other;
  pair.key = EVP_RSA_gen(2048);
  other.key = EVP_RSA_gen(2048);
  ASSERT_NE(pair.key, nullptr);
  ASSERT_NE(other.key, nullptr);
  const Bytes privateDer = der(pair.key, true);
  const Bytes publicDer = der(pair.key, false);
  const Crypto::ReferenceBuffer privateKey(privateDer.data(), privateDer.size());
  const Crypto::ReferenceBuffer publicKey(publicDer.data(), publicDer.size());

  zqtc::string pem;
  armourPem(privateKey, "PRIVATE KEY", pem);
  EXPECT_EQ(std::string(pem.c_str()),
            "-----BEGIN PRIVATE KEY-----\n" + toBase64(privateDer) + "\n-----END PRIVATE KEY-----\n");
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  Pkey read;
  read.key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(read.key, nullptr);
  EXPECT_EQ(EVP_PKEY_eq(read.key, pair.key), 1);
  EXPECT_EQ(der(read.key, true), privateDer);

  armourPem(publicKey, "PUBLIC KEY", pem);
  bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  Pkey readPublic;
  readPublic.key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_NE(readPublic.key, nullptr);
  EXPECT_EQ(der(readPublic.key, false), publicDer);

  EXPECT_TRUE(validateKeyPair(publicKey, privateKey, *provider));
  const Bytes otherPublic = der(other.key, false);
  EXPECT_FALSE(validateKeyPair(Crypto::ReferenceBuffer(otherPublic.data(), otherPublic.size()), privateKey,
                               *provider));
}

}  // namespace
