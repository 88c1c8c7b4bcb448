// Bench support: the process's outside cryptographic library, loaded once
// from beside the benchmark program (the build places it there) with a
// key-file directory of the run's own, and the process crypto
// configuration made first when there is none. A library that cannot be
// loaded is reported by isLoaded(); the benchmark that needs it skips.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"

namespace ORVEX::testing {

inline Crypto::Provider::VaultcoreLib& loadedVaultcoreLibrary() {
  static Crypto::Provider::VaultcoreLib& loaded = []() -> Crypto::Provider::VaultcoreLib& {
    std::string folder = (std::filesystem::temp_directory_path() / "calder-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) != nullptr) setenv("KRYFORDIR", folder.c_str(), 0);
    Crypto::Configuration::getConfiguration();
    return Crypto::Provider::VaultcoreLib::getInstance();
  }();
  return loaded;
}

}  // namespace ORVEX::testing
