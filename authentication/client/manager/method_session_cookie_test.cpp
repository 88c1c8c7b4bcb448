// The session cookie method: the verifier sent as set, the empty final
// token, the logon name it needs, and its states.
#include "authentication/client/manager/method_session_cookie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authentication/client/manager/testing/server_tokens.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/testing/trace_capture.h"

namespace Authentication::Client {
namespace {

using MethodSessionCookie::Initiator;
using testing::evaluateWith;
using testing::parametersOf;
using testing::tokenOf;

TEST(MethodSessionCookie, SendsTheVerifierAsSetThenEmptyFinalTokens) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  Initiator method(a, nullptr, 0);
  ASSERT_TRUE(method.setLogonName("user"));
  const std::string verifier = std::string(32, 'c') + "1234@host.example";
  ASSERT_TRUE(method.setPlainVerifier(verifier.data(), verifier.size()));
  struct Step {
    std::string reply;
    EvalStatus status;
    std::vector<std::string> token;
    Initiator::State state;
  };
  const Step steps[] = {
      {"", EvalStatus::Continue, {"SessionCookie", verifier}, Initiator::COMPLETED},
      {tokenOf({"SessionCookie", "any"}),
       EvalStatus::Completed,
       {"SessionCookie", ""},
       Initiator::AUTHENTICATED},
      {tokenOf({"SessionCookie", "more"}),
       EvalStatus::Completed,
       {"SessionCookie", ""},
       Initiator::AUTHENTICATED},
  };
  for (const Step& s : steps) {
    EvalStatus status = EvalStatus::Initial;
    std::string produced;
    EXPECT_TRUE(evaluateWith(method, s.reply, status, &produced));
    EXPECT_EQ(status, s.status);
    EXPECT_EQ(parametersOf(produced), s.token);
    EXPECT_EQ(method.getState(), s.state);
    EXPECT_TRUE(method.isCompleted());
  }
  EXPECT_TRUE(method.isAuthenticated());
}

TEST(MethodSessionCookie, WithoutALogonNameItFailsAndStaysFailed) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  Initiator method(a, nullptr, 0);
  ASSERT_TRUE(method.setPlainVerifier("cookie", 6));
  const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull);
  EvalStatus status = EvalStatus::Initial;
  EXPECT_FALSE(evaluateWith(method, "", status));
  EXPECT_EQ(status, EvalStatus::Error);
  EXPECT_EQ(method.getState(), Initiator::ERROR);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Error, "Empty logon name"));
  ASSERT_TRUE(method.setLogonName("user"));
  EXPECT_FALSE(evaluateWith(method, tokenOf({"SessionCookie", "x"}), status));
  for (const std::string& line : trace.texts()) {
    EXPECT_EQ(line.find("cookie"), std::string::npos) << line;
  }
}

TEST(MethodSessionCookie, AppliesToTwoParametersUnderItsNameAndRefusesAnEmptyVerifier) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  Initiator method(a, nullptr, 0);
  EXPECT_FALSE(method.setPlainVerifier(nullptr, 4));
  EXPECT_FALSE(method.setPlainVerifier("x", 0));
  struct Case {
    std::vector<std::string> reply;
    bool applicable;
  };
  const Case cases[] = {{{"SessionCookie", ""}, true},
                        {{"SessionCookie"}, false},
                        {{"SessionCookie", "a", "b"}, false},
                        {{"sessioncookie", "a"}, false}};
  for (const Case& c : cases) {
    const std::string token = tokenOf(c.reply);
    CodecParameterList views;
    ASSERT_TRUE(CodecParameterReader::read(token.data(), token.size(), views));
    EXPECT_EQ(method.isApplicable(views), c.applicable) << c.reply.size();
  }
}

}  // namespace
}  // namespace Authentication::Client
