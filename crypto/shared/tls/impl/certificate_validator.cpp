#include "crypto/shared/tls/certificate_validator.h"

#include <mutex>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/synchronization/mutex.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/tls/impl/vaultcore_library_entry.h"
#include "crypto/shared/x509/vaultcore_certificate.h"

namespace Crypto::X509::Vaultcore {

using Entry = Provider::VaultcoreLib::Entry;
using SSL::impl::entryOf;

bool CertificateValidator::verify(const Certificate::Handle& certificate,
                                  const zqtc::vector<Certificate::Handle>& chain) const {
  if (!certificate) return false;
  if (pse_ == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "PSE is NULL";
    return false;
  }
  const auto* own = dynamic_cast<const Vaultcore::Certificate*>(certificate.get());
  if (own == nullptr) return false;
  zqtc::vector<const vaultcore::VcCertificate*> handles(allocator_);
  handles.reserve(chain.size());
  for (const Certificate::Handle& link : chain) {
    const auto* native = dynamic_cast<const Vaultcore::Certificate*>(link.get());
    if (native != nullptr) handles.push_back(native->getNativeHandle());
  }
  auto validity = entryOf<vaultcore::tessanssf_cert_get_validity_fn>(
      library_, Entry::tessanssf_cert_get_validity);
  auto trust = entryOf<vaultcore::tessanssf_cert_verify_fn>(library_, Entry::tessanssf_cert_verify);

  const std::lock_guard<Synchronization::Mutex> lock(mutex_);
  const std::int32_t period = validity(own->getNativeHandle(), 0);
  if (period != vaultcore::VC_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Certificate outside its validity period (" << period << ")";
    return false;
  }
  const std::int32_t result =
      trust(pse_, own->getNativeHandle(), handles.empty() ? nullptr : handles.data(),
            static_cast<std::uint32_t>(handles.size()));
  if (result != vaultcore::VC_OK && result != vaultcore::VC_E_VERIFY_MISMATCH) {
    zqtc::string reason(allocator_);
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Error during validation of Certificate: " << reason.c_str();
    return false;
  }
  const bool verified = result == vaultcore::VC_OK;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << (verified ? "Certificate verification succeeded!" : "Certificate verification failed!");
  if (!verified && TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Info)) {
    zqtc::string reason(allocator_);
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Certificate verification result: " << reason.c_str();
  }
  return verified;
}

}  // namespace Crypto::X509::Vaultcore
