// Test helpers: the real providers of this library. The outside library is
// loaded from beside the test program (the build places it there), with a
// key-file directory of the test program's own and the process crypto
// configuration made when none is installed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "testing_support/temporary_directory.h"

namespace Crypto::Provider::testing {

// The key-file directory of the test program's library, made on first use
// and removed at its end.
inline const std::string& keyFileDirectory() {
  static testing_support::TemporaryDirectory directory("vaultcore-keyfiles");
  static const std::string path = directory.path();
  return path;
}

// The process's library, loaded (a failure to load fails the test). While
// it loads, KRYFORDIR names keyFileDirectory(); afterwards the variable is
// as it was, so that other tests see the environment they set.
inline VaultcoreLib& loadedVaultcoreLib() {
  if (!Configuration::getCurrentConfiguration()) Configuration::getConfiguration();
  VaultcoreLib* library = nullptr;
  {
    Basis::testing::ScopedEnvironment keyFiles("KRYFORDIR", keyFileDirectory().c_str());
    library = &VaultcoreLib::getInstance();
  }
  EXPECT_TRUE(library->isLoaded()) << (library->getErrorText() ? library->getErrorText() : "");
  return *library;
}

// A Vaultcore provider of its own on `a` (by default the crypto allocator),
// on the process's library.
class RealVaultcoreProvider {
 public:
  explicit RealVaultcoreProvider(zqtc::allocator& a = Crypto::getAllocator())
      : provider_(a, loadedVaultcoreLib()) {}
  VaultcoreProvider& operator*() { return provider_; }
  VaultcoreProvider* operator->() { return &provider_; }
  VaultcoreProvider* get() { return &provider_; }

 private:
  VaultcoreProvider provider_;
};

// The Windows-style provider of its own on `a`, on the process's table.
class RealMSCryptoProvider {
 public:
  explicit RealMSCryptoProvider(zqtc::allocator& a = Crypto::getAllocator()) : provider_(a) {}
  MSCryptoProvider& operator*() { return provider_; }
  MSCryptoProvider* operator->() { return &provider_; }
  MSCryptoProvider* get() { return &provider_; }

 private:
  MSCryptoProvider provider_;
};

}  // namespace Crypto::Provider::testing
