#include "crypto/shared/tls/tls_installation.h"

#include "crypto/shared/ssl/context_factory.h"
#include "crypto/shared/tls/mscrypto_system_store.h"
#include "crypto/shared/tls/mscrypto_tls.h"
#include "crypto/shared/tls/vaultcore_pse_store.h"
#include "crypto/shared/tls/vaultcore_tls.h"
#include "crypto/shared/x509/certificate_store.h"

namespace Crypto::SSL {

void installTlsMakers() noexcept {
  setContextMaker(Provider::Type::MSCrypto, &MSCrypto::makeContext);
  X509::setCertificateStoreMaker(Provider::Type::MSCrypto, &X509::MSCrypto::makeSystemStore);
  setContextMaker(Provider::Type::Vaultcore, &Vaultcore::makeContext);
  X509::setCertificateStoreMaker(Provider::Type::Vaultcore,
                                 &X509::Vaultcore::makeFileBasedStore);
}

namespace {

const bool installed = (installTlsMakers(), true);

}  // namespace
}  // namespace Crypto::SSL

// Named as undefined on the link line of every program that links the
// library, so that this file and its installation are linked in.
extern const int crypto_tls_makers_installed;
const int crypto_tls_makers_installed = 1;
