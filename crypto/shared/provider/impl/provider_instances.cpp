// The process's providers: one per type, created on first request under
// the provider lock and kept until the process ends.

#include <atomic>
#include <vector>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/synchronization/read_write_lock.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/provider/provider_makers.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "zqt/base/never_destroyed.h"

namespace Crypto::Provider {
namespace {

// What each provider type has: its maker (the library's own providers
// unless a test installs another) and its singleton, written under the
// provider lock held exclusively and read under it held shared.
struct TypeSlots {
  std::atomic<ProviderMaker> maker;
  Provider* provider = nullptr;
};

TypeSlots msCrypto{{&makeMSCryptoProvider}};
TypeSlots vaultcore{{&makeVaultcoreProvider}};

TypeSlots* slotsOf(Type type) noexcept {
  switch (type) {
    case Type::MSCrypto:
      return &msCrypto;
    case Type::Vaultcore:
      return &vaultcore;
    case Type::NotSet:
      break;
  }
  return nullptr;
}

// One lock serves both types.
Synchronization::ReadWriteLock& providerLock() {
  static zqtc::impl::never_destroyed<Synchronization::ReadWriteLock> lock(
      "Crypto/VaultcoreProvider_init");
  return lock.get();
}

const char* orEmpty(const char* text) noexcept { return text != nullptr ? text : ""; }

}  // namespace

ProviderMaker getProviderMaker(Type type) noexcept {
  TypeSlots* slots = slotsOf(type);
  return slots != nullptr ? slots->maker.load(std::memory_order_acquire) : nullptr;
}

ProviderMaker setProviderMaker(Type type, ProviderMaker maker) noexcept {
  TypeSlots* slots = slotsOf(type);
  return slots != nullptr ? slots->maker.exchange(maker, std::memory_order_acq_rel) : nullptr;
}

Provider* Provider::getInstance(Type type) {
  TypeSlots* slots = slotsOf(type);
  if (slots == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Wrong Provider";
    return nullptr;
  }
  Synchronization::ReadWriteLock& lock = providerLock();
  {
    Synchronization::SharedLockHandle reading(lock);
    if (slots->provider != nullptr) return slots->provider;
  }
  Synchronization::ExclusiveLockHandle creating(lock);
  if (slots->provider != nullptr) return slots->provider;
  const ProviderMaker maker = slots->maker.load(std::memory_order_acquire);
  if (maker == nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "No crypto provider of type " << static_cast<std::int32_t>(type) << " in this library";
    return nullptr;
  }
  Provider* created = maker(Crypto::getAllocator());
  if (created == nullptr) return nullptr;
  slots->provider = created;
  if (type == Type::Vaultcore) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Using crypto lib " << orEmpty(created->getLibraryName()) << ":"
        << orEmpty(created->getLibraryVersion());
  }
  return created;
}

Provider* Provider::getConfiguredInstance() {
  Type type;
  {
    const Configuration::Handle configuration = Configuration::getConfiguration();
    type = configuration->getProviderType();
  }
  return getInstance(type);
}

namespace impl {

void forgetProvidersForTesting() noexcept {
  // The library's own providers are never destroyed: a forgotten one stays
  // reachable here for the rest of the process (its users may hold it).
  static std::vector<Provider*>* forgotten = new std::vector<Provider*>;
  Synchronization::ExclusiveLockHandle creating(providerLock());
  for (TypeSlots* slots : {&msCrypto, &vaultcore}) {
    if (slots->provider == nullptr) continue;
    try {
      forgotten->push_back(slots->provider);
    } catch (...) {
      // Without room the provider is merely unreachable; tests only.
    }
    slots->provider = nullptr;
  }
}

}  // namespace impl

}  // namespace Crypto::Provider
