// The logon exchange driver: which methods it offers for which credentials
// and in which order (LDAP only to an authenticated server), transcripts of
// whole exchanges against scripted server replies (the first AUTHENTICATE
// token, the chosen method's continuation, the CONNECT token, the CONNECT
// reply), and the failures: each ends with a false result and the Error
// status, whatever status an earlier step or another method left behind; a
// server that answers with a method the driver did not offer gets nothing.
#include "authentication/client/manager/manager_initiator.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"
#include "authentication/client/manager/method_scram_sha256.h"
#include "authentication/client/manager/testing/scram_server.h"
#include "authentication/client/manager/testing/scripted_method.h"
#include "authentication/client/manager/testing/secret_scanning_allocator.h"
#include "authentication/client/manager/testing/server_tokens.h"
#include "crypto/shared/provider/testing/real_providers.h"

namespace Authentication::Client {
namespace {

using testing::parametersOf;
using testing::replyOf;
using testing::ScramServer;
using testing::tokenOf;

// The scripted methods the driver's factory hands out in place of the
// built ones, by type (the other types come from createMethod).
std::map<std::int32_t, testing::MethodScript> driverTestScripts;

zqtc::allocated_ptr<Method> scriptedFactory(std::int32_t type, const void* name, std::size_t length,
                                            zqtc::allocator& a) {
  const auto found = driverTestScripts.find(type);
  if (found == driverTestScripts.end()) {
    // LDAP would join the password exchanges with an authenticated server;
    // these scripts are about the two SCRAM methods alone.
    if (type == MethodType::LDAP) return {};
    return createMethod(type, name, length, a);
  }
  const char* wireName = type == MethodType::SCRAMSHA256 ? "SCRIPTED-LAST" : "SCRIPTED";
  return zqtc::allocated_ptr<Method>(
      zqtc::new_object<testing::ScriptedMethod>(a, a, type, wireName, found->second), a);
}

// A driver and the last token it handed out.
struct Exchange {
  explicit Exchange(zqtc::allocator& a, MethodFactory factory = &createMethod)
      : driver(makeDriver(a, factory)) {}
  Exchange(zqtc::allocator& a, bool serverAuthenticated) : Exchange(a) {
    driver->setServerAuthenticated(serverAuthenticated);
  }

  // LDAP joins the password methods only with the outside library's
  // provider: it is loaded first, so that every test (alone or after the
  // others) sees the same offer.
  static zqtc::allocated_ptr<Manager::Initiator> makeDriver(zqtc::allocator& a,
                                                            MethodFactory factory) {
    Crypto::Provider::testing::loadedVaultcoreLib();
    return Manager::Initiator::create(a, factory);
  }

  bool step(const std::string& reply) {
    return driver->evaluate(reply.empty() ? nullptr : reply.data(), reply.size(), token, length,
                            status);
  }
  std::vector<std::string> sent() const { return parametersOf(token, length); }
  std::string errors() const {
    zqtc::string text;
    driver->getErrorMessages(text);
    return text.c_str();
  }

  zqtc::allocated_ptr<Manager::Initiator> driver;
  const std::uint8_t* token = nullptr;
  std::size_t length = 0;
  EvalStatus status = EvalStatus::Initial;
};

// The names in a first request: the logon name, then every second
// parameter from the wire names on (each method sends name and data).
std::vector<std::string> offeredNames(const std::vector<std::string>& request) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i < request.size(); i += 2) names.push_back(request[i]);
  return names;
}

TEST(LogonDriver, OffersTheMethodsThatFitTheCredentialsInOrder) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    const char* what;
    std::string logonName;
    bool hasPassword;
    OfferMode mode;
    bool prepared;
    bool sends;  // the first request goes out
    std::vector<std::string> offered;
    OfferMode modeAfter;
    bool serverAuthenticated = false;
  };
  const Case cases[] = {
      // LDAP sends the password itself: only a server whose identity the
      // channel proved is offered it.
      {"name and password, server not authenticated",
       "user",
       true,
       OfferMode::Password,
       true,
       true,
       {"SCRAMPBKDF2SHA256", "SCRAMSHA256"},
       OfferMode::Password},
      {"name and password, server authenticated",
       "user",
       true,
       OfferMode::Password,
       true,
       true,
       {"LDAP", "SCRAMPBKDF2SHA256", "SCRAMSHA256"},
       OfferMode::Password,
       true},
      // The ticket methods are prepared, but a verifier that carries no
      // ticket prefix leaves nothing to offer.
      {"name, no password",
       "user",
       false,
       OfferMode::Password,
       true,
       false,
       {},
       OfferMode::External},
      {"password, no name", "", true, OfferMode::Password, true, false, {}, OfferMode::External},
      {"session cookie with a name",
       "user",
       false,
       OfferMode::SessionCookie,
       true,
       true,
       {"SessionCookie"},
       OfferMode::SessionCookie},
      {"session cookie without a name",
       "",
       false,
       OfferMode::SessionCookie,
       false,
       false,
       {},
       OfferMode::SessionCookie},
  };
  for (const Case& c : cases) {
    Exchange x(a, c.serverAuthenticated);
    x.driver->setLogonName(c.logonName.data(), c.logonName.size());
    x.driver->setOfferMode(c.mode);
    EXPECT_EQ(x.driver->prepare(c.hasPassword), c.prepared) << c.what;
    EXPECT_EQ(x.driver->getOfferMode(), c.modeAfter) << c.what;
    EXPECT_TRUE(x.driver->setPlainVerifier("verifier", 8)) << c.what;
    EXPECT_EQ(x.step(""), c.sends) << c.what;
    if (c.prepared && !c.sends) {
      EXPECT_EQ(x.status, EvalStatus::Error) << c.what;
      continue;
    }
    if (!c.prepared) {
      // Nothing to offer: the status stays Initial, which the runtime
      // reports as an invalid authentication packet.
      EXPECT_EQ(x.status, EvalStatus::Initial) << c.what;
      EXPECT_EQ(x.token, nullptr) << c.what;
      continue;
    }
    EXPECT_EQ(x.status, EvalStatus::Continue) << c.what;
    const std::vector<std::string> request = x.sent();
    ASSERT_FALSE(request.empty()) << c.what;
    EXPECT_EQ(request[0], c.logonName) << c.what;
    EXPECT_EQ(offeredNames(request), c.offered) << c.what;
    EXPECT_FALSE(x.driver->prepare(c.hasPassword)) << "prepare once only: " << c.what;
  }
}

TEST(LogonDriver, PreparesASingleMethodOfAType) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    std::int32_t type;
    bool prepared;
  };
  for (const Case& c : {Case{MethodType::SCRAMSHA256, true}, Case{MethodType::SPNEGO, false},
                        Case{MethodType::SessionCookie, true}, Case{0, false}}) {
    Exchange x(a);
    x.driver->setLogonName("user", 4);
    EXPECT_EQ(x.driver->prepareSingleMethod(c.type), c.prepared) << c.type;
    EXPECT_EQ(x.driver->getMethods().size(), c.prepared ? 1u : 0u) << c.type;
    if (c.prepared) {
      EXPECT_EQ(x.driver->getMethods()[0]->getType(), c.type);
    }
  }
}

TEST(LogonDriver, PasswordLogonTranscripts) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    const char* what;
    bool pbkdf2;
    bool forged;  // the server's proof differs in its last byte
    bool serverAuthenticated;  // LDAP is offered too
  };
  const Case cases[] = {
      {"server chooses PBKDF2", true, false, false},
      {"server chooses SHA-256", false, false, false},
      {"PBKDF2, forged server proof", true, true, false},
      {"SHA-256, forged server proof", false, true, false},
      {"authenticated server chooses PBKDF2 over LDAP", true, false, true},
      {"authenticated server chooses SHA-256 over LDAP", false, false, true},
  };
  for (const Case& c : cases) {
    Exchange x(a, c.serverAuthenticated);
    x.driver->setLogonName("user", 4);
    ASSERT_TRUE(x.driver->prepare(true));
    ASSERT_TRUE(x.driver->setPlainVerifier("pw", 2));
    ASSERT_TRUE(x.step("")) << c.what;
    const std::vector<std::string> first = x.sent();
    // The name, LDAP's offer when it is made, then both SCRAM methods.
    const std::size_t scram = c.serverAuthenticated ? 3 : 1;
    ASSERT_EQ(first.size(), scram + 4) << c.what;
    EXPECT_EQ(first[scram], "SCRAMPBKDF2SHA256") << c.what;
    ScramServer server(c.pbkdf2);
    server.prove(first[scram + (c.pbkdf2 ? 1 : 3)], "pw");

    ASSERT_TRUE(x.step(server.challengeReply())) << c.what;
    EXPECT_EQ(x.status, EvalStatus::Completed) << c.what;
    const std::vector<std::string> connect = x.sent();
    ASSERT_EQ(connect.size(), 3u) << c.what;
    EXPECT_EQ(connect[0], "user");
    EXPECT_EQ(connect[1], server.name());
    EXPECT_EQ(parametersOf(connect[2]), std::vector<std::string>{server.clientProof}) << c.what;

    std::string proof = server.serverProof;
    if (c.forged) proof.back() ^= 0x80;
    const std::uint8_t* before = x.token;
    EXPECT_EQ(x.step(replyOf(server.name(), {proof})), !c.forged) << c.what;
    EXPECT_EQ(x.status, c.forged ? EvalStatus::Error : EvalStatus::Authenticated) << c.what;
    EXPECT_EQ(x.token, before) << "no further token: " << c.what;
    EXPECT_EQ(x.driver->getSessionCookie(), nullptr);
    // A forged proof is refused with the method's text.
    const char* refusal = c.pbkdf2 ? "m_clientNonceResp not equal m_clientNonce"
                                   : "server proof not equal to the expected server proof";
    EXPECT_EQ(x.errors(), c.forged ? refusal : "") << c.what;
  }
}

TEST(LogonDriver, SessionCookieTranscript) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  Exchange x(a);
  x.driver->setLogonName("user", 4);
  x.driver->setOfferMode(OfferMode::SessionCookie);
  ASSERT_TRUE(x.driver->prepare(false));
  const std::string verifier = std::string(32, 'K') + "4711@host";
  ASSERT_TRUE(x.driver->setPlainVerifier(verifier.data(), verifier.size()));
  ASSERT_TRUE(x.step(""));
  EXPECT_EQ(x.status, EvalStatus::Continue);
  EXPECT_EQ(x.sent(), (std::vector<std::string>{"user", "SessionCookie", verifier}));
  for (const char* reply : {"any", "more"}) {
    ASSERT_TRUE(x.step(tokenOf({"SessionCookie", reply})));
    EXPECT_EQ(x.status, EvalStatus::Completed);
    EXPECT_EQ(x.sent(), (std::vector<std::string>{"user", "SessionCookie", ""}));
  }
}

TEST(LogonDriver, RepliesItCannotUseEndInErrorWhateverTheStatusWas) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    const char* what;
    std::string reply;
    const char* errors;
    bool serverAuthenticated = false;
  };
  const Case cases[] = {
      {"a reply that does not read", std::string("\x05\x00\x01", 3),
       "Could not parse input parameters"},
      {"a reply the offered method cannot use", tokenOf({"LDAP", "x"}),
       "Authentication method LDAP failed on the server's reply", true},
      // The server chooses for itself: LDAP, left out for a server whose
      // identity is unproved, gets no answer and so no password.
      {"LDAP, not offered", tokenOf({"LDAP", "x"}),
       "The server chose the authentication method LDAP, which was not offered"},
      {"a method the client does not know", tokenOf({"KERBEROS", "x"}),
       "The server chose the authentication method KERBEROS, which was not offered"},
      {"a method name that is no name", tokenOf({"LD\nAP\x01", "x"}),
       "The server chose an authentication method that was not offered"},
      {"a method name too long to show", tokenOf({std::string(33, 'M'), "x"}),
       "The server chose an authentication method that was not offered"},
      {"an offered method's reply of another shape", tokenOf({"SCRAMSHA256", "x", "y"}),
       "No authentication method takes the server's reply"},
      {"a reply without a method name", tokenOf({""}),
       "No authentication method takes the server's reply"},
  };
  for (const Case& c : cases) {
    Exchange x(a, c.serverAuthenticated);
    x.driver->setLogonName("user", 4);
    ASSERT_TRUE(x.driver->prepare(true));
    ASSERT_TRUE(x.driver->setPlainVerifier("pw", 2));
    ASSERT_TRUE(x.step(""));
    ASSERT_EQ(x.status, EvalStatus::Continue);
    const std::uint8_t* first = x.token;
    EXPECT_FALSE(x.step(c.reply)) << c.what;
    EXPECT_EQ(x.status, EvalStatus::Error) << c.what;
    EXPECT_EQ(x.errors(), c.errors) << c.what;
    EXPECT_EQ(x.token, first) << "no further token: " << c.what;
  }

  Exchange early(a);
  EXPECT_FALSE(early.step(""));
  EXPECT_EQ(early.status, EvalStatus::Initial) << "before prepare nothing changes";
}

// A method that was prepared but did not go into the first request (its
// ticket prefix did not fit) does not take a reply either: a server that
// names it would otherwise have the ticket sent under that method's name.
TEST(LogonDriver, AMethodLeftOutOfTheOfferTakesNoReply) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string ticket = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0.";
  for (const char* chosen : {"SAML", "TessanLogon"}) {
    Exchange x(a, true);
    ASSERT_TRUE(x.driver->prepare(true));  // no logon name: the ticket methods
    ASSERT_TRUE(x.driver->setPlainVerifier(ticket.data(), ticket.size()));
    ASSERT_TRUE(x.step(""));
    ASSERT_EQ(offeredNames(x.sent()).back(), "JWT") << chosen;
    const std::uint8_t* first = x.token;
    EXPECT_FALSE(x.step(tokenOf({chosen, "dbuser"}))) << chosen;
    EXPECT_EQ(x.status, EvalStatus::Error) << chosen;
    EXPECT_EQ(x.errors(), std::string("The server chose the authentication method ") + chosen +
                              ", which was not offered");
    EXPECT_EQ(x.token, first) << chosen;
    // The method the driver offered still takes its reply.
    ASSERT_TRUE(x.step(tokenOf({"JWT", "dbuser"}))) << chosen;
    EXPECT_EQ(x.sent(), (std::vector<std::string>{"dbuser", "JWT", ""})) << chosen;
  }
}

TEST(LogonDriver, OneMethodsFailureNeitherSpoilsNorRescuesTheExchange) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  // The last method offered fails in the first request: the request of the
  // others still goes out, with the status Continue, and its text is kept.
  driverTestScripts = {
      {MethodType::SCRAMSHA256, {true, false, true, EvalStatus::Completed, "ticket refused"}}};
  {
    Exchange x(a, &scriptedFactory);
    x.driver->setLogonName("user", 4);
    ASSERT_TRUE(x.driver->prepare(true));
    ASSERT_TRUE(x.driver->setPlainVerifier("pw", 2));
    EXPECT_TRUE(x.step(""));
    EXPECT_EQ(x.status, EvalStatus::Continue);
    EXPECT_EQ(offeredNames(x.sent()), std::vector<std::string>{"SCRAMPBKDF2SHA256"});
    EXPECT_EQ(x.errors(), "ticket refused");
  }
  // Every method fails: nothing to send. Methods without a text of their
  // own still leave one: the logon's error always says what failed.
  for (const auto& [first, second, errors] :
       {std::tuple<const char*, const char*, const char*>{"a", "b", "b\na"},
        {"", "", "Could not add a token for any method"}}) {
    driverTestScripts = {
        {MethodType::SCRAMSHA256, {true, false, true, EvalStatus::Completed, first}},
        {MethodType::SCRAMPBKDF2SHA256, {true, false, true, EvalStatus::Completed, second}}};
    Exchange x(a, &scriptedFactory);
    x.driver->setLogonName("user", 4);
    ASSERT_TRUE(x.driver->prepare(true));
    EXPECT_FALSE(x.step(""));
    EXPECT_EQ(x.status, EvalStatus::Error);
    EXPECT_EQ(x.errors(), errors);
  }
  // The chosen method fails on the reply and leaves the status as it was
  // (Continue): the driver still reports Error, with the method's text or
  // its own.
  for (const auto& [text, errors] :
       {std::pair<const char*, const char*>{"refused", "refused"},
        {"", "Authentication method SCRIPTED failed on the server's reply"}}) {
    driverTestScripts = {
        {MethodType::SCRAMPBKDF2SHA256, {false, true, false, EvalStatus::Completed, text}}};
    Exchange x(a, &scriptedFactory);
    x.driver->setLogonName("user", 4);
    ASSERT_TRUE(x.driver->prepare(true));
    ASSERT_TRUE(x.step(""));
    ASSERT_EQ(x.status, EvalStatus::Continue);
    EXPECT_FALSE(x.step(tokenOf({"SCRIPTED", "x"})));
    EXPECT_EQ(x.status, EvalStatus::Error);
    EXPECT_EQ(x.errors(), errors);
  }
  driverTestScripts.clear();
}

TEST(LogonDriver, TheDestroyedDriverLeavesNoPasswordOrProofInFreedMemory) {
  testing::SecretScanningAllocator a;
  const std::string password = "Geheim-\xE2\x82\xAC-Passwort";
  ScramServer server(true);
  {
    Exchange x(a, true);
    x.driver->setLogonName("user", 4);
    ASSERT_TRUE(x.driver->prepare(true));
    ASSERT_TRUE(x.driver->setPlainVerifier(password.data(), password.size()));
    ASSERT_TRUE(x.step(""));
    server.prove(x.sent()[4], password);  // after the name and LDAP's offer
    ASSERT_TRUE(x.step(server.challengeReply()));
    ASSERT_TRUE(x.step(replyOf(server.name(), {server.serverProof})));
    ASSERT_EQ(x.status, EvalStatus::Authenticated);
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_FALSE(a.anyFreedBlockHolds(password));
  EXPECT_FALSE(a.anyFreedBlockHolds(server.clientProof));
  EXPECT_FALSE(a.anyFreedBlockHolds(server.serverProof));
}

}  // namespace
}  // namespace Authentication::Client
