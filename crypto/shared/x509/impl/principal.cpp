#include "crypto/shared/x509/principal.h"

namespace Crypto::X509 {

Principal::Handle Principal::create(Provider::Type provider, const char* text,
                                    std::optional<std::string_view> commonName,
                                    zqtc::allocator& a) {
  return Handle::adopt(zqtc::new_object<Principal>(a, provider, text, commonName, a));
}

Principal::Principal(Provider::Type provider, const char* text,
                     std::optional<std::string_view> commonName, zqtc::allocator& a)
    : allocated_refcounted(a),
      provider_(provider),
      text_(text != nullptr ? text : "", a),
      commonName_(a),
      hasCommonName_(commonName.has_value()) {
  if (commonName) commonName_.assign(commonName->data(), commonName->size());
}

}  // namespace Crypto::X509
