// The out-of-line parts of container element storage
// (zqt/base/element_storage.h): the count guard and the index error.
#include "zqt/base/element_storage.h"

#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace zqtc::impl {

void* allocate_elements(allocator& a, std::uint64_t count, std::size_t size) {
  if (count == 0) return nullptr;
  if (count > max_element_count(size)) throw_bad_alloc_count(count);
  return allocator::allocate(a, static_cast<std::size_t>(count) * size);
}

void throw_index_out_of_range(std::uint64_t index, std::uint64_t size) {
  throw_out_of_range(__FILE__, __LINE__, index, 0, size);
}

}  // namespace zqtc::impl
