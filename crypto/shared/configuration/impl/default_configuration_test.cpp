// The process configuration: its creation with the outside library's
// defaults and the key-file directory, once per process also under
// concurrent first requests; the slot; and the cached TLS contexts with
// their reset.
#include "crypto/shared/configuration/default_configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/provider/testing/fake_provider.h"
#include "crypto/shared/ssl/testing/fake_context.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using Basis::testing::ScopedEnvironment;
using Crypto::testing::TraceCapture;
using SSL::testing::FakeContextInstallation;

// Starts every test with an empty process slot and puts the process
// configuration back afterwards.
class ProcessConfigurationTest : public ::testing::Test {
 private:
  Crypto::testing::ScopedProcessConfiguration slot_;
};

TEST_F(ProcessConfigurationTest, FirstRequestInstallsTheDefaults) {
  ScopedEnvironment kryfordir("KRYFORDIR", nullptr);
  ScopedEnvironment global("DIR_GLOBAL", "/srv/calder/global");
  const Configuration::Handle c = Configuration::getConfiguration();
  ASSERT_TRUE(c);
  EXPECT_NE(dynamic_cast<DefaultConfiguration*>(c.get()), nullptr);
  EXPECT_EQ(&c->get_allocator(), &getAllocator());
  EXPECT_EQ(c->getProviderType(), Provider::Type::Vaultcore);
  EXPECT_STREQ(c->getExternalKeyStoreName(), "tessancli.pse");
  EXPECT_STREQ(c->getExternalTrustStoreName(), "tessancli.pse");
  EXPECT_STREQ(c->getInternalKeyStoreName(), "tessansrv_internal.pse");
  EXPECT_STREQ(c->getInternalTrustStoreName(), "tessansrv_internal.pse");
  EXPECT_FALSE(c->getVcxFipsEnabled());
  EXPECT_STREQ(c->getPathToKVLTKeyFiles().c_str(), "/srv/calder/global/wyd/security/kvlt");
  EXPECT_EQ(Configuration::getCurrentConfiguration().get(), c.get());
  EXPECT_EQ(Configuration::getConfiguration().get(), c.get());
  EXPECT_EQ(Configuration::getInitializedConfiguration().get(), c.get());
}

TEST_F(ProcessConfigurationTest, KeyFileDirectory) {
  struct Case {
    const char* dirGlobal;  // null: unset
    const char* tessanDirGlobal;
    const char* expected;
  };
  const Case cases[] = {
      {"/g", "/t", "/g/wyd/security/kvlt"},    {"/g/", nullptr, "/g/wyd/security/kvlt"},
      {"", "/t", "/t/wyd/security/kvlt"},      {nullptr, "/t", "/t/wyd/security/kvlt"},
      {nullptr, nullptr, "wyd/security/kvlt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dirGlobal != nullptr ? k.dirGlobal : "(unset)");
    ScopedEnvironment global("DIR_GLOBAL", k.dirGlobal);
    ScopedEnvironment tessanGlobal("TESSAN_DIR_GLOBAL", k.tessanDirGlobal);
    Configuration::setCurrentConfiguration(Configuration::Handle());
    EXPECT_STREQ(Configuration::getConfiguration()->getPathToKVLTKeyFiles().c_str(), k.expected);
  }
  // Longer than a path may be: no directory rather than no configuration.
  const std::string tooLong = "/" + std::string(300, 'd');
  ScopedEnvironment global("DIR_GLOBAL", tooLong.c_str());
  Configuration::setCurrentConfiguration(Configuration::Handle());
  TraceCapture trace(Diagnose::TraceTopic::Error);
  const Configuration::Handle c = Configuration::getConfiguration();
  EXPECT_EQ(c->getProviderType(), Provider::Type::Vaultcore);
  EXPECT_STREQ(c->getPathToKVLTKeyFiles().c_str(), "");
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, "KVLT key-file directory not set"));
}

TEST_F(ProcessConfigurationTest, KeyFileStoresUnderKryfordir) {
  ScopedEnvironment kryfordir("KRYFORDIR", "/var/keyfiles");
  const Configuration::Handle c = Configuration::getConfiguration();
  EXPECT_STREQ(c->getExternalKeyStoreName(), "/var/keyfiles/tessancli.pse");
  EXPECT_STREQ(c->getInternalTrustStoreName(), "/var/keyfiles/tessansrv_internal.pse");
}

TEST_F(ProcessConfigurationTest, AnInstalledConfigurationWithoutTypeGetsTheDefaults) {
  const Configuration::Handle mine =
      Configuration::Handle::adopt(zqtc::new_object<DefaultConfiguration>(
          zqtc::allocator::get_default(), zqtc::allocator::get_default()));
  mine->setHostname("kept.example");
  Configuration::setCurrentConfiguration(mine);
  EXPECT_EQ(mine->reference_count(), 2u);  // the slot holds one
  const Configuration::Handle c = Configuration::getConfiguration();
  EXPECT_EQ(c.get(), mine.get());
  EXPECT_EQ(c->getProviderType(), Provider::Type::Vaultcore);
  EXPECT_STREQ(c->getHostname().c_str(), "kept.example");

  // A configuration with a type is taken as it is.
  mine->setProviderType(Provider::Type::MSCrypto);
  mine->setExternalKeyStoreName("MY");
  EXPECT_EQ(Configuration::getConfiguration()->getProviderType(), Provider::Type::MSCrypto);
  EXPECT_STREQ(Configuration::getConfiguration()->getExternalKeyStoreName(), "MY");

  Configuration::setCurrentConfiguration(Configuration::Handle());
  EXPECT_EQ(mine->reference_count(), 2u);  // this test's and c's
}

TEST_F(ProcessConfigurationTest, InitializedConfigurationIsNotCreated) {
  try {
    Configuration::getInitializedConfiguration();
    ADD_FAILURE() << "an empty slot must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.error_code(), 301101);
    EXPECT_EQ(zqtc::testing::rendered(e), "Crypto configuration not initialized");
  }
  EXPECT_FALSE(Configuration::getCurrentConfiguration());
}

TEST_F(ProcessConfigurationTest, ConcurrentFirstRequestsMakeOneConfiguration) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    Configuration::setCurrentConfiguration(Configuration::Handle());
    TraceCapture trace(Diagnose::TraceTopic::Debug);
    std::vector<Configuration*> seen(kThreads, nullptr);
    Crypto::testing::startTogether(kThreads, [&](int t) {
      const Configuration::Handle c = Configuration::getConfiguration();
      EXPECT_EQ(c->getProviderType(), Provider::Type::Vaultcore);
      EXPECT_STREQ(c->getExternalKeyStoreName(), "tessancli.pse");
      seen[t] = c.get();
    });
    const Configuration::Handle installed = Configuration::getCurrentConfiguration();
    for (Configuration* c : seen) EXPECT_EQ(c, installed.get());
    // The slot's reference, this test's and none left behind.
    EXPECT_EQ(installed->reference_count(), 2u);
    // Filled once: a second filling would change the texts under the
    // threads that already read them.
    const std::vector<std::string> texts = trace.texts(Diagnose::TraceTopic::Debug);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "setProviderType=2"), 1) << round;
  }
}

// ---- Cached contexts ----

class DefaultContextsTest : public ProcessConfigurationTest {
 protected:
  DefaultContextsTest()
      : c_(Configuration::Handle::adopt(zqtc::new_object<DefaultConfiguration>(
            zqtc::allocator::get_default(), zqtc::allocator::get_default()))) {
    c_->setProviderType(Provider::Type::Vaultcore);
  }

  FakeContextInstallation fakes_;
  Configuration::Handle c_;
};

TEST_F(DefaultContextsTest, ExternalAndInternalAreCachedUntilReconfigure) {
  TraceCapture trace(Diagnose::TraceTopic::Debug);
  const Configuration::ContextHandle e1 = c_->getExternalSSLContext();
  const Configuration::ContextHandle e2 = c_->getExternalSSLContext();
  ASSERT_TRUE(e1);
  EXPECT_EQ(e1.get(), e2.get());
  EXPECT_EQ(FakeContextInstallation::of(e1).type(), SSL::ContextType::EXTERNAL);
  EXPECT_EQ(e1->reference_count(), 3u);  // the cache's and two handles
  const Configuration::ContextHandle i1 = c_->getInternalSSLContext();
  EXPECT_EQ(c_->getInternalSSLContext().get(), i1.get());
  EXPECT_EQ(FakeContextInstallation::of(i1).type(), SSL::ContextType::INTERNAL);
  EXPECT_EQ(fakes_.counters().made, 2);

  const std::vector<std::string> info = {"try to create cached external SSL context",
                                         "using cached external SSL context"};
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Info), info);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug, "creating external SSL context"));

  c_->reconfigure();
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Info, "Resetting SSL contexts"));
  EXPECT_EQ(e1->reference_count(), 2u);  // still valid for its users
  const Configuration::ContextHandle e3 = c_->getExternalSSLContext();
  EXPECT_NE(e3.get(), e1.get());
  EXPECT_NE(c_->getInternalSSLContext().get(), i1.get());
  EXPECT_EQ(fakes_.counters().made, 4);
}

TEST_F(DefaultContextsTest, UncachedKinds) {
  const Configuration::ContextHandle h1 = c_->getHttpsSSLContext();
  const Configuration::ContextHandle h2 = c_->getHttpsSSLContext();
  EXPECT_NE(h1.get(), h2.get());
  EXPECT_EQ(FakeContextInstallation::of(h1).type(), SSL::ContextType::HTTPS);
  const Configuration::ContextHandle p = c_->getSystemPKISSLContext();
  EXPECT_EQ(FakeContextInstallation::of(p).type(), SSL::ContextType::SYSTEMPKI);
  EXPECT_EQ(p->reference_count(), 1u);

  TraceCapture trace(Diagnose::TraceTopic::Error);
  EXPECT_FALSE(c_->getDatabaseReplicationSSLContext());
  const std::vector<std::string> error = {
      "Reach unreachable code: DefaultConfiguration::getDatabaseReplicationSSLContext()"};
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Error), error);
}

TEST_F(DefaultContextsTest, FailedCreationIsNotCached) {
  fakes_.counters().failInitialize = true;
  EXPECT_THROW(c_->getExternalSSLContext(), zqtc::runtime_error);
  EXPECT_THROW(c_->getInternalSSLContext(), zqtc::runtime_error);
  fakes_.counters().failInitialize = false;
  EXPECT_TRUE(c_->getExternalSSLContext());
  EXPECT_EQ(fakes_.counters().made, 3);
  // The locks were given back on the way out: a reset can take them.
  c_->resetSSLContexts();
}

TEST_F(DefaultContextsTest, ConcurrentFirstRequestsCreateOneContext) {
  fakes_.counters().makeMillis = 20;
  constexpr int kThreads = 8;
  std::vector<SSL::Context*> seen(kThreads, nullptr);
  Crypto::testing::startTogether(kThreads,
                                 [&](int t) { seen[t] = c_->getExternalSSLContext().get(); });
  EXPECT_EQ(fakes_.counters().made, 1);
  for (SSL::Context* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST_F(DefaultContextsTest, ResetDropsKeptPairsAndTheProviderStore) {
  Provider::testing::FakeProviderInstallation providers;
  // The configured provider is the one of the process configuration.
  Configuration::getConfiguration();
  const Configuration::ContextHandle kept =
      c_->createSSLContext(SSL::ContextType::EXTERNAL, zqtc::allocator::get_default());
  const Configuration::Handle keptConfiguration = c_->clone(zqtc::allocator::get_default());
  c_->keepSSLContext(kept, keptConfiguration);
  EXPECT_EQ(kept->reference_count(), 2u);
  EXPECT_EQ(keptConfiguration->reference_count(), 2u);

  c_->resetSSLContexts();
  EXPECT_EQ(kept->reference_count(), 1u);
  EXPECT_EQ(keptConfiguration->reference_count(), 1u);
  auto* provider = dynamic_cast<Provider::testing::FakeProvider*>(
      Provider::Provider::getInstance(Provider::Type::Vaultcore));
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->storeReleases, 1);
}

TEST_F(DefaultContextsTest, DestructionReleasesCachesAndKeptPairs) {
  const Configuration::ContextHandle external = c_->getExternalSSLContext();
  const Configuration::ContextHandle internal = c_->getInternalSSLContext();
  c_->keepSSLContext(external, c_->clone(zqtc::allocator::get_default()));
  EXPECT_EQ(external->reference_count(), 3u);
  c_.reset();
  EXPECT_EQ(external->reference_count(), 1u);
  EXPECT_EQ(internal->reference_count(), 1u);
}

}  // namespace
}  // namespace Crypto
