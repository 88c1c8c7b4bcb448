#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/file.h"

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

void prepare_for_writing(void* block, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = page_size();
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  if (size < page || start > UINTPTR_MAX - size) return;
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + size) & ~(page - 1);
  // A system without the advice refuses it (EINVAL); the pages then come
  // at the first writes, as without the call.
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace platform
