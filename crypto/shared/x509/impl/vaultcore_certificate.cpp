#include "crypto/shared/x509/vaultcore_certificate.h"

#include <utility>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;

// The encoding of `format` through the library: asks for the length first.
void encode(const Provider::VaultcoreLib& library, const vaultcore::VcCertificate* certificate,
            std::int32_t format, Buffer& out) {
  auto encodeCert =
      library.function<vaultcore::tessansecu_encode_cert_fn>(Entry::tessansecu_encode_cert);
  if (encodeCert == nullptr) Provider::VaultcoreLib::throwNotAvailable();
  std::uint32_t length = 0;
  encodeCert(certificate, format, nullptr, &length);  // fails, telling the length
  out.resize(length, false, false);
  if (length == 0 || encodeCert(certificate, format, out.data(), &length) != vaultcore::VC_OK) {
    zqtc::runtime_error e(__FILE__, __LINE__, "Cannot encode the certificate");
    zqtc::raise_exception(e);
  }
  out.setSizeUsed(length);
}

}  // namespace

Certificate::~Certificate() {
  if (auto release =
          library_.function<vaultcore::tessansecu_free_cert_fn>(Entry::tessansecu_free_cert)) {
    release(decoded_);
  }
}

void Certificate::getEncoded(Buffer& der) const {
  encode(library_, decoded_, vaultcore::VC_CERT_FORMAT_DER, der);
}

void Certificate::getBase64Encoded(zqtc::string& text) const {
  DynamicBuffer encoded(get_allocator());
  encode(library_, decoded_, vaultcore::VC_CERT_FORMAT_BASE64, encoded);
  text.assign(reinterpret_cast<const char*>(std::as_const(encoded).data()), encoded.size());
}

}  // namespace Crypto::X509::Vaultcore
