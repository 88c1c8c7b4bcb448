// Certificate parsing of the Vaultcore provider: the library's DER decoder.
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "crypto/shared/x509/vaultcore_certificate.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/smartptr_handle.h"

namespace Crypto::Provider {

void VaultcoreProvider::parseCertificate(CertificateHandle& certificate, const void* encoded,
                                         std::uint32_t length) {
  certificate.reset();
  if (encoded == nullptr || length == 0) return;
  auto decode = library_->function<vaultcore::tessansecu_decode_cert_fn>(
      VaultcoreLib::Entry::tessansecu_decode_cert);
  if (decode == nullptr) VaultcoreLib::throwNotAvailable();
  vaultcore::VcCertificate* decoded = nullptr;
  const std::int32_t result = decode(static_cast<const std::uint8_t*>(encoded), length, &decoded);
  if (result == vaultcore::VC_CERT_NOMEM) {
    zqtc::bad_alloc e(__FILE__, __LINE__, "certificate parsing");
    zqtc::raise_exception(e);
  }
  if (result != 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Error during Certificate parsing! (rc=" << result << ")";
    traceLibraryError("tessansecu_decode_cert");
    return;
  }
  if (decoded == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "Error during Certificate parsing";
    return;
  }
  X509::Vaultcore::Certificate* made = nullptr;
  try {
    made = zqtc::new_object<X509::Vaultcore::Certificate>(getAllocator(), decoded, *library_,
                                                          getAllocator());
  } catch (...) {
    if (auto release = library_->function<vaultcore::tessansecu_free_cert_fn>(
            VaultcoreLib::Entry::tessansecu_free_cert)) {
      release(decoded);
    }
    throw;
  }
  certificate = CertificateHandle::adopt(made);
}

}  // namespace Crypto::Provider
