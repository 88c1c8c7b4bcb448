#include "crypto/shared/common/wipe_memory.h"

#include <string.h>

namespace Crypto {

void wipeMemory(void* data, std::size_t length) noexcept {
  if (data == nullptr || length == 0) return;
  // explicit_bzero is a store the optimiser must keep.
  ::explicit_bzero(data, length);
}

}  // namespace Crypto
