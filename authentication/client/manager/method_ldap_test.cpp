// The LDAP method through a whole exchange against a server built here: the
// password that OpenSSL recovers from the final token, every malformed
// challenge ending in ERROR with its trace, the method left out without the
// outside library's provider, and no password in the trace or in memory
// given back.
#include "authentication/client/manager/method_ldap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "authentication/client/manager/method_factory.h"
#include "authentication/client/manager/testing/openssl_ldap_reference.h"
#include "authentication/client/manager/testing/secret_scanning_allocator.h"
#include "authentication/client/manager/testing/read_token.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/provider/testing/real_providers.h"

namespace Authentication::Client {
namespace {

using testing::bytesOf;
using testing::ReadToken;
using testing::TokenBytes;
using testing::tokenOfBytes;

const std::string kPassword = "correct horse battery staple";

// The fields of the server's challenge, before they are written.
struct LdapChallenge {
  TokenBytes name = bytesOf(std::string("LDAP"));
  TokenBytes echoedNonce;
  TokenBytes serverNonce = TokenBytes(32, 0x5A);
  TokenBytes publicKey = testing::referenceRsaKey(2048).publicSpkiDer;
  TokenBytes capability = {1};
  std::vector<TokenBytes> extraFields;      // behind the four
  std::vector<TokenBytes> extraParameters;  // behind the nested token
  bool nestedIsToken = true;

  TokenBytes token() const {
    std::vector<TokenBytes> fields = {echoedNonce, serverNonce, publicKey, capability};
    fields.insert(fields.end(), extraFields.begin(), extraFields.end());
    std::vector<TokenBytes> top = {name, nestedIsToken ? tokenOfBytes(fields) : TokenBytes{'a', 'b'}};
    top.insert(top.end(), extraParameters.begin(), extraParameters.end());
    return tokenOfBytes(top);
  }
};

class LdapMethod : public ::testing::Test {
 protected:
  void SetUp() override {
    Crypto::Provider::testing::loadedVaultcoreLib();
    useProvider(Crypto::Provider::Type::Vaultcore);
  }
  static void useProvider(Crypto::Provider::Type type) {
    Crypto::Configuration::getConfiguration()->setProviderType(type);
  }

  // A method of the factory on `a`, with the password set when given.
  static zqtc::allocated_ptr<Method> makeMethod(zqtc::allocator& a, const std::string* password) {
    zqtc::allocated_ptr<Method> m = createMethod(MethodType::LDAP, "SYSTEM", 6, a);
    if (m && password != nullptr) {
      EXPECT_TRUE(m->setPlainVerifier(password->data(), password->size()));
    }
    return m;
  }
  static std::int32_t stateOf(const Method& m) {
    return static_cast<const MethodLDAP&>(m).getState();
  }

  // One evaluate of `reply` (null: the first request), its status in
  // status_; the output copied.
  bool evaluate(Method& m, const TokenBytes* reply, TokenBytes* output = nullptr) {
    return testing::evaluateReply(m, reply, status_, output);
  }
  // The first request; the challenge that echoes its nonce.
  LdapChallenge start(Method& m) {
    TokenBytes first;
    EXPECT_TRUE(evaluate(m, nullptr, &first));
    EXPECT_EQ(status_, EvalStatus::Continue);
    const ReadToken token(first);
    LdapChallenge challenge;
    if (!token.readable() || token.size() != 2) {
      ADD_FAILURE() << "no first request";
      return challenge;
    }
    const ReadToken nested(token.parameter(1));
    if (nested.size() == 2) challenge.echoedNonce = nested.parameter(0);
    return challenge;
  }

  Crypto::testing::ScopedProcessConfiguration slot_;
  Crypto::testing::TraceCapture trace_{TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull};
  zqtc::testing::counting_allocator allocator_;
  EvalStatus status_ = EvalStatus::Initial;
};

TEST_F(LdapMethod, TheServerRecoversThePassword) {
  zqtc::allocated_ptr<Method> m = makeMethod(allocator_, &kPassword);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->getType(), MethodType::LDAP);
  EXPECT_STREQ(m->getName(), "LDAP");

  TokenBytes first;
  ASSERT_TRUE(evaluate(*m, nullptr, &first));
  EXPECT_EQ(status_, EvalStatus::Continue);
  EXPECT_EQ(stateOf(*m), MethodLDAP::ClientNonceSent);
  const ReadToken request(first);
  ASSERT_TRUE(request.readable());
  ASSERT_EQ(request.size(), 2u);
  EXPECT_EQ(request.text(0), "LDAP");
  const ReadToken offer(request.parameter(1));
  ASSERT_EQ(offer.size(), 2u);
  EXPECT_EQ(offer.parameter(0).size(), 64u);
  EXPECT_EQ(offer.parameter(1), (TokenBytes{1, 0, 0, 0, 0, 0, 0, 0}));

  LdapChallenge challenge;
  challenge.echoedNonce = offer.parameter(0);
  const TokenBytes reply = challenge.token();
  TokenBytes last;
  ASSERT_TRUE(evaluate(*m, &reply, &last));
  EXPECT_EQ(status_, EvalStatus::Completed);
  EXPECT_EQ(stateOf(*m), MethodLDAP::Completed);
  EXPECT_TRUE(m->isCompleted());
  EXPECT_FALSE(m->isAuthenticated());
  const ReadToken answer(last);
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer.text(0), "LDAP");
  const ReadToken ciphertexts(answer.parameter(1));
  ASSERT_EQ(ciphertexts.size(), 2u);
  EXPECT_EQ(ciphertexts.parameter(0).size(), 256u);
  const testing::OpenedLdapAnswer opened = testing::openLdapAnswer(
      testing::referenceRsaKey(2048), ciphertexts.parameter(0), ciphertexts.parameter(1));
  TokenBytes expected = bytesOf(kPassword);
  expected.push_back(0);
  expected.insert(expected.end(), challenge.serverNonce.begin(), challenge.serverNonce.end());
  EXPECT_EQ(opened.aesPlain, expected);

  const TokenBytes connectReply = tokenOfBytes({bytesOf(std::string("LDAP")), {}});
  TokenBytes none = {9};
  ASSERT_TRUE(evaluate(*m, &connectReply, &none));
  EXPECT_EQ(status_, EvalStatus::Authenticated);
  EXPECT_TRUE(m->isAuthenticated());
  EXPECT_TRUE(none.empty());
  // Nothing after the end.
  EXPECT_FALSE(evaluate(*m, &connectReply));
  EXPECT_EQ(stateOf(*m), MethodLDAP::Failed);
  for (const std::string& line : trace_.texts())
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

struct BadChallenge {
  const char* name;
  std::function<void(LdapChallenge&)> spoil;
  std::string trace;  // the Error line naming the check
  std::string password = kPassword;
};

TEST_F(LdapMethod, MalformedChallengesEndInError) {
  const std::vector<BadChallenge> cases = {
      {"three parameters", [](LdapChallenge& c) { c.extraParameters = {{1}}; },
       "Wrong count of parameters (3)"},
      {"another method", [](LdapChallenge& c) { c.name = bytesOf(std::string("LDAQ")); },
       "Wrong method name (LDAP)"},
      {"no nested token", [](LdapChallenge& c) { c.nestedIsToken = false; },
       "Could not read subParameters"},
      {"five fields", [](LdapChallenge& c) { c.extraFields = {{1}}; },
       "Wrong count of subParameters (5)"},
      {"nonce differs in one byte", [](LdapChallenge& c) { c.echoedNonce[63] ^= 1; },
       "clientNonceResp not equal m_clientNonce"},
      {"key of 581 bytes", [](LdapChallenge& c) { c.publicKey.resize(581); },
       "publicKey.size_used() has wrong length: 581"},
      {"1024-bit key",
       [](LdapChallenge& c) { c.publicKey = testing::referenceRsaKey(1024).publicSpkiDer; },
       "rsaenc.getKeySize has wrong size: 1024"},
      {"capability of 2 bytes",
       [](LdapChallenge& c) {
         c.capability = {1, 0};
       },
       "capabilityResult has wrong size: 2"},
      {"capability 0", [](LdapChallenge& c) { c.capability = {0}; },
       "capabilityResult has wrong content: 0"},
      {"server nonce of 65 bytes", [](LdapChallenge& c) { c.serverNonce.resize(65); },
       "serverNonce has wrong length: 65"},
      {"server nonce of 15 bytes", [](LdapChallenge& c) { c.serverNonce.resize(15); },
       "serverNonce has wrong length: 15"},
      {"password of 480 bytes", [](LdapChallenge&) {}, "Unexpected length: 513",
       std::string(480, 'p')},
  };
  for (const BadChallenge& c : cases) {
    SCOPED_TRACE(c.name);
    const Crypto::testing::TraceCapture caseTrace(TRACE_AUTHENTICATION,
                                                  Diagnose::TraceTopic::DebugFull);
    zqtc::allocated_ptr<Method> m = makeMethod(allocator_, &c.password);
    LdapChallenge challenge = start(*m);
    c.spoil(challenge);
    const TokenBytes reply = challenge.token();
    TokenBytes output = {9};
    EXPECT_FALSE(evaluate(*m, &reply, &output));
    EXPECT_EQ(status_, EvalStatus::Error);
    EXPECT_EQ(stateOf(*m), MethodLDAP::Failed);
    EXPECT_TRUE(output.empty());
    EXPECT_TRUE(caseTrace.contains(Diagnose::TraceTopic::Error, c.trace));
    EXPECT_TRUE(caseTrace.contains(Diagnose::TraceTopic::Error, "status=CLIENT NONCE SENT"));
    // Every later step fails too.
    EXPECT_FALSE(evaluate(*m, &reply));
  }
}

TEST_F(LdapMethod, IsLeftOutWithoutTheOutsideLibrarysProvider) {
  useProvider(Crypto::Provider::Type::MSCrypto);
  zqtc::allocated_ptr<Method> m = makeMethod(allocator_, &kPassword);
  TokenBytes output = {9};
  EXPECT_FALSE(evaluate(*m, nullptr, &output));
  EXPECT_EQ(status_, EvalStatus::Error);
  EXPECT_TRUE(output.empty());
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Debug,
                              "Crypto provider not available, could not use LDAP authentication"));
}

TEST_F(LdapMethod, AsksForTheMissingPasswordOnce) {
  zqtc::allocated_ptr<Method> m = makeMethod(allocator_, nullptr);
  EXPECT_FALSE(m->setPlainVerifier(nullptr, 3));
  EXPECT_FALSE(m->setPlainVerifier(kPassword.data(), 0));
  EXPECT_TRUE(trace_.contains(Diagnose::TraceTopic::Error, "No data for plain verifier"));
  const TokenBytes reply = start(*m).token();
  EXPECT_TRUE(evaluate(*m, &reply));
  EXPECT_EQ(status_, EvalStatus::CredentialMissing);
  EXPECT_EQ(stateOf(*m), MethodLDAP::RequestVerified);
  EXPECT_FALSE(evaluate(*m, &reply));
  EXPECT_EQ(stateOf(*m), MethodLDAP::Failed);
}

TEST_F(LdapMethod, NeedsALogonName) {
  EXPECT_FALSE(createMethod(MethodType::LDAP, nullptr, 0, allocator_));
}

TEST_F(LdapMethod, GivesBackNoMemoryHoldingThePassword) {
  testing::SecretScanningAllocator scanning({kPassword});
  {
    zqtc::allocated_ptr<Method> m = makeMethod(scanning, &kPassword);
    const TokenBytes reply = start(*m).token();
    ASSERT_TRUE(evaluate(*m, &reply));
    EXPECT_EQ(status_, EvalStatus::Completed);
  }
  EXPECT_EQ(scanning.live_blocks(), 0);
  EXPECT_EQ(scanning.blocksWithSecret(), 0);
}

}  // namespace
}  // namespace Authentication::Client
