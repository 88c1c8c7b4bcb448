// The factory (which type numbers make which method, with or without a
// logon name) and what every method shares: the logon name rules and the
// base behaviour of the optional operations.
#include "authentication/client/manager/method_factory.h"

#include <gtest/gtest.h>

#include <string>

#include "authentication/client/manager/method_session_cookie.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/testing/trace_capture.h"

namespace Authentication::Client {
namespace {

TEST(MethodFactory, MakesTheMethodOfEachTypeThatIsBuilt) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  struct Case {
    std::int32_t type;
    const char* withName;     // wire name of the method made with a logon name
    const char* withoutName;  // and without one ("" : none)
    bool keepsName;           // the method holds the logon name given
  };
  const Case cases[] = {
      {0, "", "", false},
      {MethodType::SCRAMSHA256, "SCRAMSHA256", "", true},
      {MethodType::GSS, "GSS", "GSS", true},
      {MethodType::SAML, "SAML", "SAML", false},
      {MethodType::TessanLogon, "TessanLogon", "TessanLogon", false},
      {MethodType::SessionCookie, "SessionCookie", "SessionCookie", false},
      {MethodType::SPNEGO, "", "", false},
      {MethodType::JWT, "JWT", "JWT", false},
      {MethodType::LDAP, "LDAP", "", true},
      {MethodType::SCRAMPBKDF2SHA256, "SCRAMPBKDF2SHA256", "", true},
      {10, "", "", false},
  };
  for (const Case& c : cases) {
    for (const bool named : {true, false}) {
      const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION,
                                                Diagnose::TraceTopic::DebugFull);
      const zqtc::allocated_ptr<Method> method =
          createMethod(c.type, named ? "alice" : nullptr, named ? 5 : 0, a);
      const std::string expected = named ? c.withName : c.withoutName;
      EXPECT_EQ(method ? method->getName() : "", expected) << c.type << " named=" << named;
      if (method) {
        EXPECT_EQ(method->getType(), c.type);
        EXPECT_EQ(method->getLogonName().c_str(), std::string(named && c.keepsName ? "alice" : ""));
      }
      EXPECT_EQ(trace.contains(Diagnose::TraceTopic::Warning, "SPNEGO not supported at client"),
                c.type == MethodType::SPNEGO)
          << c.type;
    }
  }
}

TEST(MethodFactory, ALogonNameIsTakenOnceAndThenOnlyCompared) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  MethodSessionCookie::Initiator method(a, nullptr, 0);
  struct Step {
    const char* name;
    std::size_t length;
    bool result;
    const char* kept;  // the method's name afterwards
  };
  const Step steps[] = {
      {nullptr, 3, false, ""},       {"alice", 0, false, ""},      {"alice", 5, true, "alice"},
      {"alice", 5, true, "alice"},   {"alicf", 5, false, "alice"}, {"alic", 4, false, "alice"},
      {"alice!", 6, false, "alice"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(method.setLogonName(s.name, s.length), s.result)
        << (s.name == nullptr ? "(null)" : s.name) << " " << s.length;
    EXPECT_STREQ(method.getLogonName().c_str(), s.kept);
  }
  EXPECT_TRUE(method.setLogonName("alice"));
  EXPECT_FALSE(method.setLogonName(static_cast<const char*>(nullptr)));
}

// A method that keeps every base behaviour.
class BaseBehaviour final : public Method {
 public:
  explicit BaseBehaviour(zqtc::allocator& a) : Method(a, 42, "BASE") {}
  bool isApplicable(const CodecParameterList&) const override { return false; }
  bool evaluate(const CodecParameterList&, Crypto::ReferenceBuffer&, EvalStatus&) override {
    return false;
  }
  bool isCompleted() const noexcept override { return false; }
  bool isAuthenticated() const noexcept override { return false; }
};

TEST(MethodFactory, TheBaseBehaviourOfTheOptionalOperations) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  BaseBehaviour method(a);
  EXPECT_TRUE(method.setPlainVerifier("ignored", 7));
  const std::uint8_t oid[] = {0x2A, 0x86, 0x48};
  EXPECT_FALSE(method.setMechanism(oid, sizeof oid));
  EXPECT_EQ(method.getSessionCookie(), nullptr);
  EXPECT_TRUE(method.checkTicketPrefix());
  zqtc::string text(a);
  method.getErrorText(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(method.getType(), 42);
  EXPECT_STREQ(method.getName(), "BASE");
}

}  // namespace
}  // namespace Authentication::Client
