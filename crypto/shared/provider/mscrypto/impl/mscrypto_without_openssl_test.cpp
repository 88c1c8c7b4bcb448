// The Windows-style provider where OpenSSL cannot be loaded: its table
// stays unloaded and the provider refuses with its own message, instead of
// a call into a library that is not there. The test program links
// libcrypto but not libssl; a libssl the loader finds first and cannot load
// (a file that is no library, found through LD_LIBRARY_PATH by a copy of
// this program started for the one case) stands for a system without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/openssl/openssl_entries.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"
#include "testing_support/scoped_environment.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

TEST(MSCryptoWithoutOpenSsl, TableStaysUnloadedAndTheProviderRefuses) {
  testing_support::TemporaryDirectory folder;
  std::ofstream(folder.path() + "/" + OpenSsl::SSL_LIBRARY) << "not a library\n";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the copy starts anew
  const testing_support::ScopedEnvironment path("LD_LIBRARY_PATH", folder.path().c_str());
  EXPECT_EXIT(
      {
        char why[512];
        OpenSsl::loadFailure(why, sizeof why);
        const std::string refusal = Crypto::testing::raisedMessage<zqtc::runtime_error>(
            [] { MSCryptoProvider made(Crypto::getAllocator()); });
        std::fprintf(stderr, "loaded %d; %s; %s\n", MSCryptoAPI::getInstance().isLoaded() ? 1 : 0,
                     why, refusal.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "loaded 0; cannot load libssl\\.so\\.[0-9]+: .*libssl\\.so\\.[0-9]+: file too short; "
      "MSCrypto API not initialized");
}

}  // namespace
}  // namespace Crypto::Provider
