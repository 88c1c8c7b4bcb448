// The crypto configuration's record: defaults, setters with their trace
// entries and null rules, the masking of PEM key stores in the trace, the
// one-call external settings, the two default sets (KRYFORDIR set, empty
// and unset), the copy, and context creation.
#include "crypto/shared/configuration/configuration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/common/testing/wipe_checking_allocator.h"
#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/configuration/default_configuration.h"
#include "crypto/shared/ssl/testing/fake_context.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto {
namespace {

using Basis::testing::ScopedEnvironment;
using Crypto::testing::TraceCapture;
using SSL::testing::FakeContextInstallation;

Configuration::Handle newConfiguration(zqtc::allocator& a = zqtc::allocator::get_default()) {
  return Configuration::Handle::adopt(zqtc::new_object<DefaultConfiguration>(a, a));
}

// Every setting as text, in declaration order.
std::vector<std::string> settingsOf(const Configuration& c) {
  std::int32_t minimum = -1, maximum = -1;
  c.getSSLVersionRange(minimum, maximum);
  return {std::to_string(static_cast<int>(c.getProviderType())),
          c.getExternalKeyStoreName(),
          c.getExternalTrustStoreName(),
          c.getHostname().c_str(),
          c.getTargetPrincipalName().c_str(),
          c.getSNIName().c_str(),
          std::to_string(c.getExternalCertificateVerificationRequired()),
          std::to_string(c.getExternalClientCertificateRequired()),
          std::to_string(c.getExternalCreateSelfSignedCertificate()),
          c.getInternalKeyStoreName(),
          c.getInternalTrustStoreName(),
          std::to_string(c.getInternalCertificateVerificationRequired()),
          c.getSystemPKIKeyStoreName(),
          c.getPathToKVLTKeyFiles().c_str(),
          c.getExternalCipherSuites(),
          c.getInternalCipherSuites(),
          std::to_string(minimum),
          std::to_string(maximum),
          std::to_string(c.getSSLSessionCacheMode()),
          std::to_string(c.getSSLSessionCacheMaxItems()),
          std::to_string(c.getAdditionalProtocolFlag()),
          std::to_string(c.getVcxFipsEnabled())};
}

TEST(Configuration, Defaults) {
  const Configuration::Handle c = newConfiguration();
  const std::vector<std::string> expected = {"3", "", "", "", "", "",  "0", "1", "0", "",  "",
                                             "1", "", "", "", "", "1", "4", "0", "0", "0", "0"};
  EXPECT_EQ(settingsOf(*c), expected);
}

struct TextSetter {
  const char* traceKey;
  void (Configuration::*set)(const char*);
  std::function<std::string(const Configuration&)> get;
  bool nullEmpties;  // else a null text keeps the value
};

TEST(Configuration, TextSettersTraceAndNullRules) {
  const std::vector<TextSetter> setters = {
      {"setExternalKeyStoreName=", &Configuration::setExternalKeyStoreName,
       [](const Configuration& c) { return std::string(c.getExternalKeyStoreName()); }, true},
      {"setExternalTrustStoreName=", &Configuration::setExternalTrustStoreName,
       [](const Configuration& c) { return std::string(c.getExternalTrustStoreName()); }, true},
      {"setInternalKeyStoreName=", &Configuration::setInternalKeyStoreName,
       [](const Configuration& c) { return std::string(c.getInternalKeyStoreName()); }, true},
      {"setInternalTrustStoreName=", &Configuration::setInternalTrustStoreName,
       [](const Configuration& c) { return std::string(c.getInternalTrustStoreName()); }, true},
      {"setTargetPrincipalName=", &Configuration::setTargetPrincipalName,
       [](const Configuration& c) { return std::string(c.getTargetPrincipalName().c_str()); },
       false},
      {"setHostname=", &Configuration::setHostname,
       [](const Configuration& c) { return std::string(c.getHostname().c_str()); }, false},
      {"setSNIName=", &Configuration::setSNIName,
       [](const Configuration& c) { return std::string(c.getSNIName().c_str()); }, false},
  };
  for (const TextSetter& s : setters) {
    SCOPED_TRACE(s.traceKey);
    const Configuration::Handle c = newConfiguration();
    TraceCapture trace(Diagnose::TraceTopic::Debug);
    ((*c).*s.set)("store-or-host.example");
    EXPECT_EQ(s.get(*c), "store-or-host.example");
    ((*c).*s.set)(nullptr);
    EXPECT_EQ(s.get(*c), s.nullEmpties ? "" : "store-or-host.example");
    const std::vector<std::string> expected = {std::string(s.traceKey) + "store-or-host.example",
                                               s.traceKey};
    EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Debug), expected);
  }
}

TEST(Configuration, ValueSettersTrace) {
  const Configuration::Handle c = newConfiguration();
  TraceCapture trace(Diagnose::TraceTopic::Debug);
  c->setProviderType(Provider::Type::MSCrypto);
  c->setExternalCertificateVerificationRequired(true);
  c->setExternalCreateSelfSignedCertificate(true);
  c->setVcxFipsEnabled(true);
  c->setPathToKVLTKeyFiles(zqtc::string("/srv/wyd/security/kvlt"));
  EXPECT_EQ(c->getProviderType(), Provider::Type::MSCrypto);
  EXPECT_TRUE(c->getExternalCertificateVerificationRequired());
  EXPECT_TRUE(c->getExternalCreateSelfSignedCertificate());
  EXPECT_TRUE(c->getVcxFipsEnabled());
  EXPECT_STREQ(c->getPathToKVLTKeyFiles().c_str(), "/srv/wyd/security/kvlt");
  const std::vector<std::string> expected = {
      "setProviderType=0", "setExternalCertificateVerificationRequired=1",
      "setExternalCreateSelfSignedCertificate=1", "setVcxFipsEnabled=1",
      "setPathToKVLTKeyFiles=/srv/wyd/security/kvlt"};
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Debug), expected);
}

TEST(Configuration, SettersWriteNothingBelowDebugLevel) {
  const Configuration::Handle c = newConfiguration();
  TraceCapture trace(Diagnose::TraceTopic::Interface);
  c->setHostname("db.example");
  c->setProviderType(Provider::Type::Vaultcore);
  EXPECT_TRUE(trace.texts().empty());
}

constexpr const char* kPemKeyStore =
    "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2VydA==\n-----END CERTIFICATE-----\n"
    "-----BEGIN PRIVATE KEY-----\nU2VjcmV0S2V5Qm9keQ==\n-----END PRIVATE KEY-----\n";

TEST(Configuration, PemKeyStoresAreMaskedInTheTrace) {
  const Configuration::Handle c = newConfiguration();
  TraceCapture trace;
  c->setExternalKeyStoreName(kPemKeyStore);
  c->setInternalKeyStoreName(kPemKeyStore);
  c->setExternalSSLConfiguration("vaultcore", kPemKeyStore, "trust.pem");
  // A private key alone counts as well as a certificate, its marker in any case.
  c->setExternalSSLConfiguration(nullptr, "-----begin private key-----\nU2VjcmV0\n", nullptr);
  c->setExternalSSLConfiguration("mscrypto", "client.pse", nullptr);
  EXPECT_STREQ(c->getInternalKeyStoreName(), kPemKeyStore);  // stored in full

  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug, "setExternalKeyStoreName=***"));
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Debug, "setInternalKeyStoreName=***"));
  const std::vector<std::string> info = {
      "Setting external SSL configuration: type=vaultcore, keyStore=***, trustStore=trust.pem",
      "Setting external SSL configuration: type=, keyStore=***, trustStore=",
      "Setting external SSL configuration: type=mscrypto, keyStore=client.pse, trustStore="};
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Info), info);
  for (const std::string& text : trace.texts()) {
    EXPECT_EQ(text.find("BEGIN"), std::string::npos) << text;
    EXPECT_EQ(text.find("begin"), std::string::npos) << text;
    EXPECT_EQ(text.find("U2VjcmV0"), std::string::npos) << text;
  }
}

// A key store given as PEM text holds a private key: every block that held
// it, in the configuration and in its clone on the same allocator, is
// zero when it goes back (on replacement and at the end), and the clone's
// text is a copy of its own.
TEST(Configuration, PemKeyStoresAreWipedWhenTheirMemoryGoes) {
  Crypto::testing::WipeCheckingAllocator a;
  const std::size_t length = std::strlen(kPemKeyStore);
  {
    const Configuration::Handle c = newConfiguration(a);
    c->setExternalKeyStoreName(kPemKeyStore);
    c->setInternalKeyStoreName(kPemKeyStore);
    {
      const Configuration::Handle copy = c->clone(a);
      EXPECT_STREQ(copy->getExternalKeyStoreName(), kPemKeyStore);
      EXPECT_NE(copy->getExternalKeyStoreName(), c->getExternalKeyStoreName());
    }
    c->setExternalKeyStoreName("client.pse");
    c->setInternalKeyStoreName(nullptr);
    c->setExternalSSLConfiguration(nullptr, kPemKeyStore, nullptr);
  }
  EXPECT_EQ(a.live_blocks(), 0);
  // The blocks of the text's size (with room for a terminator and a
  // string's header); the configurations' own blocks are far larger.
  std::size_t large = 0;
  for (const auto& [size, zero] : a.freed) {
    if (size <= length || size > length + 64) continue;
    ++large;
    EXPECT_TRUE(zero) << "a block of " << size << " bytes went back unwiped";
  }
  EXPECT_GE(large, 5u);  // two in each configuration, the one set last
}

TEST(Configuration, HoldsPemText) {
  const struct {
    const char* text;
    bool pem;
  } cases[] = {
      {nullptr, false},
      {"", false},
      {"/home/u/.wyd/client.pse", false},
      {"----BEGIN CERTIFICATE-----", false},
      {"-----BEGI", false},
      {"-----BEGIN CERTIFICATE-----", true},
      {"junk\n-----BEGIN RSA PRIVATE KEY-----\n", true},
      // The marker in any case.
      {"-----begin private key-----\nU2VjcmV0\n", true},
      {"junk -----BeGiN CERTIFICATE-----", true},
      {"-----BEGIN", true},
      // Folding is ASCII only: a dotless or dotted i is not an I.
      {"-----BEG\xC4\xB0N", false},
      {"-----beg\xC4\xB1n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(holdsPEMText(c.text), c.pem) << (c.text == nullptr ? "(null)" : c.text);
  }
}

TEST(Configuration, ExternalSslConfiguration) {
  struct Case {
    const char* provider;
    const char* keyStore;
    const char* trustStore;
    Provider::Type type;
    const char* expectKey;
    const char* expectTrust;
  };
  const Case cases[] = {
      {"mscrypto", nullptr, nullptr, Provider::Type::MSCrypto, "old.key", "old.trust"},
      {"vaultcore", "new.key", "new.trust", Provider::Type::Vaultcore, "new.key", "new.trust"},
      {"Vaultcore", "new.key", nullptr, Provider::Type::NotSet, "new.key", "old.trust"},
      {"MSCRYPTO", nullptr, "", Provider::Type::NotSet, "old.key", ""},
      {"", nullptr, nullptr, Provider::Type::NotSet, "old.key", "old.trust"},
      {nullptr, "", "new.trust", Provider::Type::NotSet, "", "new.trust"},
      {"vaultcore ", nullptr, nullptr, Provider::Type::NotSet, "old.key", "old.trust"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.provider != nullptr ? k.provider : "(null)");
    const Configuration::Handle c = newConfiguration();
    c->setExternalKeyStoreName("old.key");
    c->setExternalTrustStoreName("old.trust");
    c->setExternalSSLConfiguration(k.provider, k.keyStore, k.trustStore);
    EXPECT_EQ(c->getProviderType(), k.type);
    EXPECT_STREQ(c->getExternalKeyStoreName(), k.expectKey);
    EXPECT_STREQ(c->getExternalTrustStoreName(), k.expectTrust);
  }
}

TEST(Configuration, DefaultSets) {
  struct Case {
    const char* kryfordir;  // null: unset
    const char* client;
    const char* internal;
  };
  const Case cases[] = {
      {nullptr, "tessancli.pse", "tessansrv_internal.pse"},
      {"/opt/keyfiles", "/opt/keyfiles/tessancli.pse", "/opt/keyfiles/tessansrv_internal.pse"},
      {"", "/tessancli.pse", "/tessansrv_internal.pse"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kryfordir != nullptr ? k.kryfordir : "(unset)");
    ScopedEnvironment kryfordir("KRYFORDIR", k.kryfordir);
    const Configuration::Handle c = newConfiguration();
    c->setMSCryptoDefaults();
    c->setVaultcoreDefaults();
    EXPECT_EQ(c->getProviderType(), Provider::Type::Vaultcore);
    EXPECT_STREQ(c->getExternalKeyStoreName(), k.client);
    EXPECT_STREQ(c->getExternalTrustStoreName(), k.client);
    EXPECT_STREQ(c->getInternalKeyStoreName(), k.internal);
    EXPECT_STREQ(c->getInternalTrustStoreName(), k.internal);

    c->setMSCryptoDefaults();
    EXPECT_EQ(c->getProviderType(), Provider::Type::MSCrypto);
    EXPECT_STREQ(c->getExternalKeyStoreName(), "MY");
    EXPECT_STREQ(c->getExternalTrustStoreName(), "");
    EXPECT_STREQ(c->getInternalKeyStoreName(), "MY");
    EXPECT_STREQ(c->getInternalTrustStoreName(), "");
  }
}

TEST(Configuration, CloneCopiesEverySettingOntoItsAllocator) {
  zqtc::testing::counting_allocator other;
  const Configuration::Handle c = newConfiguration();
  c->setProviderType(Provider::Type::MSCrypto);
  c->setExternalKeyStoreName("a.key");
  c->setExternalTrustStoreName("a.trust");
  c->setHostname("db.example");
  c->setTargetPrincipalName("*");
  c->setSNIName("sni.example");
  c->setExternalCertificateVerificationRequired(true);
  c->setExternalCreateSelfSignedCertificate(true);
  c->setInternalKeyStoreName("a string longer than the forty inline characters of a string");
  c->setInternalTrustStoreName("i.trust");
  c->setPathToKVLTKeyFiles(zqtc::string("wyd/security/kvlt"));
  c->setVcxFipsEnabled(true);
  {
    const Configuration::Handle copy = c->clone(other);
    EXPECT_EQ(settingsOf(*copy), settingsOf(*c));
    EXPECT_EQ(&copy->get_allocator(), &other);
    EXPECT_EQ(&copy->getHostname().get_allocator(), &other);
    EXPECT_EQ(copy->reference_count(), 1u);
    EXPECT_NE(dynamic_cast<DefaultConfiguration*>(copy.get()), nullptr);
    EXPECT_GT(other.live_blocks(), 0);
  }
  EXPECT_EQ(other.live_blocks(), 0);
}

TEST(Configuration, ContextTypeNames) {
  const std::pair<std::int32_t, const char*> names[] = {
      {0, "EXTERNAL"}, {1, "INTERNAL"}, {2, "SYSTEMPKI"}, {3, "DATABASE_REPLICATION"},
      {4, "HTTPS"},    {5, "INVALID"},  {7, "INVALID"},   {-1, "INVALID"}};
  for (const auto& [value, name] : names) {
    EXPECT_STREQ(SSL::contextTypeToString(static_cast<SSL::ContextType>(value)), name) << value;
  }
}

TEST(Configuration, CreateContextByProviderType) {
  const Configuration::Handle c = newConfiguration();
  zqtc::allocator& a = zqtc::allocator::get_default();
  {
    // No TLS context of either provider in this library yet.
    try {
      c->createContext(Provider::Type::Vaultcore, SSL::ContextType::EXTERNAL, a);
      ADD_FAILURE() << "no maker, no context";
    } catch (const zqtc::runtime_error& e) {
      EXPECT_EQ(zqtc::testing::rendered(e), "not implemented");
    }
  }
  FakeContextInstallation fakes;
  for (std::int32_t type : {1, 3, 4, -1}) {
    EXPECT_FALSE(c->createContext(static_cast<Provider::Type>(type), SSL::ContextType::EXTERNAL, a))
        << type;
  }
  EXPECT_FALSE(c->createSSLContext(SSL::ContextType::EXTERNAL, a));  // type still NotSet
  EXPECT_EQ(fakes.counters().made, 0);

  const Configuration::ContextHandle made =
      c->createContext(Provider::Type::MSCrypto, SSL::ContextType::HTTPS, a);
  ASSERT_TRUE(made);
  EXPECT_EQ(FakeContextInstallation::of(made).provider(), Provider::Type::MSCrypto);
  EXPECT_EQ(FakeContextInstallation::of(made).type(), SSL::ContextType::HTTPS);
  EXPECT_EQ(FakeContextInstallation::of(made).configuration(), c.get());
  EXPECT_EQ(made->reference_count(), 1u);
  EXPECT_EQ(fakes.counters().initialized, 1);

  c->setProviderType(Provider::Type::Vaultcore);
  const Configuration::ContextHandle own = c->createSSLContext(SSL::ContextType::INTERNAL, a);
  EXPECT_EQ(FakeContextInstallation::of(own).provider(), Provider::Type::Vaultcore);
}

TEST(Configuration, FailedInitialisationReleasesTheContext) {
  FakeContextInstallation fakes;
  fakes.counters().failInitialize = true;
  const Configuration::Handle c = newConfiguration();
  c->setProviderType(Provider::Type::Vaultcore);
  try {
    c->createSSLContext(SSL::ContextType::EXTERNAL, zqtc::allocator::get_default());
    ADD_FAILURE() << "initialisation failure swallowed";
  } catch (const zqtc::runtime_error& e) {
    EXPECT_EQ(zqtc::testing::rendered(e), "Cannot create SSL context: no key store");
  }
  EXPECT_EQ(fakes.counters().made, 1);
  EXPECT_EQ(fakes.counters().destroyed, 1);
}

TEST(Configuration, CreateContextTracesItsScope) {
  FakeContextInstallation fakes;
  const Configuration::Handle c = newConfiguration();
  TraceCapture trace(Diagnose::TraceTopic::Interface);
  c->createContext(Provider::Type::Vaultcore, SSL::ContextType::EXTERNAL,
                   zqtc::allocator::get_default());
  const std::vector<std::string> texts = trace.texts(Diagnose::TraceTopic::Interface);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "Enter class zqtc::smartptr_handle<class Crypto::SSL::Context> __cdecl "
            "Crypto::Configuration::createContext(enum Crypto::Provider::Type,enum "
            "Crypto::SSL::ContextType,class zqtc::allocator &)");
  EXPECT_EQ(texts[1].rfind("Arg this = ", 0), 0u) << texts[1];
  EXPECT_NE(texts[1], "Arg this = ");
}

using ConfigurationDeathTest = Basis::testing::ThreadsafeDeathTest;

TEST_F(ConfigurationDeathTest, CloneForVirtualHostIsNotImplementedOnClients) {
  EXPECT_DEATH(
      {
        const Configuration::Handle c = ClientConfiguration::create(zqtc::allocator::get_default());
        c->cloneForVirtualHost(zqtc::allocator::get_default());
      },
      "Not yet implemented");
}

TEST(Configuration, DefaultConfigurationCloneForVirtualHostIsACopy) {
  const Configuration::Handle c = newConfiguration();
  c->setHostname("db.example");
  const Configuration::Handle copy = c->cloneForVirtualHost(zqtc::allocator::get_default());
  EXPECT_NE(copy.get(), c.get());
  EXPECT_EQ(settingsOf(*copy), settingsOf(*c));
}

}  // namespace
}  // namespace Crypto
