// Crypto::SSL::Context: a TLS context of one provider and one context kind,
// as the crypto configuration creates and caches it.
//
// A context is a counted object on an allocator (zqt/base/
// allocated_refcounted.h), shared through zqtc::smartptr_handle: the
// configuration's caches and every TLS connection that uses it hold a
// reference. It is built from a configuration and a kind and then
// initialised once, before anybody else sees it. The TLS code of each
// provider derives its contexts from this class; the maker that builds them
// stands in the table of context_factory.h.
#pragma once

#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace Crypto::X509 {
class CertificateStore;
}

namespace Crypto::SSL {

class Context : public zqtc::allocated_refcounted {
 public:
  explicit Context(zqtc::allocator& a) noexcept : allocated_refcounted(a) {}

  // Sets the context up from its configuration and kind. Failures raise the
  // TLS errors of the crypto subsystem (for example ErrorSSLCreateContext,
  // "Cannot create SSL context: $ErrorText$").
  virtual void initialize() = 0;

  // Hands out the context's certificate store with a reference added;
  // base class: none (an empty handle).
  virtual void getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& store);
};

}  // namespace Crypto::SSL
