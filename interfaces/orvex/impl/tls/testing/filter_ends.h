// Test support: the two ends of a TLS connection made of filters on lower
// streams of a test's own: a server configuration of the Vaultcore provider
// on a PEM key store, a configuration whose contexts are one given context,
// and an acceptor and an initiator with their handshakes done.
#pragma once

#include <utility>

#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/configuration/configuration.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"
#include "interfaces/orvex/impl/tls/tls_filter.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

// A server configuration of the Vaultcore provider with `pem` (certificate,
// chain, key) as its key store and no verification of clients.
inline Crypto::Configuration::Handle serverConfiguration(const std::string& pem) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  Crypto::Configuration::Handle configuration = Crypto::ClientConfiguration::create(a);
  configuration->setExternalSSLConfiguration("vaultcore", pem.c_str(), nullptr);
  configuration->setExternalCertificateVerificationRequired(false);
  return configuration;
}

// A client configuration of `provider` that verifies nothing.
inline Crypto::Configuration::Handle clientConfiguration(TlsProvider provider) {
  useTestTrust();
  zqtc::allocator& a = zqtc::allocator::get_default();
  Crypto::Configuration::Handle client = Crypto::ClientConfiguration::create(a);
  client->setExternalSSLConfiguration(provider == TlsProvider::MSCrypto ? "mscrypto" : "vaultcore",
                                      nullptr, nullptr);
  client->setExternalCertificateVerificationRequired(false);
  return client;
}

// A configuration whose contexts are all the one given (a server's, with
// its virtual hosts, or a test's own).
class FixedContextConfiguration final : public Crypto::Configuration {
 public:
  FixedContextConfiguration(zqtc::allocator& a, ContextHandle context)
      : Configuration(a), context_(std::move(context)) {}
  Handle clone(zqtc::allocator&) const override { return Handle(); }
  void reconfigure() override {}
  void resetSSLContexts() override {}
  ContextHandle getExternalSSLContext() override { return context_; }
  ContextHandle getDatabaseReplicationSSLContext() override { return context_; }
  ContextHandle getHttpsSSLContext() override { return context_; }
  ContextHandle getSystemPKISSLContext() override { return context_; }
  ContextHandle getInternalSSLContext() override { return context_; }

 private:
  ContextHandle context_;
};

// The server side of a test's connection on `lower`: an acceptor with the
// context of `server`, its handshake done. Failures pass through.
inline zqtc::allocated_ptr<Communication::Raw::Stream> acceptedFilter(
    Communication::Raw::Stream& lower, const Crypto::Configuration::Handle& server) {
  auto filter = Crypto::SSL::Filter::create(lower, Crypto::SSL::Filter::Acceptor,
                                            Crypto::SSL::ContextType::EXTERNAL, server,
                                            zqtc::allocator::get_default());
  auto& acceptor = static_cast<Crypto::SSL::Filter&>(*filter);
  acceptor.setTimeout(10000);
  acceptor.accept(nullptr, 0);
  return filter;
}

// The client side on `lower`: an initiator of `provider` that verifies
// nothing, its handshake done. Failures pass through.
inline zqtc::allocated_ptr<Communication::Raw::Stream> connectedFilter(
    Communication::Raw::Stream& lower, TlsProvider provider) {
  auto filter = Crypto::SSL::Filter::create(lower, Crypto::SSL::Filter::Initiator,
                                            Crypto::SSL::ContextType::EXTERNAL,
                                            clientConfiguration(provider),
                                            zqtc::allocator::get_default());
  filter->setTimeout(10000);
  filter->connect();
  return filter;
}

}  // namespace ORVEX::testing
