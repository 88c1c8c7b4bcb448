#include "crypto/shared/common/crypto_allocator.h"

#include "zqt/base/never_destroyed.h"

namespace Crypto {

zqtc::allocator& getAllocator() noexcept {
  // The options value 6 is the one the crypto and authentication code pass
  // for their named children. The reference is held until the very end of
  // the process, past the static destructors of the objects that live on it.
  static zqtc::impl::never_destroyed<zqtc::allocator_ref> crypto(
      zqtc::allocator::get_default().get_child("Crypto", zqtc::allocator_options{6}));
  return *crypto.get();
}

}  // namespace Crypto
