// The status holders: the number texts of a status, the composed text of a
// security package status (its major 0xd0000 and the package's text of the
// status), the setters' effect on the statuses, and the prefix that
// traceError changes only when the trace takes the entry.
#include "authentication/shared/gss/error.h"

#include <gtest/gtest.h>

#include <string>

#include "authentication/shared/security_interface/security_interface.h"
#include "authentication/shared/security_interface/testing/scripted_security_interface.h"
#include "crypto/shared/common/testing/trace_capture.h"

namespace Authentication::GSS {
namespace {

zqtc::allocator& allocator() { return zqtc::allocator::get_default(); }

std::string textOf(Error& error, const char* before = "untouched") {
  zqtc::string text(before, allocator());
  error.getErrorText(text);
  return text.c_str();
}

TEST(GSSError, ASecurityStatusReadsAsAGSSFailureWithThePackagesText) {
  Error error(allocator());
  error.setSecurityStatus(Security::status::target_unknown);
  EXPECT_TRUE(error.isError());
  EXPECT_EQ(error.getKind(), Error::Kind::SecurityStatus);
  EXPECT_EQ(error.getMajorStatus(), 0xd0000u);
  EXPECT_EQ(error.getMinorStatus(), 0x80090303u);
  EXPECT_EQ(textOf(error),
            "Kerberos error. Major: \"Miscellaneous failure [851968]\", minor: \"The specified "
            "target is unknown or unreachable [2148074243/-2146893053]\"");

  error.setSecurityStatus(0);  // clears
  EXPECT_FALSE(error.isError());
  EXPECT_EQ(error.getMajorStatus(), 0u);
  EXPECT_EQ(error.getMinorStatus(), 0u);
  EXPECT_EQ(textOf(error), "untouched");
}

TEST(GSSError, TextsGSSStatusesAndRoutineErrors) {
  Error error(allocator());
  error.setErrorText(nullptr, nullptr);
  EXPECT_EQ(error.getMajorStatus(), 0u);
  EXPECT_FALSE(error.isError());
  error.setErrorText(nullptr, "No GSS Provider.");
  EXPECT_EQ(textOf(error),
            "Kerberos error. Major: \"Miscellaneous failure [851968]\", minor: \" [0]\"");

  error.setGSSStatus(nullptr, 0x70000, 5);  // no credentials, a minor without a provider text
  EXPECT_EQ(textOf(error),
            "Kerberos error. Major: \"No credentials were supplied [458752]\", minor: \" [5]\"");
  EXPECT_STREQ(routineErrorText(0xd0000), "Miscellaneous failure");
  EXPECT_EQ(routineErrorText(16u << 16), nullptr);
  EXPECT_EQ(routineErrorText(19u << 16), nullptr);
  error.setGSSStatus(nullptr, 16u << 16, 0);
  zqtc::string major(allocator());
  error.getErrorText(major);  // fills the texts
  error.getMajorText(major);
  EXPECT_STREQ(major.c_str(), "");
}

TEST(GSSError, TraceErrorChangesThePrefixOnlyWhenTraced) {
  Error error(allocator());
  error.setSecurityStatus(Security::status::no_credentials);
  {
    const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error);
    error.traceError(Diagnose::TraceTopic::Warning, "Not traced: ", __FILE__, __LINE__);
  }
  EXPECT_EQ(textOf(error).rfind("Kerberos error. Major: ", 0), 0u);
  const Crypto::testing::TraceCapture trace(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning);
  error.traceError(Diagnose::TraceTopic::Warning, "Traced: ", __FILE__, __LINE__);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning,
                             "Traced: Major: \"Miscellaneous failure [851968]\""));
  EXPECT_EQ(textOf(error).rfind("Traced: Major: ", 0), 0u);
}

TEST(StatusNumber, UnsignedAndSignedWhenNegative) {
  const std::pair<std::uint32_t, const char*> cases[] = {{0, "0"},
                                                         {851968, "851968"},
                                                         {0x80090303, "2148074243/-2146893053"},
                                                         {0xFFFFFFFF, "4294967295/-1"}};
  for (const auto& [status, text] : cases) {
    zqtc::string out(allocator());
    Authentication::appendStatusNumber(out, status);
    EXPECT_STREQ(out.c_str(), text);
  }
}

}  // namespace
}  // namespace Authentication::GSS
