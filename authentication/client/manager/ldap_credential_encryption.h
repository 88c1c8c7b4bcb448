// The password protection of the LDAP logon: a hybrid encryption with a
// one-time key. The server sends an RSA public key of 2048 bits and a
// nonce; the client answers with
//   RSA-OAEP(server key, session key (32 random bytes) | server nonce)
//   AES-256-CBC with padding(key: session key, IV: server nonce[0..16),
//                            password | 0x00 | server nonce)
// The first is always 256 bytes, the second at most 512.
//
// Bounds kept beyond the cipher's own: the server nonce has 16 to 64 bytes
// (the IV is its first 16, and the RSA plain text has room for 32 + 64),
// and the AES plain text has at most 511 bytes, so that its padded cipher
// text fits the 512 bytes of the answer.
//
// Every buffer that holds the session key, the password or a plain text is
// wiped before its memory is released. The refusals name no secret: they
// carry a static text and a length. Exceptions of the RSA key import and
// validation and of the RSA encryption pass to the caller.
// One thread at a time; the provider is shared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/ciphers/cipher_rsa.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/provider.h"

namespace Authentication::Client {

// Why a step refused: `text` (static), followed in the trace by `value`
// when `hasValue`.
struct LdapRefusal {
  const char* text = nullptr;
  std::uint64_t value = 0;
  bool hasValue = false;
};

class LdapCredentialEncryption {
 public:
  static constexpr std::uint32_t kServerKeyBits = 2048;
  static constexpr std::size_t kSessionKeySize = 32;
  static constexpr std::size_t kEncryptedSessionKeySize = 256;
  static constexpr std::size_t kEncryptedPasswordCapacity = 512;
  static constexpr std::size_t kMinServerNonceSize = 16;
  static constexpr std::size_t kMaxServerNonceSize = 64;

  explicit LdapCredentialEncryption(Crypto::Provider::Provider& provider) noexcept
      : provider_(provider), rsa_(provider) {}
  LdapCredentialEncryption(const LdapCredentialEncryption&) = delete;
  LdapCredentialEncryption& operator=(const LdapCredentialEncryption&) = delete;

  // Imports the server's public key (a blob the provider's import takes);
  // false, with "rsaenc.getKeySize has wrong size: " and the bits, unless it
  // has 2048 bits. Import and validation failures raise
  // Crypto::RsaEncryptionException.
  bool importServerKey(const Crypto::Buffer& key, LdapRefusal& refusal);
  // Encrypts a fresh session key and `password` for `serverNonce` with the
  // imported key. False with the refusal's text for a server nonce outside
  // 16..64 bytes, an RSA result of another size than 256 bytes, or a plain
  // text too long for the answer ("Unexpected length: " and password +
  // nonce + 1).
  bool encrypt(const Crypto::Buffer& serverNonce, const Crypto::Buffer& password,
               LdapRefusal& refusal);

  // The results of the last successful encrypt.
  const Crypto::Buffer& encryptedSessionKey() const noexcept { return encryptedSessionKey_; }
  const Crypto::Buffer& encryptedPassword() const noexcept { return encryptedPassword_; }

 private:
  Crypto::Provider::Provider& provider_;
  Crypto::CipherRSA rsa_;
  Crypto::FixedSizeBuffer<kEncryptedSessionKeySize, true> encryptedSessionKey_;
  Crypto::FixedSizeBuffer<kEncryptedPasswordCapacity, true> encryptedPassword_;
};

}  // namespace Authentication::Client
