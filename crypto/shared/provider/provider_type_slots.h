// A process-wide maker per provider type: the tables of the TLS contexts'
// and the certificate stores' makers (and any other thing each provider
// type builds in its own way) are this one shape.
//
// Only Type::MSCrypto and Type::Vaultcore have a slot; reading and
// replacing may happen on any thread, and a replacement is seen by the
// next reader.
#pragma once

#include <atomic>
#include <utility>

#include "crypto/shared/provider/provider_types.h"

namespace Crypto::Provider {

template <class Maker>
class ProviderTypeSlots {
 public:
  constexpr ProviderTypeSlots(Maker msCrypto, Maker vaultcore) noexcept
      : msCrypto_(msCrypto), vaultcore_(vaultcore) {}

  // The maker of `type`, or null.
  Maker get(Type type) const noexcept {
    const std::atomic<Maker>* slot = slotOf(type);
    return slot != nullptr ? slot->load(std::memory_order_acquire) : nullptr;
  }
  // Installs `maker` for `type` and returns the one before; a type without
  // a slot is left alone (the result is null).
  Maker set(Type type, Maker maker) noexcept {
    std::atomic<Maker>* slot = slotOf(type);
    return slot != nullptr ? slot->exchange(maker, std::memory_order_acq_rel) : nullptr;
  }

 private:
  std::atomic<Maker>* slotOf(Type type) noexcept {
    return const_cast<std::atomic<Maker>*>(std::as_const(*this).slotOf(type));
  }
  const std::atomic<Maker>* slotOf(Type type) const noexcept {
    switch (type) {
      case Type::MSCrypto:
        return &msCrypto_;
      case Type::Vaultcore:
        return &vaultcore_;
      case Type::NotSet:
        break;
    }
    return nullptr;
  }

  std::atomic<Maker> msCrypto_;
  std::atomic<Maker> vaultcore_;
};

}  // namespace Crypto::Provider
