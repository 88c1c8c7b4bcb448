#include "authentication/shared/gss/authentication_allocator.h"

namespace Authentication {

zqtc::allocator& authenticationAllocator() noexcept {
  // A function-local static is made once, also when threads arrive together.
  static zqtc::allocator_ref child = zqtc::allocator::get_default().get_child("Authentication");
  return *child;
}

}  // namespace Authentication
