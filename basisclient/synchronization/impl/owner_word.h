// The owner word of the context-owned locks (Synchronization::Mutex,
// Synchronization::ReadWriteLock): 0 no owner, kDetachedOwner (the lock is
// held but tied to no context; nothing in this system sets it),
// kDestroyedOwner, otherwise the owning Execution::Context.
#pragma once

#include <atomic>
#include <cstdint>

namespace Execution {
class Context;
}

namespace Synchronization::impl {

inline constexpr std::uintptr_t kNoOwner = 0;
inline constexpr std::uintptr_t kDetachedOwner = ~std::uintptr_t{0};
inline constexpr std::uintptr_t kDestroyedOwner = ~std::uintptr_t{1};

inline std::uintptr_t ownerWordOf(const Execution::Context& context) noexcept {
  return reinterpret_cast<std::uintptr_t>(&context);
}

// The owning context of `owner`, or null when no context owns the lock.
inline const Execution::Context* contextOf(std::uintptr_t owner) noexcept {
  if (owner == kNoOwner || owner == kDetachedOwner || owner == kDestroyedOwner) return nullptr;
  return reinterpret_cast<const Execution::Context*>(owner);
}

// "no owner", "owner detached", "already destroyed" or "unknown owner".
const char* ownerName(std::uintptr_t owner) noexcept;

// The assertion messages of an owner exchange that found another owner
// than expected; `destroyed` null means a destroyed lock counts as owned
// by another context.
struct OwnerExchangeTexts {
  const char* notLocked;
  const char* destroyed;
  const char* detached;
  const char* lockedByOther;
  const char* otherOwnerName;
};

// Stores `desired` in `owner` unconditionally; when the old value was not
// `expected`, raises the assertion failure that `texts` give for it, with
// the parameters "addr" (`lock`), "expected", "context" and "contextaddr"
// (`acting`), and for another owner "owner" and "owneraddr".
void exchangeOwner(std::atomic<std::uintptr_t>& owner, const void* lock, std::uintptr_t desired,
                   std::uintptr_t expected, const Execution::Context& acting,
                   const OwnerExchangeTexts& texts) noexcept;

}  // namespace Synchronization::impl
