// How Provider::getInstance builds the provider of each type: one maker per
// type in a process-wide table.
//
// The table holds the makers of the providers this library carries; a type
// without a maker has no provider, and getInstance answers null for it.
// Tests put doubles in the table. Replacing a maker may happen on any
// thread; it only matters until the type's provider has been created,
// because that provider is kept for the rest of the process (tests forget
// it with impl::forgetProvidersForTesting).
#pragma once

#include "crypto/shared/provider/provider_types.h"
#include "zqt/base/allocator.h"

namespace Crypto::Provider {

class Provider;

// Builds the provider on `a`, which it is to keep; raises when the
// provider cannot be constructed (a null result counts as no provider).
using ProviderMaker = Provider* (*)(zqtc::allocator& a);

// The maker of `type`, or null.
ProviderMaker getProviderMaker(Type type) noexcept;

// Installs `maker` (null: none) for Type::MSCrypto or Type::Vaultcore and
// returns the one before; other types have no maker and are left alone
// (the result is null).
ProviderMaker setProviderMaker(Type type, ProviderMaker maker) noexcept;

namespace impl {

// Forgets the providers created so far, without destroying them (their
// makers' owners do that; the library's own stay reachable for the rest of
// the process), so that the next getInstance creates anew. Only
// for tests, while no other thread uses the providers.
void forgetProvidersForTesting() noexcept;

}  // namespace impl

}  // namespace Crypto::Provider
