#include "crypto/shared/x509/vaultcore_public_key.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/x509/vaultcore_hash_name.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/string.h"

namespace Crypto::X509::Vaultcore {
namespace {

// The data of one check, on the key's allocator: the library checks the
// signature over all of it at the end.
struct GatheredData final : X509::PublicKey::HashContext {
  GatheredData(Provider::HashType h, zqtc::allocator& a) : data(a), hash(h) {}
  zqtc::string data;
  Provider::HashType hash;
};

GatheredData* gathered(X509::PublicKey::HashContext* context) noexcept {
  return static_cast<GatheredData*>(context);
}

}  // namespace

PublicKey::PublicKey(const X509::Certificate& certificate, const vaultcore::VcCertificate* native,
                     const Provider::VaultcoreLib& library, zqtc::allocator& a) noexcept
    : X509::PublicKey(a),
      certificate_(const_cast<X509::Certificate*>(&certificate)),
      native_(native),
      library_(library) {}

PublicKey::Algorithm PublicKey::getAlgorithm() const {
  zqtc::string type(get_allocator());
  bool known = false;
  try {
    certificate_->getAttribute(type, "KEYTYPE");
    known = !type.empty();
  } catch (const zqtc::runtime_error& e) {
    e.caught();
  }
  if (!known) {
    zqtc::runtime_error e(__FILE__, __LINE__, "Crypto type could not be determined!");
    zqtc::raise_exception(e);
  }
  if (type == "RSA" || type == "RSA-PSS") return RSA;
  if (type == "DSA" || type == "DH" || type == "DHX") return DSA;
  zqtc::runtime_error e(__FILE__, __LINE__, "Crypto Type Not Known!");
  zqtc::raise_exception(e);
}

std::uint32_t PublicKey::getKeyLength() const {
  zqtc::logic_error e(__FILE__, __LINE__, "NOT IMPLEMENTED");
  zqtc::raise_exception(e);
}

void PublicKey::createHashContext(HashContext*& context, Provider::HashType hash) {
  context = nullptr;
  try {
    context = zqtc::new_object<GatheredData>(get_allocator(), hash, get_allocator());
  } catch (const zqtc::exception& e) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Out of memory: " << e.what();
  }
}

void PublicKey::updateHash(HashContext* context, const void* data, std::uint64_t length) {
  if (context == nullptr || data == nullptr || length == 0) return;
  gathered(context)->data.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

bool PublicKey::verifyHash(HashContext* context, const void* signature, std::uint64_t length) {
  if (context == nullptr || signature == nullptr || length == 0) return false;
  const GatheredData& check = *gathered(context);
  // A hash type the library has no name for is traced and passes no name:
  // the library's own answer to the check decides (and is traced).
  const char* name = libraryHashName(check.hash);
  if (name == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Unknown Hash Type!";
  }
  if (length > 0xFFFFFFFFu || check.data.size() > 0xFFFFFFFFu) return false;
  auto verify = library_.isLoaded() ? library_.function<vaultcore::tessanssf_verify_data_fn>(
                                          Provider::VaultcoreLib::Entry::tessanssf_verify_data)
                                    : nullptr;
  if (verify == nullptr || native_ == nullptr) return false;
  const std::int32_t result =
      verify(native_, nullptr, name, reinterpret_cast<const std::uint8_t*>(check.data.data()),
             static_cast<std::uint32_t>(check.data.size()),
             static_cast<const std::uint8_t*>(signature), static_cast<std::uint32_t>(length));
  if (result == vaultcore::VC_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Signature verification successful!";
    return true;
  }
  if (result == vaultcore::VC_E_VERIFY_MISMATCH) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "Signature verification failed!";
  } else {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << "Verification failed!";
  }
  return false;
}

void PublicKey::releaseHashContext(HashContext*& context) {
  if (context == nullptr) return;
  GatheredData* record = gathered(context);
  record->~GatheredData();
  zqtc::allocator::deallocate(get_allocator(), record);
  context = nullptr;
}

}  // namespace Crypto::X509::Vaultcore
