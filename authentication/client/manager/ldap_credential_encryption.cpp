#include "authentication/client/manager/ldap_credential_encryption.h"

#include <utility>

#include "authentication/client/manager/rsa_modulus_bits.h"
#include "crypto/shared/ciphers/cipher.h"

namespace Authentication::Client {
namespace {

bool refuse(LdapRefusal& refusal, const char* text) noexcept {
  refusal = LdapRefusal{text, 0, false};
  return false;
}

bool refuse(LdapRefusal& refusal, const char* text, std::uint64_t value) noexcept {
  refusal = LdapRefusal{text, value, true};
  return false;
}

// PKCS #1 RSAPublicKey, DER (docs/vaultcore.md).
constexpr std::int32_t kPkcs1PublicKeyFormat = 1;

}  // namespace

bool LdapCredentialEncryption::importServerKey(const Crypto::Buffer& key, LdapRefusal& refusal) {
  rsa_.importPublicKey(key);
  Crypto::DynamicBuffer blob;
  rsa_.exportPublicKey(kPkcs1PublicKeyFormat, blob);
  const std::uint32_t bits = rsaModulusBits(std::as_const(blob).data(), blob.size());
  if (bits != kServerKeyBits) return refuse(refusal, "rsaenc.getKeySize has wrong size: ", bits);
  return true;
}

bool LdapCredentialEncryption::encrypt(const Crypto::Buffer& serverNonce,
                                       const Crypto::Buffer& password, LdapRefusal& refusal) {
  encryptedSessionKey_.clear(true);
  encryptedPassword_.clear(true);
  const std::size_t nonceSize = serverNonce.size();
  if (nonceSize < kMinServerNonceSize || nonceSize > kMaxServerNonceSize)
    return refuse(refusal, "serverNonce has wrong length: ", nonceSize);
  // The AES plain text, and its padded cipher text within the answer's 512
  // bytes: at most 511 bytes of plain text.
  const std::uint64_t plainSize = std::uint64_t{password.size()} + 1 + nonceSize;
  if (plainSize >= kEncryptedPasswordCapacity)
    return refuse(refusal, "Unexpected length: ", plainSize);

  // The session key followed by the server nonce.
  Crypto::FixedSizeBuffer<kSessionKeySize + kMaxServerNonceSize, true> rsaPlain;
  rsaPlain.fillRandom();
  rsaPlain.setSizeUsed(kSessionKeySize);
  rsaPlain.append(std::as_const(serverNonce).data(), nonceSize);
  Crypto::FixedSizeBuffer<512, true> rsaCipher;
  rsa_.encrypt(rsaPlain, rsaCipher);
  if (rsaCipher.size() == 0) return refuse(refusal, "Could not read cipher text");
  if (rsaCipher.size() != kEncryptedSessionKeySize)
    return refuse(refusal, "Encrypted result length does not match expected size");

  Crypto::FixedSizeBuffer<kEncryptedPasswordCapacity, true> aesPlain;
  aesPlain.assign(std::as_const(password).data(), password.size());
  const std::uint8_t separator = 0;
  aesPlain.append(&separator, 1);
  aesPlain.append(std::as_const(serverNonce).data(), nonceSize);
  Crypto::Ciphers::CipherAES256Encrypt aes(provider_, std::as_const(rsaPlain).data(),
                                           kSessionKeySize, std::as_const(serverNonce).data(),
                                           Crypto::Ciphers::AES_256_IV_LENGTH_BYTES, 1);
  std::uint64_t written = 0;
  aes.processAll(std::as_const(aesPlain).data(), aesPlain.size(), encryptedPassword_.data(),
                 encryptedPassword_.capacity(), written);
  encryptedPassword_.setSizeUsed(static_cast<std::size_t>(written));
  encryptedSessionKey_.assign(rsaCipher);
  return true;
}

}  // namespace Authentication::Client
