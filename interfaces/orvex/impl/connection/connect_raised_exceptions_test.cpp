// An exception raised inside connect ends it with runtime error 129
// (-10910, "Internal Error: Unhandled exception ...") in the connection's
// error list and ORVEX_NOT_OK, before any physical connection is made:
// credentials that cannot be stored (a length below -1, an unknown
// encoding) raise while connect stores them.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"

namespace ORVEX {
namespace {

using testing::SessionRuntime;

TEST(ConnectRaisedExceptions, BecomeRuntimeError129) {
  struct Case {
    const char* name;
    std::int64_t passwordLength;
    ORVEX_StringEncodingType::Encoding encoding;
  };
  const Case cases[] = {
      {"PasswordLengthBelowMinusOne", -5, ORVEX_StringEncodingType::Ascii},
      {"UnknownEncoding", EncodedString::NTS, static_cast<ORVEX_StringEncodingType::Encoding>(77)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SessionRuntime s;
    Session::Connection& c = s.connection();
    const ConnectProperties none(c.getAllocator());
    EXPECT_EQ(c.connect("127.0.0.1:1", EncodedString::NTS, "user", EncodedString::NTS, "secret",
                        k.passwordLength, k.encoding, none),
              ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), -10910);
    EXPECT_EQ(std::string(c.error().getErrorText()).rfind("Internal Error: Unhandled exception", 0),
              0u)
        << c.error().getErrorText();
    EXPECT_EQ(c.lastPhysicalConnectionNumber(), 0);
    EXPECT_FALSE(c.isConnected());
    s.release(c);
  }
}

}  // namespace
}  // namespace ORVEX
