// Crypto::X509::Vaultcore::CertificateValidator: whether one certificate,
// offered with the certificates of its chain, is valid for a PSE of the
// outside library: the current time lies in its validity period and the
// library leads it, through the offered chain and the PSE's own chain, to
// a trusted certificate of the PSE.
//
// Built for one call and dropped. The checks of all validators of one
// store run one at a time under the store's verification mutex; every
// failure is a false verdict with a trace entry of TRACE_CRYPTO.
#pragma once

#include "crypto/shared/x509/certificate.h"
#include "vaultcore/vaultcore_api.h"
#include "zqt/base/vector.h"

namespace Crypto::Provider {
class VaultcoreLib;
}

namespace Synchronization {
class Mutex;
}

namespace Crypto::X509::Vaultcore {

class CertificateValidator {
 public:
  // `pse` may be null (a closed store); `mutex` and `library` outlive the
  // validator.
  CertificateValidator(zqtc::allocator& a, const vaultcore::VcPse* pse,
                       Synchronization::Mutex& mutex,
                       const Provider::VaultcoreLib& library) noexcept
      : allocator_(a), pse_(pse), mutex_(mutex), library_(library) {}

  // True when `certificate` is valid for the PSE with `chain` as
  // intermediates; false for an empty handle or a certificate of another
  // provider. Raises nothing of its own.
  bool verify(const Certificate::Handle& certificate,
              const zqtc::vector<Certificate::Handle>& chain) const;

 private:
  zqtc::allocator& allocator_;
  const vaultcore::VcPse* pse_;
  Synchronization::Mutex& mutex_;
  const Provider::VaultcoreLib& library_;
};

}  // namespace Crypto::X509::Vaultcore
