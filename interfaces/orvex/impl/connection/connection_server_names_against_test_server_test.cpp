// What the server named at logon, as the connection hands it on: the
// database name and the server's full version text of the CONNECT reply,
// kept until the connection closes.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX {
namespace {

using testing::kSystemPassword;
using testing::kSystemUser;

TEST(ConnectionServerNames, TheLogonsDatabaseNameAndServerVersionLastUntilClose) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::TestServerSystem system(
      {"a,master"}, {"--reply-option", "FullVersionString:STRING:2.00.050.00.1591211272",
                     "--reply-option", "DatabaseName:STRING:DB9"});
  ASSERT_TRUE(system.started()) << system.output();
  testing::SessionRuntime s;
  Session::Connection& c = s.connection();
  EXPECT_STREQ(c.getDatabaseName(), "");
  EXPECT_STREQ(c.getServerVersion(), "");
  ConnectProperties properties(c.getAllocator());
  const std::string hosts = system.hostList({"a"});
  ASSERT_EQ(
      c.connect(hosts.c_str(), EncodedString::NTS, kSystemUser, EncodedString::NTS, kSystemPassword,
                EncodedString::NTS, ORVEX_StringEncodingType::Ascii, properties),
      ORVEX_OK)
      << c.error().getErrorText();
  EXPECT_STREQ(c.getDatabaseName(), "DB9");
  EXPECT_STREQ(c.getServerVersion(), "2.00.050.00.1591211272");
  EXPECT_EQ(c.fields().serverRevision, 50);
  EXPECT_EQ(c.close(ORVEX::Connection::CloseMode::DISCONNECT), ORVEX_OK);
  EXPECT_STREQ(c.getDatabaseName(), "");
  EXPECT_STREQ(c.getServerVersion(), "");
  s.release(c);
}

}  // namespace
}  // namespace ORVEX
