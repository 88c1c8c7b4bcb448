// PBKDF2 through the configured provider: which path runs, what it traces,
// and that the result is the standard one either way.
#include "crypto/shared/provider/derive_pbkdf2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/testing/fake_provider.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "testing_support/hex_text.h"

namespace Crypto::Provider {
namespace {

using Diagnose::testing::ScopedRecordingHandler;
using Diagnose::testing::ScopedTopicLevel;

std::vector<std::string> tracedTexts(const Diagnose::testing::RecordingHandler& recorder) {
  std::vector<std::string> texts;
  for (const auto& piece : recorder.pieces()) {
    if (piece.topic == "Crypto" && piece.text.find("PBKDF2") != std::string::npos) {
      texts.push_back(piece.text);
    }
  }
  return texts;
}

std::string derived(std::uint64_t iterations) {
  FixedSizeBuffer<32, true> out;
  derivePBKDF2HMACSHA256(zqtc::string("pencil"), ReferenceBuffer("0123456789abcdef"), 32,
                         iterations, out);
  return testing_support::lowerHex(std::as_const(out).data(), out.size());
}

std::string reference(int iterations) {
  return testing_support::lowerHex(Primitive::testing::opensslPBKDF2(
      Primitive::testing::bytesOf("pencil"), Primitive::testing::bytesOf("0123456789abcdef"),
      iterations, 32));
}

TEST(DerivePBKDF2, AProviderWithoutTheDerivationFallsBackInHouse) {
  testing::FakeProviderInstallation fakes;  // deriveKeyPBKDF2 raises "not implemented"
  Crypto::testing::ScopedProcessConfiguration slot;
  Provider::getConfiguredInstance();
  Configuration::getCurrentConfiguration()->setProviderType(Type::MSCrypto);
  ScopedRecordingHandler recorder;
  ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Debug);
  EXPECT_EQ(derived(15000), reference(15000));
  EXPECT_EQ(tracedTexts(*recorder),
            (std::vector<std::string>{"Using VCX PBKDF2 implementation\n", "PBKDF2 not available\n",
                                      "Using own PBKDF2 implementation\n"}));
}

TEST(DerivePBKDF2, AnUnavailableProviderIsNotAsked) {
  testing::FakeProviderInstallation fakes;
  fakes.settings().msCryptoAvailable = false;
  Crypto::testing::ScopedProcessConfiguration slot;
  Provider::getConfiguredInstance();
  Configuration::getCurrentConfiguration()->setProviderType(Type::MSCrypto);
  ScopedRecordingHandler recorder;
  ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Debug);
  EXPECT_EQ(derived(2), reference(2));
  EXPECT_EQ(tracedTexts(*recorder),
            (std::vector<std::string>{"Using own PBKDF2 implementation\n"}));
}

TEST(DerivePBKDF2, TheOutsideLibrarysDerivationAnswersWhenItIsLoaded) {
  Crypto::testing::ScopedProcessConfiguration slot;
  testing::loadedVaultcoreLib();  // and the default process configuration
  ASSERT_EQ(Configuration::getCurrentConfiguration()->getProviderType(), Type::Vaultcore);
  ScopedRecordingHandler recorder;
  ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Debug);
  EXPECT_EQ(derived(15000), reference(15000));
  EXPECT_EQ(tracedTexts(*recorder),
            (std::vector<std::string>{"Using VCX PBKDF2 implementation\n"}));
}

TEST(DerivePBKDF2, BadInputIsRefusedInHouse) {
  testing::FakeProviderInstallation fakes;
  Crypto::testing::ScopedProcessConfiguration slot;
  DynamicBuffer out;
  EXPECT_THROW(derivePBKDF2HMACSHA256(zqtc::string("pw"), ReferenceBuffer(), 32, 1, out),
               zqtc::runtime_error);
}

}  // namespace
}  // namespace Crypto::Provider
