#include "crypto/shared/x509/mscrypto_certificate.h"

#include "basisclient/ascii_case.h"

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/x509/mscrypto_public_key.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::MSCrypto {

Certificate::~Certificate() {
  if (context_ != nullptr && table_.entries().freeCertificateContext != nullptr) {
    table_.entries().freeCertificateContext(context_);
  }
}

void Certificate::getEncoded(Buffer& der) const {
  if (context_ == nullptr) {
    der.clear(false);
    return;
  }
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  if (table_.entries().certificateEncoded == nullptr ||
      !table_.entries().certificateEncoded(context_, bytes, length)) {
    zqtc::runtime_error e(__FILE__, __LINE__, "Cannot encode the certificate");
    zqtc::raise_exception(e);
  }
  der.assign(bytes, length);
}

Principal::Handle Certificate::name(bool issuer) const {
  char text[1024];
  char commonName[256];
  std::uint32_t length = 0;
  bool hasCommonName = false;
  if (context_ == nullptr || table_.entries().certificateName == nullptr ||
      !table_.entries().certificateName(context_, issuer, text, sizeof text, commonName,
                                        sizeof commonName, length, hasCommonName)) {
    return Principal::Handle();
  }
  // The Windows-style rule: the common name lowercased (ASCII letters),
  // empty when the name has none.
  if (!hasCommonName) length = 0;
  for (std::uint32_t at = 0; at < length; ++at) {
    commonName[at] = Basis::toLowerASCII(commonName[at]);
  }
  return Principal::create(Provider::Type::MSCrypto, text, std::string_view(commonName, length),
                           get_allocator());
}

void Certificate::getDNSNames(zqtc::vector<zqtc::string>& names) const {
  names.clear();
  if (context_ == nullptr || table_.entries().certificateDnsName == nullptr) return;
  const char* name = nullptr;
  std::uint32_t length = 0;
  for (std::uint32_t i = 0; table_.entries().certificateDnsName(context_, i, name, length); ++i) {
    names.emplace_back(name, length);
  }
}

PublicKey::Handle Certificate::getPublicKey() const {
  return PublicKey::Handle::adopt(
      zqtc::new_object<MSCrypto::PublicKey>(get_allocator(), *this, table_, get_allocator()));
}

}  // namespace Crypto::X509::MSCrypto
