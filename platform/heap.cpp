#include "platform/heap.h"

#include <malloc.h>

#include <cstddef>
#include <cstdlib>

namespace platform {

void* aligned_alloc(std::size_t size, std::size_t alignment) noexcept {
  if (alignment < 16) alignment = 16;
  if (size == 0) size = 1;
  // The C heap already aligns every block to max_align_t (16 bytes on the
  // platforms we build for), and malloc is cheaper than posix_memalign.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  if (posix_memalign(&block, alignment, size) != 0) return nullptr;
  return block;
}

void aligned_free(void* block) noexcept { std::free(block); }

std::size_t aligned_block_size(const void* block) noexcept {
  return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

}  // namespace platform
