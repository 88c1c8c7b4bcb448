#include "crypto/shared/x509/certificate_store.h"

#include <atomic>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509 {
namespace {

// The stores of both providers come with the TLS code; until then, none.
std::atomic<CertificateStoreMaker> msCryptoMaker{nullptr};
std::atomic<CertificateStoreMaker> vaultcoreMaker{nullptr};

std::atomic<CertificateStoreMaker>* slotOf(Provider::Type provider) noexcept {
  switch (provider) {
    case Provider::Type::MSCrypto:
      return &msCryptoMaker;
    case Provider::Type::Vaultcore:
      return &vaultcoreMaker;
    case Provider::Type::NotSet:
      break;
  }
  return nullptr;
}

}  // namespace

CertificateStoreMaker getCertificateStoreMaker(Provider::Type provider) noexcept {
  std::atomic<CertificateStoreMaker>* slot = slotOf(provider);
  return slot != nullptr ? slot->load(std::memory_order_acquire) : nullptr;
}

CertificateStoreMaker setCertificateStoreMaker(Provider::Type provider,
                                               CertificateStoreMaker maker) noexcept {
  std::atomic<CertificateStoreMaker>* slot = slotOf(provider);
  return slot != nullptr ? slot->exchange(maker, std::memory_order_acq_rel) : nullptr;
}

CertificateStore::Handle CertificateStore::createInstance(Provider::Type provider, const char* name,
                                                          zqtc::allocator& a) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "ENTER CertificateStore::createInstance (type=" << static_cast<std::int32_t>(provider)
      << ", store=" << (name != nullptr ? name : "") << ")";
  const CertificateStoreMaker maker = getCertificateStoreMaker(provider);
  if (maker == nullptr) {
    zqtc::runtime_error e(__FILE__, __LINE__, "not implemented");
    zqtc::raise_exception(e);
  }
  return Handle::adopt(maker(name, a));
}

}  // namespace Crypto::X509
