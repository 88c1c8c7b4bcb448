#include "crypto/shared/x509/principal.h"

namespace Crypto::X509 {

Principal::Handle Principal::create(Provider::Type provider, const char* text,
                                    const char* commonName, zqtc::allocator& a) {
  return Handle::adopt(zqtc::new_object<Principal>(a, provider, text, commonName, a));
}

Principal::Principal(Provider::Type provider, const char* text, const char* commonName,
                     zqtc::allocator& a)
    : allocated_refcounted(a),
      provider_(provider),
      text_(text != nullptr ? text : "", a),
      commonName_(commonName != nullptr ? commonName : "", a),
      hasCommonName_(commonName != nullptr) {}

}  // namespace Crypto::X509
