// The configuration of a TLS connection: what it takes from the process
// configuration, the store defaults by KRYFORDIR and the outside library's
// availability, and its uncached, serialised context requests.
#include "crypto/shared/configuration/client_configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/configuration/default_configuration.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/provider/provider_makers.h"
#include "crypto/shared/provider/testing/fake_provider.h"
#include "crypto/shared/ssl/testing/fake_context.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using Basis::testing::ScopedEnvironment;
using Provider::testing::FakeProviderInstallation;
using SSL::testing::FakeContextInstallation;

// Installs a process configuration of its own for each test and puts the
// real one back afterwards.
class ClientConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_->setProviderType(Provider::Type::Vaultcore);
    process_->setExternalKeyStoreName("process.key");
    process_->setExternalTrustStoreName("process.trust");
    process_->setExternalCreateSelfSignedCertificate(true);
    Configuration::setCurrentConfiguration(process_);
  }

  static Configuration::Handle create() {
    return ClientConfiguration::create(zqtc::allocator::get_default());
  }

  Crypto::testing::ScopedProcessConfiguration slot_;
  Configuration::Handle process_ =
      Configuration::Handle::adopt(zqtc::new_object<DefaultConfiguration>(
          zqtc::allocator::get_default(), zqtc::allocator::get_default()));
};

TEST_F(ClientConfigurationTest, StoreDefaultsByWhatIsInstalled) {
  struct Case {
    const char* kryfordir;  // null: unset
    bool providers;         // the outside library's provider exists
    bool available;         // and reports itself usable
    Provider::Type type;
    const char* externalStore;
    const char* externalTrust;
    const char* internalStore;
  };
  const Case cases[] = {
      {nullptr, true, true, Provider::Type::MSCrypto, "MY", "", "MY"},
      {"/k", false, false, Provider::Type::MSCrypto, "MY", "", "MY"},
      {"/k", true, false, Provider::Type::MSCrypto, "MY", "", "MY"},
      {"/k", true, true, Provider::Type::Vaultcore, "/k/tessancli.pse", "/k/tessancli.pse",
       "/k/tessansrv_internal.pse"},
      {"", true, true, Provider::Type::Vaultcore, "/tessancli.pse", "/tessancli.pse",
       "/tessansrv_internal.pse"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.kryfordir != nullptr ? k.kryfordir : "(unset)") +
                 (k.providers ? " providers" : "") + (k.available ? " available" : ""));
    ScopedEnvironment kryfordir("KRYFORDIR", k.kryfordir);
    // The library carries the outside library's provider; a case without
    // it takes its maker away.
    FakeProviderInstallation providers;
    if (k.providers) {
      providers.settings().vaultcoreAvailable = k.available;
    } else {
      setProviderMaker(Provider::Type::Vaultcore, nullptr);
    }
    const Configuration::Handle c = create();
    EXPECT_NE(dynamic_cast<ClientConfiguration*>(c.get()), nullptr);
    EXPECT_EQ(c->getProviderType(), k.type);
    EXPECT_STREQ(c->getExternalKeyStoreName(), k.externalStore);
    EXPECT_STREQ(c->getExternalTrustStoreName(), k.externalTrust);
    EXPECT_STREQ(c->getInternalKeyStoreName(), k.internalStore);
    EXPECT_STREQ(c->getInternalTrustStoreName(),
                 k.type == Provider::Type::MSCrypto ? "" : k.internalStore);
    // Taken from the process configuration whatever the stores became.
    EXPECT_TRUE(c->getExternalCreateSelfSignedCertificate());
    EXPECT_TRUE(c->getExternalCertificateVerificationRequired());
    EXPECT_EQ(&c->get_allocator(), &zqtc::allocator::get_default());
  }
}

TEST_F(ClientConfigurationTest, CreatesTheProcessConfigurationWhenNeeded) {
  Configuration::setCurrentConfiguration(Configuration::Handle());
  ScopedEnvironment kryfordir("KRYFORDIR", nullptr);
  const Configuration::Handle c = create();
  EXPECT_EQ(c->getProviderType(), Provider::Type::MSCrypto);
  const Configuration::Handle made = Configuration::getCurrentConfiguration();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getProviderType(), Provider::Type::Vaultcore);
  EXPECT_FALSE(c->getExternalCreateSelfSignedCertificate());
}

TEST_F(ClientConfigurationTest, EveryContextRequestBuildsANewContext) {
  FakeContextInstallation fakes;
  const Configuration::Handle c = create();
  const Configuration::ContextHandle e1 = c->getExternalSSLContext();
  const Configuration::ContextHandle e2 = c->getExternalSSLContext();
  EXPECT_NE(e1.get(), e2.get());
  EXPECT_EQ(e1->reference_count(), 1u);
  EXPECT_EQ(FakeContextInstallation::of(e1).type(), SSL::ContextType::EXTERNAL);
  EXPECT_EQ(FakeContextInstallation::of(e1).provider(), Provider::Type::MSCrypto);
  EXPECT_EQ(FakeContextInstallation::of(e1).configuration(), c.get());
  EXPECT_EQ(FakeContextInstallation::of(c->getDatabaseReplicationSSLContext()).type(),
            SSL::ContextType::DATABASE_REPLICATION);
  EXPECT_EQ(FakeContextInstallation::of(c->getHttpsSSLContext()).type(), SSL::ContextType::HTTPS);
  EXPECT_EQ(fakes.counters().made, 4);

  for (auto get : {&Configuration::getInternalSSLContext, &Configuration::getSystemPKISSLContext}) {
    try {
      ((*c).*get)();
      ADD_FAILURE() << "a client configuration has no such context";
    } catch (const zqtc::runtime_error& e) {
      EXPECT_EQ(zqtc::testing::rendered(e), "Not Possible!");
    }
  }
  c->reconfigure();
  c->resetSSLContexts();
  EXPECT_EQ(fakes.counters().made, 4);
}

TEST_F(ClientConfigurationTest, ContextRequestsRunOneAfterTheOther) {
  FakeContextInstallation fakes;
  fakes.counters().makeMillis = 5;
  const Configuration::Handle c = create();
  Crypto::testing::startTogether(4, [&](int) {
    for (int i = 0; i < 5; ++i) c->getExternalSSLContext();
  });
  EXPECT_EQ(fakes.counters().made, 20);
  EXPECT_FALSE(fakes.counters().overlapped);
}

TEST_F(ClientConfigurationTest, CloneKeepsTheConnectionSettings) {
  const Configuration::Handle c = create();
  c->setHostname("db.example");
  c->setSNIName("front.example");
  c->setExternalSSLConfiguration("vaultcore", "conn.key", "conn.trust");
  const Configuration::Handle copy = c->clone(zqtc::allocator::get_default());
  EXPECT_NE(dynamic_cast<ClientConfiguration*>(copy.get()), nullptr);
  EXPECT_EQ(copy->getProviderType(), Provider::Type::Vaultcore);
  EXPECT_STREQ(copy->getHostname().c_str(), "db.example");
  EXPECT_STREQ(copy->getSNIName().c_str(), "front.example");
  EXPECT_STREQ(copy->getExternalKeyStoreName(), "conn.key");
  EXPECT_STREQ(copy->getExternalTrustStoreName(), "conn.trust");
}

}  // namespace
}  // namespace Crypto
