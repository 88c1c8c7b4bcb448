// The Kerberos method on a scripted security package: the first token byte
// for byte, the whole exchange with its two ends (a final reply, or a
// continue reply after which the server still answers), the session
// cookie, and the failures with the state each leaves (REJECTED stays
// REJECTED, every other failure is ERROR).
#include "authentication/client/manager/method_gss.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authentication/client/manager/method_factory.h"
#include "authentication/client/manager/testing/read_token.h"
#include "authentication/shared/gss/manager.h"
#include "authentication/shared/security_interface/testing/scripted_security_interface.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "testing_support/hex_text.h"

namespace Authentication::Client {
namespace {

namespace status = Security::status;
using Security::testing::freshScript;
using Security::testing::Script;
using Security::testing::ScriptedStep;
using testing::bytesOf;
using testing::ReadToken;
using testing::TokenBytes;
using testing::tokenOfBytes;

const std::string kMechanism = "1.2.840.113554.1.2.2";
const std::string kPrincipalType = "1.2.840.113554.1.2.2.1";

TokenBytes reply(std::uint8_t type, std::vector<TokenBytes> further = {},
                 const std::string& mechanism = kMechanism) {
  std::vector<TokenBytes> nested = {bytesOf(mechanism), TokenBytes{type}};
  nested.insert(nested.end(), further.begin(), further.end());
  return tokenOfBytes({bytesOf(std::string("GSS")), tokenOfBytes(nested)});
}

TokenBytes spnReply(const std::string& logonName = "", bool withName = true) {
  std::vector<TokenBytes> further = {bytesOf(kPrincipalType), bytesOf(std::string("calder/h@R"))};
  if (withName) further.push_back(bytesOf(logonName));
  return reply(MethodGSS::ServicePrincipalNameReply, further);
}

// The nested list of a request the method produced.
std::vector<TokenBytes> nestedOf(const TokenBytes& request) {
  const ReadToken outer(request);
  EXPECT_EQ(outer.size(), 2u);
  if (outer.size() != 2) return {};
  const ReadToken inner(bytesOf(outer.views()[1]));
  std::vector<TokenBytes> out;
  for (const CodecParameterReference& p : inner.views()) out.push_back(bytesOf(p));
  return out;
}

class MethodGSSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshScript();
    GSS::Manager::getInstance().reinitialize();
    ASSERT_TRUE(MethodGSS::isKerberosProvided());
  }
  void TearDown() override {
    Security::testing::script() = Script{};
    GSS::Manager::getInstance().reinitialize();
  }
  zqtc::allocated_ptr<Method> make(const char* logonName = nullptr) {
    return createMethod(MethodType::GSS, logonName,
                        logonName == nullptr ? 0 : std::char_traits<char>::length(logonName), a);
  }
  // One evaluate of `reply` (null: the first request), its status in
  // status_; the output copied.
  bool evaluate(Method& m, const TokenBytes* reply, TokenBytes* output = nullptr) {
    return testing::evaluateReply(m, reply, status_, output);
  }
  static std::int32_t stateOf(const Method& m) {
    return static_cast<const MethodGSS&>(m).getInternalStatus();
  }
  // A method that has sent its first context token (the script's first step).
  zqtc::allocated_ptr<Method> atContinue(const char* logonName = nullptr) {
    zqtc::allocated_ptr<Method> m = make(logonName);
    EXPECT_TRUE(evaluate(*m, nullptr));
    const TokenBytes spn = spnReply(logonName == nullptr ? "DBUSER" : logonName);
    EXPECT_TRUE(evaluate(*m, &spn));
    EXPECT_EQ(stateOf(*m), MethodGSS::CONTINUE);
    return m;
  }

  zqtc::allocator& a = zqtc::allocator::get_default();
  EvalStatus status_ = EvalStatus::Initial;
  Crypto::testing::TraceCapture trace_{TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull};
};

TEST_F(MethodGSSTest, TheFirstTokenNamesTheDefaultPrincipal) {
  zqtc::allocated_ptr<Method> m = make();
  ASSERT_TRUE(m);
  EXPECT_STREQ(m->getName(), "GSS");
  TokenBytes first;
  ASSERT_TRUE(evaluate(*m, nullptr, &first));
  EXPECT_EQ(status_, EvalStatus::Continue);
  EXPECT_EQ(stateOf(*m), MethodGSS::SERVICE_PRINCIPAL_NAME_REQUESTED);
  EXPECT_EQ(testing_support::upperHex(first.data(), first.size()),
            "0200034753533504001431"
            "2E322E3834302E3131333535342E312E322E32"
            "0101"
            "16312E322E3834302E3131333535342E312E322E322E31"
            "0461624052");
  EXPECT_EQ(first.size(), 60u);
}

TEST_F(MethodGSSTest, AFinalReplyCompletesAndTheConnectReplyBringsTheCookie) {
  Script& s = Security::testing::script();
  s.steps = {ScriptedStep{status::continue_needed, {0xA1, 0xA2}}, ScriptedStep{status::ok, {}}};
  zqtc::allocated_ptr<Method> m = make();
  ASSERT_TRUE(evaluate(*m, nullptr));
  const TokenBytes spn = spnReply("DBUSER");
  TokenBytes out;
  ASSERT_TRUE(evaluate(*m, &spn, &out));
  EXPECT_EQ(status_, EvalStatus::Continue);
  EXPECT_EQ(nestedOf(out), (std::vector<TokenBytes>{bytesOf(kMechanism), {3}, {0xA1, 0xA2}}));
  EXPECT_EQ(m->getLogonName().c_str(), std::string("DBUSER"));
  EXPECT_EQ(s.targets, (std::vector<std::string>{"calder/h@R"}));
  EXPECT_EQ(s.flags, (std::vector<std::uint32_t>{0x10817}));

  const TokenBytes final = reply(MethodGSS::FinalReply, {{0xB1}});
  ASSERT_TRUE(evaluate(*m, &final, &out));
  EXPECT_EQ(status_, EvalStatus::Completed);
  EXPECT_EQ(stateOf(*m), MethodGSS::ESTABLISHED);
  EXPECT_EQ(nestedOf(out), (std::vector<TokenBytes>{bytesOf(kMechanism), {5}}));  // no empty token
  EXPECT_EQ(s.inputs.back(), (TokenBytes{0xB1}));

  const TokenBytes connect = reply(MethodGSS::ConnectReply, {bytesOf(std::string("C00KIE"))});
  ASSERT_TRUE(evaluate(*m, &connect));
  EXPECT_EQ(status_, EvalStatus::Completed);
  ASSERT_NE(m->getSessionCookie(), nullptr);
  EXPECT_STREQ(m->getSessionCookie(), "C00KIE");
  EXPECT_FALSE(trace_.contains(Diagnose::TraceTopic::DebugFull, "C00KIE"));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::DebugFull, "evaluate: sessionCookieHashed="));
  EXPECT_FALSE(m->isCompleted());
  EXPECT_FALSE(m->isAuthenticated());

  const TokenBytes noCookie = reply(MethodGSS::ConnectReply, {{}});
  ASSERT_TRUE(evaluate(*m, &noCookie));
  EXPECT_EQ(m->getSessionCookie(), nullptr);
}

TEST_F(MethodGSSTest, AContinueReplyThatEstablishesSendsItsTokenEvenEmpty) {
  Security::testing::script().steps = {ScriptedStep{status::continue_needed, {0xA1}},
                                       ScriptedStep{status::ok, {}}};
  zqtc::allocated_ptr<Method> m = atContinue();
  const TokenBytes more = reply(MethodGSS::ContinueReply, {{0xB1}});
  TokenBytes out;
  ASSERT_TRUE(evaluate(*m, &more, &out));
  EXPECT_EQ(status_, EvalStatus::Continue);
  EXPECT_EQ(nestedOf(out), (std::vector<TokenBytes>{bytesOf(kMechanism), {5}, {}}));
  const TokenBytes established = reply(MethodGSS::EstablishedRequest);
  ASSERT_TRUE(evaluate(*m, &established, &out));
  EXPECT_EQ(status_, EvalStatus::Completed);
}

TEST_F(MethodGSSTest, FailuresAndTheStateTheyLeave) {
  struct Case {
    const char* name;
    const char* logonName;  // of the method
    TokenBytes second;      // the reply to the first token
    Security::Status step;  // of the first context step
    const char* trace;
    std::int32_t state;
  };
  const Case cases[] = {
      {"three nested parameters", nullptr,
       reply(MethodGSS::ServicePrincipalNameReply, {bytesOf(kPrincipalType)}),
       status::continue_needed, "Wrong count of token parameters: 3", MethodGSS::ERROR},
      {"another logon name", "alice", spnReply("bob"), status::continue_needed,
       "Could not set logon name", MethodGSS::ERROR},
      {"no first token", nullptr, spnReply(), status::logon_denied, "Could not init sec context",
       MethodGSS::REJECTED},
      {"another request type", nullptr, reply(MethodGSS::FinalReply, {{}}), status::ok,
       "Unexpected request type: 6", MethodGSS::ERROR},
      {"a two-byte request type", nullptr,
       tokenOfBytes(
           {bytesOf(std::string("GSS")), tokenOfBytes({bytesOf(kMechanism), TokenBytes{2, 0}})}),
       status::ok, "Wrong size of token type", MethodGSS::ERROR},
      {"request type 8", nullptr, reply(8), status::ok, "Unknown request type (8)",
       MethodGSS::ERROR},
      {"wrong method name", nullptr,
       tokenOfBytes({bytesOf(std::string("JWT")), tokenOfBytes({bytesOf(kMechanism), {2}})}),
       status::ok, "Wrong method name (GSS)", MethodGSS::ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshScript().steps = {ScriptedStep{c.step, {0xA1}}};
    zqtc::allocated_ptr<Method> m = make(c.logonName);
    ASSERT_TRUE(evaluate(*m, nullptr));
    EXPECT_FALSE(evaluate(*m, &c.second));
    EXPECT_EQ(status_, EvalStatus::Error);
    EXPECT_EQ(stateOf(*m), c.state);
    EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error, c.trace));
    const TokenBytes again = spnReply();
    EXPECT_FALSE(evaluate(*m, &again));  // final
    EXPECT_EQ(stateOf(*m), c.state);
  }
  // The same logon name passes.
  freshScript().steps = {ScriptedStep{status::continue_needed, {0xA1}}};
  zqtc::allocated_ptr<Method> same = atContinue("alice");
  EXPECT_STREQ(same->getLogonName().c_str(), "alice");
  // In CONTINUE an established request is not expected.
  const TokenBytes five = reply(MethodGSS::EstablishedRequest);
  EXPECT_FALSE(evaluate(*same, &five));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error, "Unexpected request type: 5"));
}

TEST_F(MethodGSSTest, AnUnexpectedTypeWhenEstablishedLeavesStateAndStatus) {
  Security::testing::script().steps = {ScriptedStep{status::continue_needed, {0xA1}},
                                       ScriptedStep{status::ok, {}}};
  zqtc::allocated_ptr<Method> m = atContinue();
  const TokenBytes final = reply(MethodGSS::FinalReply, {{0xB1}});
  ASSERT_TRUE(evaluate(*m, &final));
  const TokenBytes other = reply(MethodGSS::ContinueReply, {{}});
  EXPECT_FALSE(evaluate(*m, &other));
  EXPECT_EQ(status_, EvalStatus::Completed);
  EXPECT_EQ(stateOf(*m), MethodGSS::ESTABLISHED);
}

TEST_F(MethodGSSTest, ApplicableToItsMechanismAndAVerifierFindsNoCredential) {
  zqtc::allocated_ptr<Method> m = make();
  const ReadToken ours(reply(MethodGSS::ContinueReply, {{}}));
  const ReadToken spnego(reply(MethodGSS::ContinueReply, {{}}, "1.3.6.1.5.5.2"));
  const ReadToken one(tokenOfBytes({bytesOf(std::string("GSS"))}));
  EXPECT_TRUE(m->isApplicable(ours.views()));
  EXPECT_FALSE(m->isApplicable(spnego.views()));
  EXPECT_FALSE(m->isApplicable(one.views()));

  ASSERT_TRUE(m->setPlainVerifier("secret", 6));
  EXPECT_FALSE(evaluate(*m, nullptr));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error, "No user credential"));
  zqtc::string text("kept", a);
  m->getErrorText(text);
  EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(MethodGSSTest, WithoutATicketTheFirstEvaluateFailsWithThePackagesStatus) {
  Security::testing::script().acquireStatus = status::no_credentials;
  zqtc::allocated_ptr<Method> m = make();
  EXPECT_FALSE(evaluate(*m, nullptr));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error, "Client name empty"));
  zqtc::string text(a);
  m->getErrorText(text);
  EXPECT_NE(std::string(text.c_str()).find("No credentials are available in the security package"),
            std::string::npos)
      << text.c_str();
}

}  // namespace
}  // namespace Authentication::Client
