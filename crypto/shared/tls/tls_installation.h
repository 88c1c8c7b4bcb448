// The TLS contexts and certificate stores of both providers, installed in
// the makers' tables (ssl/context_factory.h, x509/certificate_store.h)
// before main in every program that links this library: the library names
// the symbol of tls_installation.cpp as undefined on the link line.
#pragma once

namespace Crypto::SSL {

// Installs the makers again (tests that replaced them put them back).
void installTlsMakers() noexcept;

}  // namespace Crypto::SSL
