// The security package provider on a scripted package interface: which
// package lists give the Kerberos 5 mechanism, names of a service
// principal, the default principal, and the context steps (what is passed
// to the package, the request flags, established or not, and the failures
// reported with the package's status).
#include "authentication/shared/gss/provider_sspi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authentication/shared/gss/context_sspi.h"
#include "authentication/shared/gss/manager.h"
#include "authentication/shared/security_interface/testing/scripted_security_interface.h"
#include "crypto/shared/common/testing/trace_capture.h"

namespace Authentication::GSS {
namespace {

namespace status = Security::status;
using Security::testing::freshScript;
using Security::testing::Script;
using Security::testing::ScriptedStep;

class ProviderSSPITest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshScript();
    Manager::getInstance().reinitialize();
    ASSERT_NE(sspiFunctions(), nullptr);
  }
  void TearDown() override {
    Security::testing::script() = Script{};
    Manager::getInstance().reinitialize();
  }
  zqtc::allocator& a = zqtc::allocator::get_default();
  Oid kerberos{a, kKerberos5Text};
  Oid principalType{a, kKerberosPrincipalNameText};
  Crypto::testing::TraceCapture trace_{TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull};
};

TEST_F(ProviderSSPITest, OnlyAPackageNamedExactlyKerberosGivesKerberos5) {
  struct Case {
    const char* name;
    bool available;
    std::vector<std::string> packages;
    const char* mechanism;
    const char* trace;  // "" : the provider has Kerberos 5
  };
  const Case cases[] = {
      {"Kerberos listed", true, {"Negotiate", "Kerberos"}, kKerberos5Text, ""},
      {"another letter case",
       true,
       {"kerberos", "KERBEROS"},
       kKerberos5Text,
       "Error creating provider: No mechanism"},
      {"another mechanism",
       true,
       {"Kerberos"},
       "1.3.6.1.5.5.2",
       "Error creating provider: wrong mechanism SPNEGO"},
      {"no library", false, {"Kerberos"}, kKerberos5Text, "Error loading library"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script& s = freshScript();
    s.available = c.available;
    s.packages = c.packages;
    Error error(a);
    ProviderHandle provider = Provider::create(Oid(a, c.mechanism), error);
    ASSERT_TRUE(provider);
    const bool served = isInList(kerberos, provider->getSupportedMechs());
    EXPECT_EQ(served, *c.trace == '\0');
    if (*c.trace != '\0') {
      EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Warning, c.trace));
      EXPECT_EQ(error.getMajorStatus(), kGssFailure);  // a provider without mechanisms
    }
  }
}

TEST_F(ProviderSSPITest, ANameOfAServicePrincipalNeedsItsCharactersAndThePrincipalNameType) {
  Provider& provider = *Manager::getInstance().getProvider();
  Error error(a);
  const zqtc::string spn("calder/host@R", a);
  NameHandle name =
      provider.createNameFromServicePrincipalName(spn, principalType, kerberos, error);
  ASSERT_TRUE(name);
  EXPECT_STREQ(name->characters().c_str(), "calder/host@R");
  EXPECT_FALSE(error.isError());
  Oid type(a);
  name->getNameType(type);
  EXPECT_TRUE(type.empty());  // not stored

  const Oid hostBased(a, "1.2.840.113554.1.2.1.4");
  name = provider.createNameFromServicePrincipalName(spn, hostBased, kerberos, error);
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->isEmpty());
  EXPECT_EQ(error.getMinorStatus(), status::target_unknown);
  // The context of such a name fails at its first step, before the package.
  ContextHandle context = provider.createInitiatorContext(name, kerberos, 0, error);
  ASSERT_TRUE(context);
  Crypto::DynamicBuffer token;
  EXPECT_FALSE(context->initSecContext(nullptr, 0, token, error));
  EXPECT_EQ(error.getMinorStatus(), status::target_unknown);
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Warning,
                              "Error initiating security context: name empty"));
  EXPECT_TRUE(Security::testing::script().flags.empty());

  name =
      provider.createNameFromServicePrincipalName(zqtc::string(a), principalType, kerberos, error);
  EXPECT_EQ(error.getMinorStatus(), status::target_unknown);
  name = provider.createNameFromServicePrincipalName(spn, principalType, principalType, error);
  EXPECT_EQ(error.getMinorStatus(), status::package_not_found);
}

TEST_F(ProviderSSPITest, TheDefaultPrincipalIsTheNameOfTheDefaultCredential) {
  const OidListHandle mechanisms = Manager::getInstance().getMechs(a);
  ASSERT_TRUE(mechanisms);
  Error error(a);
  zqtc::string name(a);
  Oid type(a);
  Manager::getInstance().getNameAndTypeFromCanonicalHostname(mechanisms.get(), kUsageInitiate,
                                                             error, name, type);
  EXPECT_STREQ(name.c_str(), "ab@R");
  EXPECT_TRUE(type == principalType);
  EXPECT_EQ(Security::testing::script().lastPrincipalAsked, "");
  EXPECT_EQ(Security::testing::script().freedCredentials, 1);

  Security::testing::script().acquireStatus = status::no_credentials;
  Manager::getInstance().getNameAndTypeFromCanonicalHostname(mechanisms.get(), kUsageInitiate,
                                                             error, name, type);
  EXPECT_STREQ(name.c_str(), "");
  EXPECT_TRUE(type.empty());
  EXPECT_EQ(error.getMinorStatus(), status::no_credentials);
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error,
                              "getNameAndTypeFromCanonicalHostname: Empty credential"));
}

TEST_F(ProviderSSPITest, ContextStepsPassWhatThePackageNeedsAndReadItsAnswers) {
  Script& s = Security::testing::script();
  const std::vector<std::uint8_t> first = {1, 2, 3};
  s.steps = {ScriptedStep{status::continue_needed, first}, ScriptedStep{status::ok, {}}};
  Error error(a);
  const zqtc::string spn("calder/host@R", a);
  Provider& provider = *Manager::getInstance().getProvider();
  ContextHandle context = provider.createInitiatorContext(
      provider.createNameFromServicePrincipalName(spn, principalType, kerberos, error), kerberos, 0,
      error);
  ASSERT_TRUE(context);
  EXPECT_FALSE(context->isEstablished(error));  // no step yet
  EXPECT_EQ(error.getMinorStatus(), status::invalid_handle);
  context->setFlags(ContextFlag::Delegation | ContextFlag::MutualAuthentication |
                    ContextFlag::ReplayDetection | ContextFlag::Confidentiality |
                    ContextFlag::Integrity);

  Crypto::DynamicBuffer token;
  ASSERT_TRUE(context->initSecContext(nullptr, 0, token, error));
  EXPECT_EQ(std::vector<std::uint8_t>(token.data(), token.data() + token.size()), first);
  EXPECT_FALSE(context->isEstablished(error));
  const std::uint8_t empty = 0;
  ASSERT_TRUE(context->initSecContext(&empty, 0, token, error));  // an empty input
  EXPECT_EQ(token.size(), 0u);
  EXPECT_TRUE(context->isEstablished(error));

  EXPECT_EQ(s.flags, (std::vector<std::uint32_t>{0x10817, 0x10817}));
  EXPECT_EQ(s.withContext, (std::vector<bool>{false, true}));
  EXPECT_EQ(s.withInput, (std::vector<bool>{false, false}));
  EXPECT_EQ(s.targets, (std::vector<std::string>{"calder/host@R", "calder/host@R"}));

  s.steps = {ScriptedStep{status::logon_denied, {}}};
  EXPECT_FALSE(context->initSecContext(first.data(), first.size(), token, error));
  EXPECT_EQ(s.inputs.back(), first);
  EXPECT_EQ(error.getMinorStatus(), status::logon_denied);
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Warning,
                              "Error in InitializeSecurityContext: -2146893044"));
  context = ContextHandle();
  EXPECT_EQ(s.deletedContexts, 1);
  EXPECT_EQ(s.freedCredentials, 1);
}

TEST_F(ProviderSSPITest, AContextWithoutACredentialFailsWithoutAskingThePackage) {
  Script& s = Security::testing::script();
  s.acquireStatus = status::credentials_expired;
  Error error(a);
  Provider& provider = *Manager::getInstance().getProvider();
  ContextHandle context = provider.createInitiatorContext(
      provider.createNameFromServicePrincipalName(zqtc::string("calder/host@R", a), principalType,
                                                  kerberos, error),
      kerberos, 0, error);
  ASSERT_TRUE(context);  // made all the same
  EXPECT_EQ(error.getMinorStatus(), status::credentials_expired);
  error.setSecurityStatus(0);
  Crypto::DynamicBuffer token;
  EXPECT_FALSE(context->initSecContext(nullptr, 0, token, error));
  EXPECT_EQ(error.getMinorStatus(), status::credentials_expired);
  EXPECT_TRUE(s.flags.empty());
}

}  // namespace
}  // namespace Authentication::GSS
