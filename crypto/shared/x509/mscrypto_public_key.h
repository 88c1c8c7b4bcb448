// Crypto::X509::MSCrypto::PublicKey: the public key of a certificate of the
// Windows-style provider, imported on a provider context of the
// CryptoAPI-like layer (crypto/shared/cryptoapi/public_keys.h) through the
// provider's run-time table. A hash context is a hash of the layer; the
// final check takes the signature in the usual big-endian order (the layer
// wants it reversed) and checks RSA PKCS #1 v1.5 signatures.
#pragma once

#include "crypto/shared/cryptoapi/public_keys.h"
#include "crypto/shared/x509/public_key.h"

namespace Crypto::Provider {
class MSCryptoAPI;
}

namespace Crypto::X509::MSCrypto {

class Certificate;

class PublicKey final : public X509::PublicKey {
 public:
  // Imports the key of `certificate` (which may go before the key);
  // raises zqtc::runtime_error "No certificate provided" without its
  // context and "Cannot acquire security context for the container" when
  // no provider context can be had. A key that cannot be imported leaves
  // the key without a handle: its checks fail. `table` outlives the key.
  PublicKey(const Certificate& certificate, const Provider::MSCryptoAPI& table, zqtc::allocator& a);
  ~PublicKey() override;
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;

  // RSA for an RSA key, DSA for a DSA or Diffie-Hellman key; raises
  // zqtc::runtime_error "Crypto Type Not Known!" for another (an EC key)
  // and "Crypto type could not be determined!" when the key cannot tell.
  Algorithm getAlgorithm() const override;
  // Raises zqtc::runtime_error "Key length could not be determined!" when
  // the key cannot tell.
  std::uint32_t getKeyLength() const override;

  // MD5, SHA-1 and SHA-256; the value 3 raises zqtc::runtime_error "DSA
  // signatures currently not supported.", another leaves no context.
  void createHashContext(HashContext*& context, Provider::HashType hash) override;
  void updateHash(HashContext* context, const void* data, std::uint64_t length) override;
  bool verifyHash(HashContext* context, const void* signature, std::uint64_t length) override;
  void releaseHashContext(HashContext*& context) override;

 private:
  const Provider::MSCryptoAPI& table_;
  CryptoApi::PublicKeyHandle key_ = nullptr;      // owned; null when the import failed
  CryptoApi::ProviderHandle provider_ = nullptr;  // owned while there is a key
};

}  // namespace Crypto::X509::MSCrypto
