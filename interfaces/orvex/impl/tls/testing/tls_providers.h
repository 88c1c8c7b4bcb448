// Test support: the connect options that choose each TLS provider with the
// test certificates as its trust (crypto/shared/tls/testing/
// certificate_files.h): the Windows-style provider trusts the system store,
// which SSL_CERT_FILE points at the test CA; the Vaultcore provider takes
// the CA as PEM text in sslTrustStore, with KRYFORDIR a private directory.
// The environment is set once, before the first connection of the program.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/allocator.h"
#include "zqt/base/string.h"

namespace ORVEX::testing {

enum class TlsProvider { MSCrypto, Vaultcore };

inline const char* tlsProviderName(TlsProvider provider) {
  return provider == TlsProvider::MSCrypto ? "MSCrypto" : "Vaultcore";
}

// Runs the parameterised suite `suite` once per provider, named by it.
#define ORVEX_TLS_ON_BOTH_PROVIDERS(suite)                                               \
  INSTANTIATE_TEST_SUITE_P(                                                              \
      BothProviders, suite,                                                              \
      ::testing::Values(::ORVEX::testing::TlsProvider::MSCrypto,                         \
                        ::ORVEX::testing::TlsProvider::Vaultcore),                       \
      [](const auto& each) { return ::ORVEX::testing::tlsProviderName(each.param); })

// Sets SSL_CERT_FILE and KRYFORDIR for the whole program, once.
inline void useTestTrust() {
  static testing_support::TemporaryDirectory keyFiles("calder-kryfordir");
  static const bool set = [] {
    setenv("SSL_CERT_FILE", Crypto::testing::CertificateFiles::get().pem("ca").c_str(), 1);
    setenv("KRYFORDIR", keyFiles.path().c_str(), 1);
    return true;
  }();
  (void)set;
}

// "" when the provider can run here, else why not.
inline std::string tlsProviderMissing(TlsProvider) {
  useTestTrust();
  return "";
}

// ENCRYPT=TRUE and the provider's options, as connect property names and
// values.
inline std::vector<std::pair<std::string, std::string>> tlsProperties(TlsProvider provider) {
  useTestTrust();
  if (provider == TlsProvider::MSCrypto) {
    return {{"ENCRYPT", "TRUE"}, {"sslCryptoProvider", "mscrypto"}};
  }
  return {{"ENCRYPT", "TRUE"},
          {"sslCryptoProvider", "vaultcore"},
          {"sslTrustStore", Crypto::testing::CertificateFiles::text(
                                Crypto::testing::CertificateFiles::get().pem("ca"))}};
}

// The channel URI of loopback `port` with ENCRYPT=TRUE and the provider's
// options, then `more` (name=value&...).
inline std::string tlsUri(std::uint16_t port, TlsProvider provider, const std::string& more) {
  zqtc::string uri(uriFor(port).c_str(), zqtc::allocator::get_default());
  for (const auto& [name, value] : tlsProperties(provider))
    ConnectionURI::appendOption(uri, name.c_str(), value.c_str());
  std::string text(uri.c_str());
  if (!more.empty()) text += "&" + more;
  return text;
}

}  // namespace ORVEX::testing
