#include "crypto/shared/ssl/context_factory.h"

#include <atomic>

namespace Crypto::SSL {
namespace {

// The TLS contexts of the Windows and the outside-library provider are
// built on OpenSSL in the TLS layer; until it installs them, none.
std::atomic<ContextMaker> msCryptoMaker{nullptr};
std::atomic<ContextMaker> vaultcoreMaker{nullptr};

std::atomic<ContextMaker>* slotOf(Provider::Type provider) noexcept {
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

ContextMaker getContextMaker(Provider::Type provider) noexcept {
  std::atomic<ContextMaker>* slot = slotOf(provider);
  return slot != nullptr ? slot->load(std::memory_order_acquire) : nullptr;
}

ContextMaker setContextMaker(Provider::Type provider, ContextMaker maker) noexcept {
  std::atomic<ContextMaker>* slot = slotOf(provider);
  return slot != nullptr ? slot->exchange(maker, std::memory_order_acq_rel) : nullptr;
}

}  // namespace Crypto::SSL
