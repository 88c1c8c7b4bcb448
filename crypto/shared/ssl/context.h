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

#include <cstdint>

#include "crypto/shared/provider/provider_types.h"
#include "crypto/shared/ssl/context_type.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Crypto {
class Configuration;
}

namespace Crypto::X509 {
class CertificateStore;
}

namespace Crypto::SSL {

class Engine;
class VHosts;

class Context : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<Context>;

  explicit Context(zqtc::allocator& a) noexcept;
  // A context of `type` made from `configuration`, which outlives it.
  Context(zqtc::allocator& a, Configuration& configuration, ContextType type) noexcept;
  ~Context() override;

  // The configuration it was made from (null for a context made without).
  Configuration* getConfiguration() const noexcept { return configuration_; }
  ContextType getType() const noexcept { return type_; }
  // Whether peers are verified: the configuration's external flag for
  // EXTERNAL, DATABASE_REPLICATION and HTTPS, its internal one otherwise.
  bool verificationRequired() const noexcept;

  // A new engine of `role` (0 initiator, 1 acceptor) on `a`, holding a
  // reference to this context. Base class: ErrorSSLCreateEngine.
  virtual zqtc::smartptr_handle<Engine> createEngine(std::int32_t role, zqtc::allocator& a);
  // The provider type of the implementation; base class: NotSet.
  virtual Provider::Type getProviderType() const noexcept { return Provider::Type::NotSet; }
  // Appends the implementation's text of its last failure; base: nothing.
  virtual void getLastErrorText(zqtc::string& text) const { (void)text; }

  // Sets the context up from its configuration and kind. Failures raise the
  // TLS errors of the crypto subsystem (for example ErrorSSLCreateContext,
  // "Cannot create SSL context: $ErrorText$").
  virtual void initialize() = 0;

  // Hands out the context's certificate store with a reference added;
  // base class: none (an empty handle).
  virtual void getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& store);

  // Holds `vhosts` (empty: none), releasing the ones held before.
  void setVHosts(const zqtc::smartptr_handle<VHosts>& vhosts);

 private:
  zqtc::smartptr_handle<VHosts> vhosts_;
  Configuration* configuration_ = nullptr;  // not owned
  ContextType type_ = ContextType::EXTERNAL;
};

}  // namespace Crypto::SSL
