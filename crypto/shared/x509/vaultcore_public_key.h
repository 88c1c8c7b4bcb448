// Crypto::X509::Vaultcore::PublicKey: the public key of a certificate of the
// outside library. It keeps the certificate alive; a hash context gathers
// the data, and the final check hands data and signature to the library
// with the certificate (RSA PKCS #1 v1.5 or ECDSA by the key's type, as
// `openssl dgst -verify` checks them).
#pragma once

#include "crypto/shared/x509/certificate.h"
#include "crypto/shared/x509/public_key.h"
#include "vaultcore/vaultcore_api.h"

namespace Crypto::Provider {
class VaultcoreLib;
}

namespace Crypto::X509::Vaultcore {

class PublicKey final : public X509::PublicKey {
 public:
  // `native` belongs to `certificate`, which the key holds a reference to;
  // `library` outlives the key.
  PublicKey(const X509::Certificate& certificate, const vaultcore::VcCertificate* native,
            const Provider::VaultcoreLib& library, zqtc::allocator& a) noexcept;

  // RSA for an RSA key, DSA for a DSA or Diffie-Hellman key; raises
  // zqtc::runtime_error "Crypto Type Not Known!" for any other (an EC key)
  // and "Crypto type could not be determined!" when the library cannot
  // tell.
  Algorithm getAlgorithm() const override;
  // Not offered: raises zqtc::logic_error "NOT IMPLEMENTED".
  std::uint32_t getKeyLength() const override;

  void createHashContext(HashContext*& context, Provider::HashType hash) override;
  void updateHash(HashContext* context, const void* data, std::uint64_t length) override;
  bool verifyHash(HashContext* context, const void* signature, std::uint64_t length) override;
  void releaseHashContext(HashContext*& context) override;

 private:
  X509::Certificate::Handle certificate_;  // keeps native_ alive
  const vaultcore::VcCertificate* native_;
  const Provider::VaultcoreLib& library_;
};

}  // namespace Crypto::X509::Vaultcore
