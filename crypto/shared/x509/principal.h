// Crypto::X509::Principal: a distinguished name of a certificate (its
// subject or issuer) as the provider read it: its one-line text (RFC 4514
// order, "CN=a,O=b") and its common name. A counted value; the provider
// fills it once and nobody changes it afterwards. Each provider has its own
// rule for the common name (see the certificate classes): the
// Windows-style one gives the name lowercased and an empty one when the
// name has none, the library's one gives it as it stands, or none. The
// common name is kept with its length: a zero byte inside it is one of its
// bytes, never its end.
#pragma once

#include <optional>
#include <string_view>

#include "crypto/shared/provider/provider_types.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Crypto::X509 {

class Principal final : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<Principal>;

  // `commonName` empty (std::nullopt): the name has no CN.
  static Handle create(Provider::Type provider, const char* text,
                       std::optional<std::string_view> commonName, zqtc::allocator& a);

  Principal(Provider::Type provider, const char* text, std::optional<std::string_view> commonName,
            zqtc::allocator& a);

  // The provider whose certificate gave the name.
  Provider::Type getProviderType() const noexcept { return provider_; }
  const zqtc::string& toString() const noexcept { return text_; }
  // The same text (the name's second printed form, which no provider here
  // prints otherwise).
  const zqtc::string& getName() const noexcept { return text_; }
  // The common name by the provider's rule, all its bytes, or null when the
  // name has none.
  const zqtc::string* getCommonName() const noexcept {
    return hasCommonName_ ? &commonName_ : nullptr;
  }
  // A name of the same provider with the same text, compared byte for
  // byte.
  bool equals(const Principal& other) const noexcept {
    return provider_ == other.provider_ && text_ == other.text_;
  }

 private:
  Provider::Type provider_;
  zqtc::string text_;
  zqtc::string commonName_;
  bool hasCommonName_;
};

}  // namespace Crypto::X509
