// The TLS contexts and certificate stores of both providers, installed in
// the makers' tables (ssl/context_factory.h, x509/certificate_store.h)
// before main in every program that links this library: the library names
// the symbol of tls_installation.cpp as undefined on the link line.
//
// The library crypto_tls (crypto/shared/tls/) holds the TLS contexts, engines and certificate
// stores of both providers, installed in the makers' tables before main: the Windows-style
// provider's on OpenSSL's TLS directly with the operating system's trust store as its system store,
// the Vaultcore provider's through the outside library with its PSE files (docs/pse-file.md) and
// in-memory stores made from PEM text, server-name virtual hosts.
#pragma once

namespace Crypto::SSL {

// Installs the makers again (tests that replaced them put them back).
void installTlsMakers() noexcept;

}  // namespace Crypto::SSL
