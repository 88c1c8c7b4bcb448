// Crypto::X509::Certificate: an X.509 certificate as a provider parsed it,
// a counted object (zqt/base/allocated_refcounted.h) handed out through
// zqtc::smartptr_handle. Each provider derives its own kind and answers the
// questions of the TLS engines and stores: names, DNS names, encodings.
#pragma once

#include "crypto/shared/provider/provider_types.h"
#include "crypto/shared/x509/principal.h"
#include "crypto/shared/x509/public_key.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Crypto {
class Buffer;
}

namespace Crypto::X509 {

class Certificate : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<Certificate>;

  explicit Certificate(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // The provider that made the certificate.
  virtual Provider::Type getProviderType() const noexcept = 0;

  // Replaces the content of `der` by the certificate's DER encoding; raises
  // zqtc::runtime_error when it cannot be had.
  virtual void getEncoded(Buffer& der) const = 0;
  // Replaces `text` by the base64 text of the DER encoding (no line
  // breaks); empty where the provider offers none.
  virtual void getEncodedBase64(zqtc::string& text) const = 0;
  // The subject and issuer names; empty handles without a certificate. A
  // name the provider cannot read raises (see the provider's class).
  virtual Principal::Handle getSubject() const = 0;
  virtual Principal::Handle getIssuer() const = 0;
  // Replaces `names` by the DNS entries of the subject-alternative-name
  // extension, in the certificate's order.
  virtual void getDNSNames(zqtc::vector<zqtc::string>& names) const = 0;
  // A named attribute of the certificate ("SERIALNO", "VALIDITY", "ALGID",
  // "FINGERPRINT") as the provider writes it, replacing `value`; the base
  // leaves `value` as it is.
  virtual void getAttribute(zqtc::string& value, const char* name) const;
  virtual void getAttribute(Buffer& value, const char* name) const;
  // The attributes above by name; the not-implemented assertion error
  // where the provider offers none.
  virtual void getSerialNumber(zqtc::string& value) const;
  virtual void getValidity(zqtc::string& value) const;
  virtual void getAlgorithm(zqtc::string& value) const;
  virtual void getFingerprint(zqtc::string& value) const;
  // The subject's public key; the not-implemented assertion error where
  // the provider offers none.
  virtual PublicKey::Handle getPublicKey() const;
};

}  // namespace Crypto::X509
