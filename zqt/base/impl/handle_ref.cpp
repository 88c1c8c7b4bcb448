// Failure of a handle factory (zqt/base/handle_ref.h).
#include "zqt/base/handle_ref.h"

namespace zqtc::impl {

void handle_ref_factory_failed(allocator& a, void* memory, const void* caller) {
  allocator::deallocate(a, memory);
  a.allocation_failed(128, 1, "zqt/base/impl/handle_ref", 655, caller);
}

}  // namespace zqtc::impl
