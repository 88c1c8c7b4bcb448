// How Crypto::Configuration::createContext builds the TLS context of a
// provider type: one maker per provider, kept in a process-wide table.
//
// The table holds the makers of the TLS contexts this library carries; a
// provider type without a maker has no TLS context here, and createContext
// then raises zqtc::runtime_error "not implemented". Tests put doubles in
// the table. Reading and replacing a maker may happen on any thread; a
// replacement is seen by the next createContext.
#pragma once

#include "crypto/shared/provider/provider_types.h"
#include "crypto/shared/ssl/context_type.h"
#include "zqt/base/allocator.h"

namespace Crypto {
class Configuration;
}

namespace Crypto::SSL {

class Context;

// Builds a context of `type` for `configuration` on `a`, not yet
// initialised, and hands out its first reference; raises on failure.
using ContextMaker = Context* (*)(Configuration& configuration, ContextType type,
                                  zqtc::allocator& a);

// The maker of the contexts of `provider`, or null.
ContextMaker getContextMaker(Provider::Type provider) noexcept;

// Installs `maker` (null: none) for Type::MSCrypto or Type::Vaultcore and
// returns the one before; other types have no maker and are left alone
// (the result is null).
ContextMaker setContextMaker(Provider::Type provider, ContextMaker maker) noexcept;

}  // namespace Crypto::SSL
