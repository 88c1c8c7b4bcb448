// The provider singletons (one per type, made on first request under the
// provider lock, also when threads ask at once; refused types; failed
// constructions), the configured provider, and the base class's in-house
// hash contexts against OpenSSL.
#include "crypto/shared/provider/provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/common/trace_levels.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"
#include "crypto/shared/provider/provider_makers.h"
#include "crypto/shared/provider/testing/fake_provider.h"
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::Provider {
namespace {

using Crypto::testing::TraceCapture;
using Primitive::testing::Bytes;
using testing::FakeProvider;
using testing::FakeProviderInstallation;

TEST(ProviderInstances, RefusedTypesCreateNothing) {
  FakeProviderInstallation fakes;
  TraceCapture trace(Diagnose::TraceTopic::Error);
  for (std::int32_t type : {1, 3, 4, -1}) {
    EXPECT_EQ(Provider::getInstance(static_cast<Type>(type)), nullptr) << type;
  }
  EXPECT_EQ(fakes.settings().constructions, 0);
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Error),
            std::vector<std::string>(4, "Wrong Provider"));
}

TEST(ProviderInstances, MakersAreTheLibrarysProvidersAndOnlyTheirTypesHaveOne) {
  EXPECT_EQ(getProviderMaker(Type::MSCrypto), &makeMSCryptoProvider);
  EXPECT_EQ(getProviderMaker(Type::Vaultcore), &makeVaultcoreProvider);
  EXPECT_EQ(setProviderMaker(Type::NotSet, [](zqtc::allocator&) -> Provider* { return nullptr; }),
            nullptr);
  EXPECT_EQ(getProviderMaker(Type::NotSet), nullptr);
}

TEST(ProviderInstances, NoProviderWithoutItsMaker) {
  FakeProviderInstallation fakes;
  setProviderMaker(Type::Vaultcore, nullptr);
  TraceCapture trace(Diagnose::TraceTopic::Warning);
  EXPECT_EQ(Provider::getInstance(Type::Vaultcore), nullptr);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "No crypto provider of type 2"));
}

TEST(ProviderInstances, OneLazyInstancePerType) {
  FakeProviderInstallation fakes;
  EXPECT_EQ(fakes.settings().constructions, 0);
  TraceCapture trace(Diagnose::TraceTopic::Info);
  Provider* library = Provider::getInstance(Type::Vaultcore);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->getType(), Type::Vaultcore);
  EXPECT_EQ(&library->getAllocator(), &Crypto::getAllocator());
  EXPECT_EQ(fakes.settings().constructions, 1);
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Info),
            std::vector<std::string>{"Using crypto lib libfake.so:9.9.9"});

  Provider* windows = Provider::getInstance(Type::MSCrypto);
  ASSERT_NE(windows, nullptr);
  EXPECT_NE(windows, library);
  EXPECT_EQ(windows->getType(), Type::MSCrypto);
  EXPECT_EQ(Provider::getInstance(Type::Vaultcore), library);
  EXPECT_EQ(Provider::getInstance(Type::MSCrypto), windows);
  EXPECT_EQ(fakes.settings().constructions, 2);
  // Only the outside library's provider names its library.
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Info).size(), 1u);
}

TEST(ProviderInstances, ConcurrentFirstRequestsMakeOneProvider) {
  FakeProviderInstallation fakes;
  fakes.settings().constructionMillis = 30;
  constexpr int kThreads = 8;
  std::vector<Provider*> seen(kThreads, nullptr);
  Crypto::testing::startTogether(kThreads, [&](int t) {
    seen[t] = Provider::getInstance(t % 2 == 0 ? Type::Vaultcore : Type::MSCrypto);
  });
  EXPECT_EQ(fakes.settings().constructions, 2);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_NE(seen[t], nullptr);
    EXPECT_EQ(seen[t], seen[t % 2]) << t;
  }
}

TEST(ProviderInstances, FailedConstructionStoresNothing) {
  FakeProviderInstallation fakes;
  fakes.settings().failConstruction = true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Provider::getInstance(Type::MSCrypto);
      ADD_FAILURE() << "the construction error must reach the caller";
    } catch (const zqtc::runtime_error& e) {
      EXPECT_EQ(zqtc::testing::rendered(e), "MSCrypto API not initialized");
    }
  }
  EXPECT_EQ(fakes.settings().constructions, 2);
  fakes.settings().failConstruction = false;
  EXPECT_NE(Provider::getInstance(Type::MSCrypto), nullptr);
}

TEST(ProviderInstances, ConfiguredInstanceFollowsTheProcessConfiguration) {
  FakeProviderInstallation fakes;
  Crypto::testing::ScopedProcessConfiguration slot;
  // No configuration yet: the default one is made, and it names the
  // outside library.
  Provider* configured = Provider::getConfiguredInstance();
  ASSERT_NE(configured, nullptr);
  EXPECT_EQ(configured->getType(), Type::Vaultcore);
  ASSERT_TRUE(Configuration::getCurrentConfiguration());

  Configuration::getCurrentConfiguration()->setProviderType(Type::MSCrypto);
  EXPECT_EQ(Provider::getConfiguredInstance(), Provider::getInstance(Type::MSCrypto));
}

// ---- The base class's hash contexts ----

struct HashCase {
  HashType type;
  std::int32_t number;  // of the OpenSSL reference
  std::size_t length;
};

TEST(ProviderHashes, InHouseContextsMatchOpenSSL) {
  FakeProvider provider(zqtc::allocator::get_default(), Type::MSCrypto, true);
  const Bytes message = Primitive::testing::bytesOf(std::string(1000, 'a') + "bc");
  for (const HashCase& k : {HashCase{HashType::MD5, 1, 16}, HashCase{HashType::SHA1, 2, 20},
                            HashCase{HashType::SHA256, 3, 32}}) {
    SCOPED_TRACE(k.number);
    HashContext context = nullptr;
    provider.initHash(context, k.type);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(provider.getHashLength(context), k.length);
    // In two pieces, the first not a whole block.
    provider.updateHash(context, message.data(), 100);
    provider.updateHash(context, message.data() + 100, message.size() - 100);
    Bytes digest(k.length);
    provider.finalHash(context, digest.data(), digest.size());
    EXPECT_EQ(digest, Primitive::testing::opensslDigest(k.number, message));
    provider.releaseHash(context);
    EXPECT_EQ(context, nullptr);
    provider.releaseHash(context);  // null: nothing
  }
}

TEST(ProviderHashes, WrongArgumentsOnlyTrace) {
  FakeProvider provider(zqtc::allocator::get_default(), Type::MSCrypto, true);
  TraceCapture trace;
  for (std::int32_t type : {3, 4, 5, 9}) {
    HashContext context = reinterpret_cast<HashContext>(&provider);  // must be overwritten
    provider.initHash(context, static_cast<HashType>(type));
    EXPECT_EQ(context, nullptr) << type;
    EXPECT_EQ(provider.getHashLength(context), 0u);
  }
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Error),
            std::vector<std::string>(4, "Unknown Hash Type"));

  std::uint8_t byte = 0;
  provider.updateHash(nullptr, &byte, 1);
  provider.finalHash(nullptr, &byte, 1);
  HashContext context = nullptr;
  provider.initHash(context, HashType::SHA1);
  provider.finalHash(context, nullptr, 20);
  provider.finalHash(context, &byte, 0);
  EXPECT_EQ(byte, 0);
  const std::vector<std::string> warnings = {"Wrong Parameters: Context is NULL",
                                             "Wrong Parameters", "Wrong Parameters",
                                             "Wrong Parameters"};
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Warning), warnings);
  provider.releaseHash(context);
}

TEST(ProviderHashes, BaseClassTexts) {
  FakeProvider provider(zqtc::allocator::get_default(), Type::MSCrypto, true);
  const Provider& base = provider;
  EXPECT_EQ(base.getFipsKernelVersion(), nullptr);
  EXPECT_EQ(base.getLastErrorText(), nullptr);
  EXPECT_EQ(base.getLibraryName(), nullptr);
}

TEST(TraceLevels, SwitchCryptoAuthenticationAndLibraryTogether) {
  Diagnose::TraceTopic* const switched[] = {&TRACE_CRYPTO, &TRACE_AUTHENTICATION, &TRACE_VCX};
  Diagnose::TraceTopic* const others[] = {&TRACE_AUTHENTICATION_CODEC, &TRACE_CRYPTO_KVLT,
                                          &TRACE_CRYPTO_SSL_PACKET};
  std::vector<std::int8_t> saved;
  for (Diagnose::TraceTopic* t : switched) saved.push_back(t->getLevel());
  for (Diagnose::TraceTopic* t : others) saved.push_back(t->getLevel());

  setTraceLevels(true);
  for (Diagnose::TraceTopic* t : switched) EXPECT_EQ(t->getLevel(), 7) << t->getName();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(others[i]->getLevel(), saved[3 + i]);
  setTraceLevels(false);
  for (Diagnose::TraceTopic* t : switched) EXPECT_EQ(t->getLevel(), -2) << t->getName();
  EXPECT_FALSE(TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Fatal));

  for (std::size_t i = 0; i < 3; ++i) switched[i]->setLevel(saved[i]);
}

}  // namespace
}  // namespace Crypto::Provider
