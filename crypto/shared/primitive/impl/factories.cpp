// createHash and createHMAC.
#include "crypto/shared/primitive/hmac.h"
#include "crypto/shared/primitive/mac.h"

namespace Crypto::Primitive {

namespace {

template <class Base, class T>
zqtc::allocated_ptr<Base> make(zqtc::allocator& a) {
  return zqtc::allocated_ptr<Base>(zqtc::new_object<T>(a), a);
}

}  // namespace

zqtc::allocated_ptr<MAC> createHash(std::int32_t number, zqtc::allocator& a) {
  switch (number) {
    case Algorithm::MD5:
      return make<MAC, MD5>(a);
    case Algorithm::SHA1:
      return make<MAC, SHA1>(a);
    case Algorithm::SHA256:
      return make<MAC, SHA256>(a);
    default:
      return {};
  }
}

zqtc::allocated_ptr<HMAC> createHMAC(std::int32_t number, zqtc::allocator& a) {
  switch (number) {
    case Algorithm::MD5:
      return make<HMAC, HMACMD5>(a);
    case Algorithm::SHA1:
      return make<HMAC, HMACSHA1>(a);
    case Algorithm::SHA256:
      return make<HMAC, HMACSHA256>(a);
    default:
      return {};
  }
}

}  // namespace Crypto::Primitive
