// Crypto::X509::Certificate: an X.509 certificate as a provider parsed it,
// a counted object (zqt/base/allocated_refcounted.h) handed out through
// zqtc::smartptr_handle. Each provider derives its own kind; the TLS code
// adds what it needs of certificates when it comes.
#pragma once

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/string.h"

namespace Crypto {
class Buffer;
}

namespace Crypto::X509 {

class Certificate : public zqtc::allocated_refcounted {
 public:
  explicit Certificate(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // Replaces the content of `der` by the certificate's DER encoding; raises
  // zqtc::runtime_error when it cannot be had.
  virtual void getEncoded(Buffer& der) const = 0;
  // Replaces `text` by the base64 text of the DER encoding (no line
  // breaks); empty where the provider offers none.
  virtual void getBase64Encoded(zqtc::string& text) const = 0;
};

}  // namespace Crypto::X509
