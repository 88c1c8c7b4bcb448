#include "crypto/shared/x509/mscrypto_certificate.h"

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::MSCrypto {

Certificate::~Certificate() {
  if (table_.entries().freeCertificateContext != nullptr) {
    table_.entries().freeCertificateContext(context_);
  }
}

void Certificate::getEncoded(Buffer& der) const {
  const std::uint8_t* bytes = nullptr;
  std::uint32_t length = 0;
  if (table_.entries().certificateEncoded == nullptr ||
      !table_.entries().certificateEncoded(context_, bytes, length)) {
    zqtc::runtime_error e(__FILE__, __LINE__, "Cannot encode the certificate");
    zqtc::raise_exception(e);
  }
  der.assign(bytes, length);
}

}  // namespace Crypto::X509::MSCrypto
