// Test double of the TLS contexts: a context that remembers the
// configuration and kind it was made for, counts makings, initialisations
// and destructions, can be told to fail its initialisation or to take its
// time being made, notices makings that overlap, and hands out the
// certificate store a test gives it. Install it with
// FakeContextInstallation (a maker for both provider types).
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/context.h"
#include "crypto/shared/ssl/context_factory.h"
#include "crypto/shared/x509/certificate_store.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::SSL::testing {

struct FakeContextCounters {
  std::atomic<int> made{0};
  std::atomic<int> initialized{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> inside{0};           // makings in progress
  std::atomic<bool> overlapped{false};  // two makings were in progress at once
  std::atomic<bool> failInitialize{false};
  std::atomic<int> makeMillis{0};
};

inline FakeContextCounters& fakeContextCounters() {
  static FakeContextCounters counters;
  return counters;
}

class FakeContext final : public Context {
 public:
  FakeContext(zqtc::allocator& a, Configuration& configuration, ContextType type,
              Provider::Type provider)
      : Context(a), configuration_(&configuration), type_(type), provider_(provider) {}
  ~FakeContext() override { ++fakeContextCounters().destroyed; }

  void initialize() override {
    if (fakeContextCounters().failInitialize) {
      zqtc::runtime_error e(__FILE__, __LINE__, "Cannot create SSL context: no key store");
      e.raise();
    }
    ++fakeContextCounters().initialized;
  }

  // Hands out `store` (empty unless a test sets it).
  void getCertificateStore(zqtc::smartptr_handle<X509::CertificateStore>& out) override {
    out = store;
  }
  X509::CertificateStore::Handle store;

  Configuration* configuration() const { return configuration_; }
  ContextType type() const { return type_; }
  Provider::Type provider() const { return provider_; }

 private:
  Configuration* configuration_;
  ContextType type_;
  Provider::Type provider_;
};

// Installs the fake maker for both provider types, with fresh counters,
// for its lifetime; puts the earlier makers back afterwards.
class FakeContextInstallation {
 public:
  FakeContextInstallation() {
    FakeContextCounters& c = fakeContextCounters();
    c.made = 0;
    c.initialized = 0;
    c.destroyed = 0;
    c.inside = 0;
    c.overlapped = false;
    c.failInitialize = false;
    c.makeMillis = 0;
    previousMSCrypto_ = setContextMaker(Provider::Type::MSCrypto, &make<Provider::Type::MSCrypto>);
    previousVaultcore_ =
        setContextMaker(Provider::Type::Vaultcore, &make<Provider::Type::Vaultcore>);
  }
  ~FakeContextInstallation() {
    setContextMaker(Provider::Type::MSCrypto, previousMSCrypto_);
    setContextMaker(Provider::Type::Vaultcore, previousVaultcore_);
  }
  FakeContextInstallation(const FakeContextInstallation&) = delete;
  FakeContextInstallation& operator=(const FakeContextInstallation&) = delete;

  FakeContextCounters& counters() { return fakeContextCounters(); }

  // The fake behind a handle.
  static FakeContext& of(const Configuration::ContextHandle& context) {
    return dynamic_cast<FakeContext&>(*context);
  }

 private:
  template <Provider::Type P>
  static Context* make(Configuration& configuration, ContextType type, zqtc::allocator& a) {
    FakeContextCounters& c = fakeContextCounters();
    if (c.inside.fetch_add(1) != 0) c.overlapped = true;
    if (c.makeMillis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.makeMillis));
    ++c.made;
    Context* context = zqtc::new_object<FakeContext>(a, a, configuration, type, P);
    c.inside.fetch_sub(1);
    return context;
  }

  ContextMaker previousMSCrypto_ = nullptr;
  ContextMaker previousVaultcore_ = nullptr;
};

}  // namespace Crypto::SSL::testing
