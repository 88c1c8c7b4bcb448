#include "crypto/shared/ssl/context.h"

#include "crypto/shared/x509/certificate_store.h"

namespace Crypto::SSL {

void Context::getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& store) {
  store.reset();
}

}  // namespace Crypto::SSL
