#include "crypto/shared/x509/certificate.h"

#include "zqt/base/stdexcept.h"

namespace Crypto::X509 {

PublicKey::Handle Certificate::getPublicKey() const {
  zqtc::runtime_error e(__FILE__, __LINE__, "not implemented");
  zqtc::raise_exception(e);
}

}  // namespace Crypto::X509
