#include "crypto/shared/x509/vaultcore_public_key.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/x509/vaultcore_hash_name.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/string.h"

namespace Crypto::X509 {

// The data of one check, on the key's allocator.
struct PublicKey::HashContext {
  HashContext(Provider::HashType h, zqtc::allocator& a) : data(a), hash(h) {}
  zqtc::string data;
  Provider::HashType hash;
};

}  // namespace Crypto::X509

namespace Crypto::X509::Vaultcore {
PublicKey::PublicKey(const X509::Certificate& certificate, const vaultcore::VcCertificate* native,
                     const Provider::VaultcoreLib& library, zqtc::allocator& a) noexcept
    : X509::PublicKey(a),
      certificate_(const_cast<X509::Certificate*>(&certificate)),
      native_(native),
      library_(library) {}

std::uint32_t PublicKey::getKeyLength() const {
  zqtc::logic_error e(__FILE__, __LINE__, "NOT IMPLEMENTED");
  zqtc::raise_exception(e);
}

void PublicKey::createHashContext(HashContext*& context, Provider::HashType hash) {
  context = nullptr;
  try {
    context = zqtc::new_object<HashContext>(get_allocator(), hash, get_allocator());
  } catch (const zqtc::exception& e) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Out of memory: " << e.what();
  }
}

void PublicKey::updateHash(HashContext* context, const void* data, std::uint64_t length) {
  if (context == nullptr || data == nullptr || length == 0) return;
  context->data.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
}

bool PublicKey::verifyHash(HashContext* context, const void* signature, std::uint64_t length) {
  if (context == nullptr || signature == nullptr || length == 0) return false;
  const char* name = libraryHashName(context->hash);
  if (name == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Unknown Hash Type!";
    return false;
  }
  if (length > 0xFFFFFFFFu || context->data.size() > 0xFFFFFFFFu) return false;
  auto verify = library_.isLoaded() ? library_.function<vaultcore::tessanssf_verify_data_fn>(
                                          Provider::VaultcoreLib::Entry::tessanssf_verify_data)
                                    : nullptr;
  if (verify == nullptr || native_ == nullptr) return false;
  const std::int32_t result =
      verify(native_, name, reinterpret_cast<const std::uint8_t*>(context->data.data()),
             static_cast<std::uint32_t>(context->data.size()),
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
  context->~HashContext();
  zqtc::allocator::deallocate(get_allocator(), context);
  context = nullptr;
}

}  // namespace Crypto::X509::Vaultcore
