// The LDAP password protection against the reference: the answer opened
// with the private key gives back the session key, the password and the
// server nonce; the bounds on keys, nonces and lengths refuse with their
// texts; the plain texts are wiped.
#include "authentication/client/manager/ldap_credential_encryption.h"

#include <gtest/gtest.h>

#include <string>

#include "authentication/client/manager/testing/openssl_ldap_reference.h"
#include "authentication/client/manager/testing/read_token.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/provider/testing/real_providers.h"

namespace Authentication::Client {
namespace {

using testing::Bytes;
using testing::bytesOf;

// `size` bytes counting up from `first`.
Bytes countingBytes(std::size_t size, std::uint8_t first) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

class LdapCredentialEncryptionTest : public ::testing::Test {
 protected:
  // The encryption on the 2048-bit reference key, imported as `blob`.
  bool importKey(const Bytes& blob) {
    return encryption_.importServerKey(Crypto::ReferenceBuffer(blob.data(), blob.size()), refusal_);
  }
  bool encrypt(const Bytes& nonce, const Bytes& password) {
    return encryption_.encrypt(Crypto::ReferenceBuffer(nonce.data(), nonce.size()),
                               Crypto::ReferenceBuffer(password.data(), password.size()), refusal_);
  }

  Crypto::Provider::testing::RealVaultcoreProvider provider_;
  LdapCredentialEncryption encryption_{*provider_};
  LdapRefusal refusal_;
};

TEST_F(LdapCredentialEncryptionTest, TheReferenceOpensTheAnswer) {
  const testing::ReferenceRsaKey& key = testing::referenceRsaKey(2048);
  struct Case {
    const char* name;
    Bytes keyBlob;
    std::size_t nonceSize;
    std::size_t passwordSize;
  };
  const Case cases[] = {
      {"DER key, shortest nonce", key.publicSpkiDer, 16, 8},
      {"PEM key, longest nonce", key.publicPem, 64, 1},
      {"longest plain text (511 bytes)", key.publicSpkiDer, 32, 478},
  };
  Bytes sessionKeyBefore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(importKey(c.keyBlob));
    const Bytes nonce = countingBytes(c.nonceSize, 0x40);
    const Bytes password = countingBytes(c.passwordSize, 0x61);
    ASSERT_TRUE(encrypt(nonce, password));
    EXPECT_EQ(encryption_.encryptedSessionKey().size(), 256u);
    EXPECT_LE(encryption_.encryptedPassword().size(), 512u);
    const testing::OpenedLdapAnswer opened = testing::openLdapAnswer(
        key, bytesOf(encryption_.encryptedSessionKey()), bytesOf(encryption_.encryptedPassword()));
    ASSERT_EQ(opened.rsaPlain.size(), 32 + c.nonceSize);
    EXPECT_EQ(Bytes(opened.rsaPlain.begin() + 32, opened.rsaPlain.end()), nonce);
    Bytes expected = password;
    expected.push_back(0);
    expected.insert(expected.end(), nonce.begin(), nonce.end());
    EXPECT_EQ(opened.aesPlain, expected);
    // A fresh session key every time.
    const Bytes sessionKey(opened.rsaPlain.begin(), opened.rsaPlain.begin() + 32);
    EXPECT_NE(sessionKey, sessionKeyBefore);
    sessionKeyBefore = sessionKey;
  }
}

TEST_F(LdapCredentialEncryptionTest, RefusesWhatDoesNotFit) {
  ASSERT_TRUE(importKey(testing::referenceRsaKey(2048).publicSpkiDer));
  struct Case {
    std::size_t nonceSize;
    std::size_t passwordSize;
    const char* text;  // null: accepted
    std::uint64_t value;
  };
  const Case cases[] = {
      {15, 8, "serverNonce has wrong length: ", 15},
      {16, 8, nullptr, 0},
      {64, 8, nullptr, 0},
      {65, 8, "serverNonce has wrong length: ", 65},
      {0, 8, "serverNonce has wrong length: ", 0},
      // The padded cipher text of 512 plain bytes would need 528.
      {32, 478, nullptr, 0},
      {32, 479, "Unexpected length: ", 512},
      {32, 480, "Unexpected length: ", 513},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nonceSize) + " " + std::to_string(c.passwordSize));
    refusal_ = LdapRefusal{};
    const bool accepted =
        encrypt(countingBytes(c.nonceSize, 1), countingBytes(c.passwordSize, 0x30));
    EXPECT_EQ(accepted, c.text == nullptr);
    if (c.text == nullptr) continue;
    EXPECT_STREQ(refusal_.text, c.text);
    EXPECT_TRUE(refusal_.hasValue);
    EXPECT_EQ(refusal_.value, c.value);
    EXPECT_EQ(encryption_.encryptedSessionKey().size(), 0u);
  }
}

TEST_F(LdapCredentialEncryptionTest, TakesOnly2048BitKeys) {
  EXPECT_FALSE(importKey(testing::referenceRsaKey(1024).publicSpkiDer));
  EXPECT_STREQ(refusal_.text, "rsaenc.getKeySize has wrong size: ");
  EXPECT_EQ(refusal_.value, 1024u);
  EXPECT_TRUE(importKey(testing::referenceRsaKey(2048).publicSpkiDer));
  // What is no key at all is the import's exception.
  const Bytes garbage = countingBytes(100, 7);
  EXPECT_THROW(importKey(garbage), Crypto::Exception);
}

}  // namespace
}  // namespace Authentication::Client
