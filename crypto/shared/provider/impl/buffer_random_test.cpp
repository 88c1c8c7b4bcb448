// The random fills of the buffers: the free part only, the fallbacks from
// the provider to the system generator and from the system generator to
// SHA1PRNG, with their trace lines and errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/provider/testing/fake_provider.h"
#include "platform/testing/failing_system_random.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using Diagnose::testing::ScopedRecordingHandler;
using Diagnose::testing::ScopedTopicLevel;
using Provider::Type;

using FailingSystemRandom = platform::ScopedFailingSystemRandom;

// Fake providers, with the process configuration naming the Windows
// provider, which is `available` or not.
class ConfiguredFakeProvider {
 public:
  explicit ConfiguredFakeProvider(bool available) {
    fakes_.settings().msCryptoAvailable = available;
    Provider::Provider::getConfiguredInstance();  // makes the default configuration
    Configuration::getCurrentConfiguration()->setProviderType(Type::MSCrypto);
  }

 private:
  Provider::testing::FakeProviderInstallation fakes_;
  testing::ScopedProcessConfiguration slot_;
};

bool allZero(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST(BufferRandomFill, FillsOnlyTheFreePart) {
  DynamicBuffer b(64);
  b.assign("head", 4);
  b.randomFill();
  EXPECT_EQ(b.size(), 64u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(std::as_const(b).data()), 4), "head");
  EXPECT_FALSE(allZero(std::as_const(b).data() + 4, 60));
  // A full buffer is left alone by all three.
  const std::string before(reinterpret_cast<const char*>(std::as_const(b).data()), 64);
  b.randomFill();
  b.fillRandom();
  b.secureRandomFill();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(std::as_const(b).data()), 64), before);

  FixedSizeBuffer<96, true> keyMaterial;
  keyMaterial.randomFill();
  EXPECT_EQ(keyMaterial.size(), 96u);
  FixedSizeBuffer<96, true> other;
  other.randomFill();
  EXPECT_FALSE(keyMaterial.isEqual(other));

  std::uint8_t memory[8] = {};
  ReferenceBuffer view(memory, sizeof memory);
  view.setSizeUsed(0);
  EXPECT_THROW(view.randomFill(), zqtc::null_pointer);
  EXPECT_THROW(view.secureRandomFill(), zqtc::null_pointer);
}

TEST(BufferRandomFill, SystemGeneratorFailureFallsBackOnSHA1PRNG) {
  ScopedRecordingHandler recorder;
  ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Warning);
  FailingSystemRandom failing;
  FixedSizeBuffer<64, true> challenge;
  challenge.randomFill();
  EXPECT_EQ(challenge.size(), 64u);
  EXPECT_FALSE(allZero(std::as_const(challenge).data(), 64));
  bool traced = false;
  for (const auto& piece : recorder->pieces()) {
    if (piece.text == "Crypto::Primitive::SysRNG.read failed, trying SHA1PRNG\n") {
      traced = true;
      EXPECT_EQ(piece.level, Diagnose::TraceTopic::Warning);
    }
  }
  EXPECT_TRUE(traced) << recorder->text();
}

TEST(BufferRandomFill, SecureFillWithoutAUsableProviderIsRefused) {
  ConfiguredFakeProvider provider(false);
  DynamicBuffer b(16);
  try {
    b.secureRandomFill();
    ADD_FAILURE() << "nothing raised";
  } catch (const zqtc::runtime_error& e) {
    EXPECT_EQ(zqtc::testing::rendered(e), "Crypto::Provider::Provider is invalid");
  }
  EXPECT_EQ(b.size(), 0u);

  // fillRandom falls back on the system generator and succeeds.
  ScopedRecordingHandler recorder;
  ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Warning);
  b.fillRandom();
  EXPECT_EQ(b.size(), 16u);
  EXPECT_NE(recorder->text().find("secureRandomFill() failed, fall back on randomFill(): "
                                  "Crypto::Provider::Provider is invalid"),
            std::string::npos)
      << recorder->text();
}

TEST(BufferRandomFill, AFailingProviderGeneratorPassesItsError) {
  ConfiguredFakeProvider provider(true);  // its getRandomBytes raises "not implemented"
  DynamicBuffer b(16);
  try {
    b.secureRandomFill();
    ADD_FAILURE() << "nothing raised";
  } catch (const zqtc::runtime_error& e) {
    EXPECT_EQ(zqtc::testing::rendered(e), "not implemented");
  }
  EXPECT_EQ(b.size(), 0u);
  b.fillRandom();
  EXPECT_EQ(b.size(), 16u);
}

TEST(BufferRandomFill, ALogonChallengeWithoutTheSystemGeneratorShowsAsAnError) {
  // The SCRAM logon takes its 64-byte client challenge through randomFill.
  testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
  FailingSystemRandom failing;
  DynamicBuffer challenge(64);
  challenge.randomFill();
  EXPECT_EQ(challenge.size(), 64u);
  const std::vector<std::string> all = trace.texts();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error,
                             "Crypto::Primitive::SysRNG.read failed: system random source error"));
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Warning),
            std::vector<std::string>{"Crypto::Primitive::SysRNG.read failed, trying SHA1PRNG"});
}

}  // namespace
}  // namespace Crypto
