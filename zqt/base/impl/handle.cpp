// Handle blocks (zqt/base/handle.h).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include "zqt/base/allocator.h"
#include "zqt/base/handle.h"

namespace zqtc::impl {

void* handle_block_allocate(std::size_t size, allocator& a, const void* caller) {
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(handle_block)) {
    a.allocation_failed(size, 1, __FILE__, __LINE__, caller);
  }
  void* block = allocator::allocate(a, size + sizeof(handle_block), caller);
  ::new (block) handle_block{{1}, &a};
  return static_cast<unsigned char*>(block) + sizeof(handle_block);
}

void handle_block_free(void* object, allocator& a) noexcept {
  handle_block* block = handle_block_of(object);
  block->~handle_block();
  allocator::deallocate(a, block);
}

}  // namespace zqtc::impl
