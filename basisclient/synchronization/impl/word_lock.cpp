#include "basisclient/synchronization/word_lock.h"

namespace Synchronization {

void WordLock::lockContended(std::uint32_t seen) noexcept {
  if (seen != CONTENDED) seen = word_.exchange(CONTENDED, std::memory_order_acquire);
  while (seen != FREE) {
    word_.wait(CONTENDED, std::memory_order_relaxed);
    seen = word_.exchange(CONTENDED, std::memory_order_acquire);
  }
}

}  // namespace Synchronization
