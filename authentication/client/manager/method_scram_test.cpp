// The SCRAM methods: their proofs against the independent reference on
// Python's hashlib and hmac (random passwords, non-ASCII ones included,
// several iteration counts), the server proof that must verify, the checks
// of the server's challenge, the order of states, and the password and
// proofs neither left in freed memory nor traced.
#include "authentication/client/manager/method_scram.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"
#include "authentication/client/manager/method_scram_sha256.h"
#include "authentication/client/manager/testing/scram_reference.h"
#include "authentication/client/manager/testing/secret_scanning_allocator.h"
#include "authentication/client/manager/testing/server_tokens.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/scram/scram.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Authentication::Client {
namespace {

using testing::evaluateWith;
using testing::parametersOf;
using testing::replyOf;
using testing::tokenOf;

std::string bigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::unique_ptr<MethodSCRAM> makeScram(bool pbkdf2, zqtc::allocator& a) {
  if (pbkdf2) return std::make_unique<MethodSCRAMPBKDF2SHA256::Initiator>(a, "user", 4);
  return std::make_unique<MethodSCRAMSHA256::Initiator>(a, "user", 4);
}

// Runs the first request and returns the client challenge it carried.
std::string startExchange(MethodSCRAM& method) {
  EvalStatus status = EvalStatus::Initial;
  std::string produced;
  EXPECT_TRUE(evaluateWith(method, "", status, &produced));
  EXPECT_EQ(status, EvalStatus::Continue);
  const std::vector<std::string> first = parametersOf(produced);
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(first.empty() ? "" : first[0], method.getName());
  return first.size() == 2 ? first[1] : std::string();
}

// The client proof in a final client token, or "" when it is not one.
std::string clientProofOf(const std::string& token, const char* name) {
  const std::vector<std::string> top = parametersOf(token);
  if (top.size() != 2 || top[0] != name) return "";
  const std::vector<std::string> nested = parametersOf(top[1]);
  return nested.size() == 1 ? nested[0] : "";
}

std::vector<std::string> challengeOf(const testing::ScramCase& c) {
  if (!c.pbkdf2) return {c.salt, c.serverChallenge};
  return {c.salt, c.serverChallenge, bigEndian(c.iterations)};
}

TEST(MethodSCRAM, ProofsMatchThePythonReferenceAndOnlyTheRightServerProofAuthenticates) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  std::mt19937 random(1612);
  // Pieces of passwords: ASCII and the CESU-8 bytes of non-ASCII letters.
  const std::string pieces[] = {"a",
                                "Z",
                                "7",
                                " ",
                                "!",
                                "\xC3\xBC",
                                "\xE2\x82\xAC",
                                "\xE6\x97\xA5\xE6\x9C\xAC",
                                "\xED\xA0\xBD\xED\xB8\x80",
                                "\x7F"};
  const unsigned iterationCounts[] = {15000, 15001, 20000, 32768};
  const auto bytes = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(random());
    return s;
  };
  std::vector<testing::ScramCase> cases;
  std::vector<std::unique_ptr<MethodSCRAM>> methods;
  std::vector<std::string> clientProofs;
  for (int i = 0; i < 16; ++i) {
    testing::ScramCase c;
    c.pbkdf2 = i % 2 == 1;
    for (std::size_t n = 1 + random() % 12; n > 0; --n) c.password += pieces[random() % 10];
    c.salt = bytes(c.pbkdf2 ? 16 : 8 + random() % 40);
    c.serverChallenge = bytes(16 + random() % 64);
    c.iterations = c.pbkdf2 ? iterationCounts[(i / 2) % 4] : 0;
    methods.push_back(makeScram(c.pbkdf2, a));
    MethodSCRAM& method = *methods.back();
    ASSERT_TRUE(method.setPlainVerifier(c.password.data(), c.password.size()));
    c.clientChallenge = startExchange(method);
    EXPECT_EQ(c.clientChallenge.size(), MethodSCRAM::kClientChallengeSize);

    EvalStatus status = EvalStatus::Continue;
    std::string produced;
    EXPECT_TRUE(evaluateWith(method, replyOf(method.getName(), challengeOf(c)), status, &produced));
    EXPECT_EQ(status, EvalStatus::Completed);
    EXPECT_EQ(method.getState(), MethodSCRAM::COMPLETED);
    clientProofs.push_back(clientProofOf(produced, method.getName()));
    cases.push_back(c);
  }

  const std::vector<testing::ScramProofs> reference = testing::referenceProofs(cases);
  ASSERT_EQ(reference.size(), cases.size()) << "the Python reference did not answer";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    MethodSCRAM& method = *methods[i];
    EXPECT_EQ(clientProofs[i], reference[i].clientProof) << "case " << i;
    // Every other case gets its server proof with one byte changed.
    std::string serverProof = reference[i].serverProof;
    const bool forged = i % 4 >= 2;
    if (forged) serverProof[i % serverProof.size()] ^= 0x01;
    EvalStatus status = EvalStatus::Completed;
    std::string produced = "untouched";
    EXPECT_EQ(evaluateWith(method, replyOf(method.getName(), {serverProof}), status, &produced),
              !forged)
        << "case " << i;
    EXPECT_EQ(status, forged ? EvalStatus::Error : EvalStatus::Authenticated) << "case " << i;
    EXPECT_EQ(method.getState(), forged ? MethodSCRAM::ERROR : MethodSCRAM::AUTHENTICATED);
    EXPECT_EQ(method.isAuthenticated(), !forged);
    EXPECT_TRUE(produced.empty()) << "no token after the CONNECT reply";
  }
}

TEST(MethodSCRAM, ChecksTheServersChallenge) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string salt16(16, 's'), challenge(32, 'c');
  struct Case {
    const char* what;
    bool pbkdf2;
    std::vector<std::string> challenge;
    bool accepted;
    const char* trace;
    std::uint32_t limit = 0;  // the iteration limit given; 0: none given
    const char* errorText = "";  // when the error text is more than the trace line
  };
  const Case cases[] = {
      {"SHA-256: salt and challenge", false, {salt16, challenge}, true, ""},
      {"SHA-256: three sub-parameters",
       false,
       {salt16, challenge, bigEndian(15000)},
       false,
       "Wrong count of subParameters (3)"},
      {"PBKDF2: 15,000 iterations", true, {salt16, challenge, bigEndian(15000)}, true, ""},
      {"PBKDF2: 14,999 iterations",
       true,
       {salt16, challenge, bigEndian(14999)},
       false,
       "Number of iterations is too small: 14999"},
      // The work a server can ask for is bounded, before any derivation.
      {"PBKDF2: 2^31 - 1 iterations",
       true,
       {salt16, challenge, bigEndian(0x7FFFFFFF)},
       false,
       "Number of iterations is too large: 2147483647",
       0,
       "Number of iterations is too large: 2147483647 (at most 1000000)"},
      {"PBKDF2: at the limit given", true, {salt16, challenge, bigEndian(20000)}, true, "", 20000},
      {"PBKDF2: above the limit given",
       true,
       {salt16, challenge, bigEndian(20001)},
       false,
       "Number of iterations is too large: 20001",
       20000,
       "Number of iterations is too large: 20001 (at most 20000)"},
      {"PBKDF2: rounds of 3 bytes",
       true,
       {salt16, challenge, std::string(3, '\x7F')},
       false,
       "Rounds are not in the correct size: 3"},
      {"PBKDF2: rounds of 8 bytes",
       true,
       {salt16, challenge, std::string(8, '\x7F')},
       false,
       "Rounds are not in the correct size: 8"},
      {"PBKDF2: two sub-parameters",
       true,
       {salt16, challenge},
       false,
       "Wrong count of subParameters (2)"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<MethodSCRAM> method = makeScram(c.pbkdf2, a);
    if (c.limit != 0) method->setIterationLimit(c.limit);
    ASSERT_TRUE(method->setPlainVerifier("pw", 2));
    startExchange(*method);
    const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION,
                                              Diagnose::TraceTopic::DebugFull);
    EvalStatus status = EvalStatus::Continue;
    bool result = false;
    EXPECT_NO_THROW(result = evaluateWith(*method, replyOf(method->getName(), c.challenge), status))
        << c.what;
    EXPECT_EQ(result, c.accepted) << c.what;
    EXPECT_EQ(status, c.accepted ? EvalStatus::Completed : EvalStatus::Error) << c.what;
    EXPECT_EQ(method->getState(), c.accepted ? MethodSCRAM::COMPLETED : MethodSCRAM::ERROR);
    zqtc::string text(a);
    method->getErrorText(text);
    if (!c.accepted) {
      EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, c.trace)) << c.what;
      EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, "status=CLIENT NONCE SENT"))
          << c.what;
    }
    // The refusal is the logon's error text too, so that the failed logon
    // says why.
    EXPECT_STREQ(text.c_str(), *c.errorText != 0 ? c.errorText : c.trace) << c.what;
  }
}

// The PBKDF2 method takes a salt of exactly 16 bytes: a shorter one it
// refuses itself, a longer one reaches the primitive, which raises before
// it derives anything; either way no proof goes out.
TEST(MethodSCRAM, PBKDF2TakesA16ByteSaltOnly) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string challenge(32, 'c');
  struct Case {
    std::size_t length;
    const char* refusal;  // the method's own text, or null
    const char* raised;   // the primitive's text, or null
  };
  const Case cases[] = {
      {0, "Salt length is too small: 0", nullptr},
      {1, "Salt length is too small: 1", nullptr},
      {15, "Salt length is too small: 15", nullptr},
      {16, nullptr, nullptr},
      {17, nullptr, "SaltLength must be 16 but is 17"},
      {32, nullptr, "SaltLength must be 16 but is 32"},
      {255, nullptr, "SaltLength must be 16 but is 255"},
      {4096, nullptr, "SaltLength must be 16 but is 4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("salt of " + std::to_string(c.length) + " bytes");
    const std::unique_ptr<MethodSCRAM> method = makeScram(true, a);
    ASSERT_TRUE(method->setPlainVerifier("pw", 2));
    startExchange(*method);
    EvalStatus status = EvalStatus::Continue;
    std::string produced;
    const std::string reply =
        replyOf(method->getName(), {std::string(c.length, 's'), challenge, bigEndian(15000)});
    if (c.raised != nullptr) {
      try {
        evaluateWith(*method, reply, status, &produced);
        ADD_FAILURE() << "nothing raised";
      } catch (const zqtc::runtime_error& e) {
        EXPECT_EQ(zqtc::testing::rendered(e), c.raised);
      }
      EXPECT_TRUE(produced.empty());
      EXPECT_NE(method->getState(), MethodSCRAM::COMPLETED);
      continue;
    }
    const bool accepted = c.refusal == nullptr;
    EXPECT_EQ(evaluateWith(*method, reply, status, &produced), accepted);
    EXPECT_EQ(status, accepted ? EvalStatus::Completed : EvalStatus::Error);
    EXPECT_EQ(produced.empty(), !accepted);
    zqtc::string text(a);
    method->getErrorText(text);
    EXPECT_STREQ(text.c_str(), accepted ? "" : c.refusal);
  }
}

TEST(MethodSCRAM, RefusesRepliesOfAnotherShapeAndEveryStepAfterTheEnd) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const std::string name = MethodSCRAMSHA256::kName;
  const std::string challenge = replyOf(name, {std::string(16, 's'), std::string(8, 'c')});
  struct Case {
    const char* what;
    std::vector<std::string> before;  // replies accepted first
    std::string reply;
    const char* trace;
    // The error text: empty where the driver would not have handed the
    // method this reply (isApplicable refuses it first).
    const char* text;
  };
  const Case cases[] = {
      {"three top-level parameters",
       {},
       tokenOf({name, tokenOf({"s", "c"}), "x"}),
       "Wrong count of parameters (3)",
       ""},
      {"another method's name",
       {},
       replyOf("SCRAMPBKDF2SHA256", {"s", "c"}),
       "Wrong method name",
       ""},
      {"data that is no token",
       {},
       tokenOf({name, "zz"}),
       "Could not read subParameters",
       "Could not read subParameters"},
      {"server proof of 31 bytes",
       {challenge},
       replyOf(name, {std::string(31, 'p')}),
       "status=",
       "server proof not equal to the expected server proof"},
      {"server proof of 33 bytes",
       {challenge},
       replyOf(name, {std::string(33, 'p')}),
       "status=",
       "server proof not equal to the expected server proof"},
      {"two sub-parameters in the CONNECT reply",
       {challenge},
       replyOf(name, {std::string(32, 'p'), "x"}),
       "Wrong count of subParameters (2)",
       "Wrong count of subParameters (2)"},
  };
  for (const Case& c : cases) {
    MethodSCRAMSHA256::Initiator method(a, "user", 4);
    ASSERT_TRUE(method.setPlainVerifier("pw", 2));
    startExchange(method);
    EvalStatus status = EvalStatus::Continue;
    for (const std::string& reply : c.before) ASSERT_TRUE(evaluateWith(method, reply, status));
    const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION,
                                              Diagnose::TraceTopic::DebugFull);
    EXPECT_FALSE(evaluateWith(method, c.reply, status)) << c.what;
    EXPECT_EQ(status, EvalStatus::Error) << c.what;
    EXPECT_EQ(method.getState(), MethodSCRAM::ERROR) << c.what;
    EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, c.trace)) << c.what;
    zqtc::string text(a);
    method.getErrorText(text);
    EXPECT_STREQ(text.c_str(), c.text) << c.what;
    // ERROR answers everything with an error, the same reply included.
    status = EvalStatus::Continue;
    EXPECT_FALSE(evaluateWith(method, challenge, status)) << c.what;
    EXPECT_EQ(status, EvalStatus::Error);
  }
}

TEST(MethodSCRAM, StatesAlongAnExchangeAndTheLatePassword) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  MethodSCRAMSHA256::Initiator method(a, "user", 4);
  EXPECT_FALSE(method.setPlainVerifier(nullptr, 3));
  EXPECT_FALSE(method.setPlainVerifier("pw", 0));
  const std::string clientChallenge = startExchange(method);
  EXPECT_EQ(method.getState(), MethodSCRAM::CLIENT_NONCE_SENT);
  MethodSCRAMSHA256::Initiator other(a, "user", 4);
  EXPECT_NE(startExchange(other), clientChallenge) << "two exchanges, two challenges";

  // The challenge before the password: CredentialMissing, then the same
  // reply once the password is there.
  const std::string challenge = replyOf(method.getName(), {std::string(16, 's'), "c"});
  EvalStatus status = EvalStatus::Continue;
  EXPECT_TRUE(evaluateWith(method, challenge, status));
  EXPECT_EQ(status, EvalStatus::CredentialMissing);
  EXPECT_EQ(method.getState(), MethodSCRAM::REQUEST_VERIFIED);
  EXPECT_FALSE(method.isCompleted());
  ASSERT_TRUE(method.setPlainVerifier("pw", 2));
  EXPECT_TRUE(evaluateWith(method, challenge, status));
  EXPECT_EQ(status, EvalStatus::Completed);
  EXPECT_TRUE(method.isCompleted());
  EXPECT_FALSE(method.isAuthenticated());
  EXPECT_EQ(method.getSessionCookie(), nullptr);
  zqtc::string text(a);
  method.getErrorText(text);
  EXPECT_TRUE(text.empty());

  // Still without a password in REQUEST VERIFIED: an error.
  MethodSCRAMSHA256::Initiator late(a, "user", 4);
  startExchange(late);
  EXPECT_TRUE(evaluateWith(late, challenge, status));
  EXPECT_FALSE(evaluateWith(late, challenge, status));
  EXPECT_EQ(late.getState(), MethodSCRAM::ERROR);
}

TEST(MethodSCRAM, IsApplicableToTwoParametersUnderItsOwnName) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  MethodSCRAMPBKDF2SHA256::Initiator method(a, "user", 4);
  struct Case {
    std::string reply;
    bool applicable;
  };
  const Case cases[] = {
      {tokenOf({"SCRAMPBKDF2SHA256", "x"}), true},
      {tokenOf({"SCRAMPBKDF2SHA256"}), false},
      {tokenOf({"SCRAMPBKDF2SHA256", "x", "y"}), false},
      {tokenOf({"SCRAMSHA256", "x"}), false},
      {tokenOf({"SCRAMPBKDF2SHA25", "x"}), false},
      {tokenOf({"SCRAMPBKDF2SHA2566", "x"}), false},
  };
  for (const Case& c : cases) {
    CodecParameterList views;
    ASSERT_TRUE(CodecParameterReader::read(c.reply.data(), c.reply.size(), views));
    EXPECT_EQ(method.isApplicable(views), c.applicable) << testing::parametersOf(c.reply)[0];
  }
}

TEST(MethodSCRAM, PasswordAndProofsAreNeitherLeftInFreedMemoryNorTraced) {
  const std::string password = "S3cret-P\xC3\xA4sswort";
  for (const bool pbkdf2 : {false, true}) {
    testing::SecretScanningAllocator a;
    std::string clientChallenge, clientProof;
    std::vector<std::string> secrets;
    {
      const Crypto::testing::TraceCapture trace(
          TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull, &TRACE_AUTHENTICATION_CODEC);
      const std::unique_ptr<MethodSCRAM> method = makeScram(pbkdf2, a);
      ASSERT_TRUE(method->setPlainVerifier(password.data(), password.size()));
      clientChallenge = startExchange(*method);
      const std::string salt(16, '\x05'), serverChallenge(24, '\x06');
      testing::ScramCase c{pbkdf2, password, salt, serverChallenge, clientChallenge, 15000};
      EvalStatus status = EvalStatus::Continue;
      std::string produced;
      ASSERT_TRUE(
          evaluateWith(*method, replyOf(method->getName(), challengeOf(c)), status, &produced));
      clientProof = clientProofOf(produced, method->getName());
      // The server proof the method expects, from the primitive itself.
      std::string serverProof(32, '\0'), check(32, '\0');
      const std::unique_ptr<Crypto::Primitive::SCRAM> primitive =
          pbkdf2 ? std::make_unique<Crypto::Primitive::SCRAMPBKDF2SHA256>(
                       15000, zqtc::allocator::get_default())
                 : std::make_unique<Crypto::Primitive::SCRAM>(Crypto::Primitive::Algorithm::SHA256,
                                                              zqtc::allocator::get_default());
      primitive->generateClient(reinterpret_cast<std::uint8_t*>(check.data()),
                                reinterpret_cast<std::uint8_t*>(serverProof.data()),
                                clientChallenge.data(), clientChallenge.size(), salt.data(),
                                salt.size(), serverChallenge.data(), serverChallenge.size(),
                                password.data(), password.size());
      ASSERT_EQ(check, clientProof);
      ASSERT_TRUE(evaluateWith(*method, replyOf(method->getName(), {serverProof}), status));
      ASSERT_EQ(status, EvalStatus::Authenticated);
      secrets = {password, clientProof, serverProof, clientChallenge};
      std::string all;
      for (const std::string& t : trace.texts()) all += t;
      for (const std::string& secret : secrets) {
        EXPECT_EQ(all.find(secret.substr(0, 6)), std::string::npos) << pbkdf2;
        EXPECT_EQ(all.find(testing_support::upperHex(secret.substr(0, 6))), std::string::npos)
            << pbkdf2;
      }
    }
    EXPECT_EQ(a.live_blocks(), 0);
    for (std::size_t i = 0; i < secrets.size(); ++i) {
      EXPECT_FALSE(a.anyFreedBlockHolds(secrets[i])) << "secret " << i << " pbkdf2=" << pbkdf2;
    }
  }
}

}  // namespace
}  // namespace Authentication::Client
