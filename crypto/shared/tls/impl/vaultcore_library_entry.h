// The entries of the outside library that the Vaultcore TLS code calls, as
// their function types: ErrorRerureDavizaLibNotAvailable when the library
// is not loaded or lacks the entry.
#pragma once

#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"

namespace Crypto::SSL::impl {

template <class Function>
Function entryOf(const Provider::VaultcoreLib& library, Provider::VaultcoreLib::Entry entry) {
  const Function function = library.isLoaded() ? library.function<Function>(entry) : nullptr;
  if (function == nullptr) Provider::VaultcoreLib::throwNotAvailable();
  return function;
}

}  // namespace Crypto::SSL::impl
