// Crypto::CipherRSA: one RSA key (a pair, or a public key alone) in a
// provider RSA context, with RSA-OAEP encryption and decryption, key-pair
// generation and key import and export. All the work is the provider's
// (only the Vaultcore provider offers RSA; its blob formats are in
// docs/vaultcore.md). Every failure of the provider, an exception of the
// template library's family, becomes a Crypto::RsaEncryptionException with
// the operation's code and message, the provider's exception attached as its
// cause; other exceptions pass unchanged.
//
// The decrypted plain text passes through a work area that is wiped before
// the call returns. One thread at a time; the provider is shared.
#pragma once

#include <cstdint>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/provider.h"
#include "zqt/base/string.h"

namespace Crypto {

class CipherRSA {
 public:
  // Empty: a key arrives by generation or import.
  explicit CipherRSA(Provider::Provider& provider) noexcept : provider_(&provider) {}
  CipherRSA(const CipherRSA&) = delete;
  CipherRSA& operator=(const CipherRSA&) = delete;
  virtual ~CipherRSA();

  // RSA-OAEP of `input`'s content into `output` (its content replaced);
  // 301141 "The RSA Encryption failed." and 301142 "The RSA Decryption
  // failed.". Keys up to 4096 bits.
  void encrypt(const Buffer& input, Buffer& output);
  void decrypt(const Buffer& input, Buffer& output);
  // A new pair of `bits` replaces any key; 301170.
  void generateKeyPair(std::uint32_t bits);
  // The key's blob in the provider's `format` (1, 2 or 3), followed by one
  // zero byte that counts in the used size; 301171 and 301172. The space
  // for the blob is the exported key's own size as the provider reports it.
  void exportPublicKey(std::int32_t format, DynamicBuffer& output);
  void exportPrivateKey(std::int32_t format, DynamicBuffer& output);
  // A key blob replaces any key and is validated; 301173 or 301174, and
  // 301175 when the loaded keys do not work together.
  void importPublicKey(const void* key, std::uint32_t length);
  void importPublicKey(const zqtc::basic_string<char>& key);
  void importPublicKey(const Buffer& key);
  void importPrivateKey(const void* key, std::uint32_t length);
  void importPrivateKey(const zqtc::basic_string<char>& key);
  // The key's size as the provider reports it (the public key's, else the
  // private key's); the provider's exception when there is no key.
  std::uint64_t getKeySize();

 private:
  Provider::Provider* provider_;  // not owned
  Provider::RSAContext context_ = nullptr;
};

}  // namespace Crypto
