// Crypto::X509::Principal: a distinguished name of a certificate (its
// subject or issuer) as the provider read it: its one-line text (RFC 4514
// order, "CN=a,O=b") and its common name. A counted value; the provider
// fills it once and nobody changes it afterwards.
#pragma once

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Crypto::X509 {

class Principal final : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<Principal>;

  // `commonName` null: the name has no CN.
  static Handle create(const char* text, const char* commonName, zqtc::allocator& a);

  Principal(const char* text, const char* commonName, zqtc::allocator& a);

  const zqtc::string& toString() const noexcept { return text_; }
  // The first common name, or null when the name has none.
  const char* getCommonName() const noexcept {
    return hasCommonName_ ? commonName_.c_str() : nullptr;
  }
  // Same text, compared byte for byte.
  bool equals(const Principal& other) const noexcept { return text_ == other.text_; }

 private:
  zqtc::string text_;
  zqtc::string commonName_;
  bool hasCommonName_;
};

}  // namespace Crypto::X509
