// Test support: the certificate of the first certificate block of a PEM
// text, decoded by the outside library (no key, no chain, no store).
#pragma once

#include <string>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/tls/pem_loading.h"
#include "crypto/shared/x509/vaultcore_certificate.h"

namespace Crypto::testing {

// Empty when the text holds no certificate the library decodes.
inline X509::Certificate::Handle certificateFromPem(const std::string& text) {
  Provider::VaultcoreLib& library = Provider::VaultcoreLib::getInstance();
  auto decode = library.function<vaultcore::tessansecu_decode_cert_fn>(
      Provider::VaultcoreLib::Entry::tessansecu_decode_cert);
  zqtc::vector<zqtc::string> blocks(Crypto::getAllocator());
  CryptoUtil::extractCertificatesPEM(text.c_str(), blocks);
  if (blocks.empty()) return X509::Certificate::Handle();
  DynamicBuffer der(Crypto::getAllocator());
  CryptoUtil::decodeCertificatePEM(blocks[0].c_str(), blocks[0].size(), der);
  vaultcore::VcCertificate* decoded = nullptr;
  if (decode == nullptr ||
      decode(der.data(), static_cast<std::uint32_t>(der.size()), &decoded) != 0) {
    return X509::Certificate::Handle();
  }
  return X509::Certificate::Handle::adopt(zqtc::new_object<X509::Vaultcore::Certificate>(
      Crypto::getAllocator(), decoded, library, Crypto::getAllocator()));
}

}  // namespace Crypto::testing
