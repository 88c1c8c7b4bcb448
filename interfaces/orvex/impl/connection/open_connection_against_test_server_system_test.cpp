// Further physical connections of a connected logical connection, against
// the test server system: a session on another volume, the refusals (the
// anchor's own volume, a second session for one volume, no anchor, a
// volume the topology does not know), and the hint-routed session to a
// secondary site that cannot be reached: backed off, with the anchor's
// volume serving instead, and no second attempt while the back-off runs;
// the connection's dump in the distribution trace after a new session.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"

namespace ORVEX {
namespace {

using testing::connectAsSystemUser;
using testing::SessionRuntime;
using testing::TestServerSystem;

TEST(OpenConnectionAgainstSystem, AnotherVolumeAndTheRefusals) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master,volume=1", "b,volume=2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Session::Connection& c = s.connection();

  // Not connected: the topology is empty.
  EXPECT_EQ(c.openConnection(SiteTypeVolumeId{2, SITE_TYPE_PRIMARY}, c.error(), false), 0);
  EXPECT_NE(std::string(c.error().getErrorText()).find("no reachable host left"),
            std::string::npos);

  ASSERT_EQ(connectAsSystemUser(c, system.hostList({"a"}), ConnectProperties(c.getAllocator())),
            ORVEX_OK)
      << c.error().getErrorText();
  struct Case {
    const char* name;
    SiteTypeVolumeId target;
    std::int32_t result;
    const char* text;  // in the error text when the result is 0
  };
  const Case cases[] = {
      {"AnotherVolume", {2, SITE_TYPE_PRIMARY}, 2, nullptr},
      {"ThatVolumeAgain", {2, SITE_TYPE_PRIMARY}, 0, "Attempt to open multiple"},
      {"TheAnchorsVolume", {1, SITE_TYPE_PRIMARY}, 0, "Cannot reconnect anchor connection"},
      {"AnUnknownVolume", {7, SITE_TYPE_PRIMARY}, 0, "no reachable host left"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c.clearError();
    EXPECT_EQ(c.openConnection(k.target, c.error(), false), k.result) << c.error().getErrorText();
    if (k.text != nullptr) {
      EXPECT_NE(std::string(c.error().getErrorText()).find(k.text), std::string::npos)
          << c.error().getErrorText();
    }
  }
  EXPECT_TRUE(system.waitForOpenSessions("b", 1));
  EXPECT_EQ(c.physicalConnections().size(), 2u);
  s.release(c);
  EXPECT_TRUE(system.waitForOpenSessions("b", 0));
}

TEST(OpenConnectionAgainstSystem, AnUnreachableSecondarySiteBacksOffToTheAnchor) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master,volume=1", "b,site=2,volume=1,site_type=2,mode=down"},
                          {"--reply-option", "ClientDistributionMode:INT:2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Session::Connection& c = s.connection();
  ASSERT_EQ(connectAsSystemUser(c, system.hostList({"a"}), ConnectProperties(c.getAllocator())),
            ORVEX_OK)
      << c.error().getErrorText();
  const std::int32_t anchor = c.getAnchorConnectionId();
  const SiteTypeVolumeId secondary{1, SITE_TYPE_SECONDARY};
  EXPECT_EQ(c.openConnection(secondary, c.error(), false), anchor) << c.error().getErrorText();
  ASSERT_NE(c.topology().hintRoutingBackoff(), nullptr);
  const std::int32_t numbered = c.lastPhysicalConnectionNumber();
  // While the back-off runs no session is even made.
  c.clearError();
  EXPECT_EQ(c.openConnection(secondary, c.error(), false), anchor);
  EXPECT_EQ(c.lastPhysicalConnectionNumber(), numbered);
  s.release(c);
}

// After the new session is added, the distribution trace at INFO holds the
// connection's dump, which lists it with the site its topology names and
// the anchor as the master's; the connect and the open name the channel.
TEST(OpenConnectionAgainstSystem, ANewSessionIsFollowedByTheConnectionDump) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master,volume=1", "b,volume=2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  std::string text;
  {
    testing::CapturedTrace trace(s.runtime, {"DISTRIBUTION", "SQL"});
    Session::Connection& c = s.connection();
    ASSERT_EQ(connectAsSystemUser(c, system.hostList({"a"}), ConnectProperties(c.getAllocator())),
              ORVEX_OK)
        << c.error().getErrorText();
    EXPECT_EQ(c.openConnection(SiteTypeVolumeId{2, SITE_TYPE_PRIMARY}, c.error(), false), 2)
        << c.error().getErrorText();
    text = trace.text();
    s.release(c);
  }
  const std::regex channel(
      "\nCONNECTION HANDLE : \\[0x0*[1-9a-f][0-9a-f]*\\]\nSERVER            : ");
  EXPECT_TRUE(std::regex_search(text, channel)) << text;
  const std::size_t opened = text.find("::DISTRIBUTED CONNECT");
  ASSERT_NE(opened, std::string::npos) << text;
  const std::regex openedChannel(
      "\n  CONNECTION HANDLE : 0x0*[1-9a-f][0-9a-f]*\n  PACKET SIZE       : ");
  EXPECT_TRUE(std::regex_search(text.substr(opened), openedChannel)) << text.substr(opened);
  const std::size_t dump = text.find("==CONNECTION TRACE - ", opened);
  ASSERT_NE(dump, std::string::npos) << text.substr(opened);
  const std::size_t end = text.find("==END CONNECTION TRACE", dump);
  ASSERT_NE(end, std::string::npos);
  const std::string block = text.substr(dump, end - dump);
  EXPECT_NE(block.find("  # PHYSICAL CONNS    : 2\n"), std::string::npos) << block;
  const std::regex anchor(
      "\\]\n  \\[CONNECTED - MASTER\\]\n  CONNECTED AT        : 2[^\n]+\n"
      "  LOCATION[^\n]+\n  SERVER CONNECTION ID: [0-9]+\n"
      "  CLIENT CONNECTION ID: 1\n");
  EXPECT_TRUE(std::regex_search(block, anchor)) << block;
  EXPECT_NE(block.find("  [CONNECTED]\n  CONNECTED AT        : 2"), std::string::npos) << block;
  EXPECT_NE(block.find("  CLIENT CONNECTION ID: 2\n  SITE TYPE           : PRIMARY\n"
                       "  SITE ID             : 1\n  VOLUME ID           : 2\n"),
            std::string::npos)
      << block;
}

}  // namespace
}  // namespace ORVEX
