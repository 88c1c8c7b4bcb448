// Connect against the test server as a system of several servers: through
// the exported handles a host list whose first entry is down, the master
// when the business-suite mode asks for it, a database-name redirect and a
// requested site type; the numbers of the physical connections; a connect
// budget used up by a stalling member.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/logon_settings/testing/user_store_profiles.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_error_handle.h"

namespace ORVEX {
namespace {

using testing::connectAsSystemUser;
using testing::kSystemPassword;
using testing::kSystemUser;
using testing::SessionRuntime;
using testing::TestServerSystem;

struct Property {
  const char* name;
  const char* value;
};

struct SystemConnectCase {
  const char* name;
  std::vector<std::string> members;
  std::vector<const char*> hosts;  // the host list, by member name
  std::vector<Property> properties;
  ORVEX_Retcode result;
  std::int32_t errorCode;       // when the connect fails
  const char* connectedMember;  // when it succeeds: the only member with an open session
  std::vector<std::string> systemOptions = {};
};

class ConnectAgainstSystem : public ::testing::TestWithParam<SystemConnectCase> {};

TEST_P(ConnectAgainstSystem, ThroughTheExportedHandles) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  const SystemConnectCase& k = GetParam();
  TestServerSystem system(k.members, k.systemOptions);
  ASSERT_TRUE(system.started()) << system.output();
  std::string hosts;
  for (const char* member : k.hosts) {
    if (!hosts.empty()) hosts += ';';
    hosts += "127.0.0.1:" + std::to_string(system.port(member));
  }

  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  ORVEX_Environment environment(&runtime);
  ORVEX_Connection* connection = environment.createConnection();
  ASSERT_NE(connection, nullptr);
  ORVEX_ConnectProperties properties;
  for (const Property& p : k.properties) properties.setProperty(p.name, p.value);
  const ORVEX_Retcode rc =
      connection->connect(hosts.c_str(), "ignored", kSystemUser, kSystemPassword, properties);
  EXPECT_EQ(rc, k.result) << connection->error().getErrorText();
  if (k.result == ORVEX_NOT_OK) {
    EXPECT_EQ(connection->error().getErrorCode(), k.errorCode)
        << connection->error().getErrorText();
    EXPECT_FALSE(connection->isConnected());
  } else {
    EXPECT_TRUE(connection->isConnected());
    for (const std::string& member : k.members) {
      const std::string name = member.substr(0, member.find(','));
      EXPECT_TRUE(system.waitForOpenSessions(name, name == k.connectedMember ? 1 : 0))
          << name << "\n"
          << system.events();
    }
  }
  environment.releaseConnection(connection);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectAgainstSystem,
    ::testing::Values(
        SystemConnectCase{"FirstHostDown",
                          {"a,master,mode=down", "b,master,volume=2"},
                          {"a", "b"},
                          {},
                          ORVEX_OK,
                          0,
                          "b"},
        SystemConnectCase{"OnlyHostsDown",
                          {"a,mode=down", "b,master,mode=down"},
                          {"a", "b"},
                          {},
                          ORVEX_NOT_OK,
                          -10709,
                          nullptr},
        SystemConnectCase{"SecondarySiteAskedFor",
                          {"a,master", "b,site=2,site_type=2,master"},
                          {"a", "b"},
                          {{"SITETYPE", "SECONDARY"}},
                          ORVEX_OK,
                          0,
                          "b"},
        SystemConnectCase{"NoServerOfTheSiteType",
                          {"a,master", "b,volume=2"},
                          {"a", "b"},
                          {{"SITETYPE", "SECONDARY"}},
                          ORVEX_NOT_OK,
                          -10724,
                          nullptr},
        SystemConnectCase{"MasterInBusinessSuiteMode",
                          {"a,volume=1", "b,master,volume=2"},
                          {"a"},
                          {{"SQLMODE", "TESSANCORVID"}},
                          ORVEX_OK,
                          0,
                          "b",
                          {"--reply-option", "ClientDistributionMode:INT:2"}},
        SystemConnectCase{"DatabaseOnAnotherMember",
                          {"a,master,db=DB1=@b", "b,volume=2,db=DB1"},
                          {"a"},
                          {{"DATABASENAME", "DB1"}},
                          ORVEX_OK,
                          0,
                          "b"},
        SystemConnectCase{
            "UnparsableServerList", {"a,master"}, {}, {}, ORVEX_NOT_OK, -10719, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

// The server list, user and password of a user-store profile (its first
// server down), with nothing but KEY given to the exported connect.
TEST(ConnectAgainstSystemSessions, AUserStoreKeyNamesServersAndCredentials) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,mode=down", "b,master,volume=2"});
  ASSERT_TRUE(system.started()) << system.output();
  testing::UserStoreHome home("connecthost");
  testing::UserStoreHome::writeProfile("connecthost", "SYSTEMKEY",
                                       system.hostList({"a", "b"}).c_str(), kSystemUser,
                                       kSystemPassword, nullptr);

  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  ORVEX_Environment environment(&runtime);
  ORVEX_Connection* connection = environment.createConnection();
  ASSERT_NE(connection, nullptr);
  ORVEX_ConnectProperties properties;
  properties.setProperty("KEY", "SYSTEMKEY");
  EXPECT_EQ(connection->connect(properties), ORVEX_OK) << connection->error().getErrorText();
  EXPECT_TRUE(system.waitForOpenSessions("b", 1));
  properties.setProperty("KEY", "NOSUCHKEY");
  EXPECT_EQ(connection->connect(properties), ORVEX_NOT_OK);
  EXPECT_FALSE(connection->isConnected());
  environment.releaseConnection(connection);
}

TEST(ConnectAgainstSystemSessions, PhysicalConnectionsAreNumberedFromOneAlsoWhenOneFails) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,mode=down", "b,master,volume=2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Session::Connection& c = s.connection();
  ConnectProperties properties(c.getAllocator());
  const std::string hosts = system.hostList({"a", "b"});
  ASSERT_EQ(connectAsSystemUser(c, hosts, properties), ORVEX_OK) << c.error().getErrorText();
  ASSERT_TRUE(c.anchor());
  EXPECT_EQ(c.anchor()->getConnectionId(), 2);
  EXPECT_EQ(c.lastPhysicalConnectionNumber(), 2);
  EXPECT_EQ(c.timeStamps().lastConnect.valid, 1);
  // Without HEARTBEATTIME no idle ping follows the logon's two requests.
  EXPECT_EQ(system.requests("b"), 2);
  EXPECT_FALSE(c.settings().connectPending);
  s.release(c);
}

TEST(ConnectAgainstSystemSessions, AStallingMemberUsesUpTheConnectTimeoutAndNoMore) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master,mode=stall", "b,mode=stall", "c,volume=3"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Session::Connection& c = s.connection();
  ConnectProperties properties(c.getAllocator());
  properties.setProperty("CONNECTTIMEOUT", "800");
  const std::string hosts = system.hostList({"a", "b", "c"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connectAsSystemUser(c, hosts, properties), ORVEX_NOT_OK);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(c.error().getErrorCode(), -10709);
  EXPECT_NE(std::string(c.error().getErrorText()).find("connect timeout expired"),
            std::string::npos)
      << c.error().getErrorText();
  EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
  EXPECT_EQ(system.openSessions("c"), 0);
  s.release(c);
}

// HEARTBEATTIME: the anchor gets idle pings from the environment's worker,
// the first at once.
TEST(ConnectAgainstSystemSessions, HeartbeatTimeStartsIdlePings) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Session::Connection& c = s.connection();
  ConnectProperties properties(c.getAllocator());
  properties.setProperty("HEARTBEATTIME", "60");
  const std::string hosts = system.hostList({"a"});
  ASSERT_EQ(connectAsSystemUser(c, hosts, properties), ORVEX_OK) << c.error().getErrorText();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (system.requests("a") < 3 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(system.requests("a"), 3) << system.events();
  s.release(c);
}

// The connect's trace names the server list and the user, never the
// password, whatever the categories traced.
TEST(ConnectAgainstSystemSessions, TheTraceNeverShowsThePassword) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,mode=down", "b,master,volume=2"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  std::string text;
  {
    testing::CapturedTrace trace(s.runtime, {"SQL", "DISTRIBUTION", "DEBUG", "PACKET", "API"});
    Session::Connection& c = s.connection();
    ConnectProperties properties(c.getAllocator());
    properties.setProperty("CONNECTTIMEOUT", "20000");
    ASSERT_EQ(connectAsSystemUser(c, system.hostList({"a", "b"}), properties), ORVEX_OK)
        << c.error().getErrorText();
    s.release(c);
    text = trace.text();
  }
  EXPECT_NE(text.find("LOCATION: '"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find(kSystemUser), std::string::npos);
  EXPECT_EQ(text.find(kSystemPassword), std::string::npos);
}

// A redirect that cannot be followed opens nothing further: with
// IGNORETOPOLOGY runtime error 53; a port the redirect names beyond 65535
// (which a 16-bit port would wrap into another server's) runtime error 50.
TEST(ConnectAgainstSystemSessions, RedirectsThatCannotBeFollowedOpenNothingElse) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    const char* database;  // the db= of member a
    const char* ignoreTopology;
    const char* text;  // in the error text
  };
  const Case cases[] = {
      {"IgnoreTopology", "DB1=@b", "1", "cannot send database name"},
      {"PortBeyondRange", "DB1=127.0.0.1:70000", "0", "no reachable host left"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestServerSystem system({std::string("a,master,db=") + k.database, "b,volume=2,db=DB1"});
    ASSERT_TRUE(system.started()) << system.output();
    SessionRuntime s;
    Session::Connection& c = s.connection();
    ConnectProperties properties(c.getAllocator());
    properties.setProperty("DATABASENAME", "DB1");
    properties.setProperty("IGNORETOPOLOGY", k.ignoreTopology);
    const std::string hosts = system.hostList({"a"});
    EXPECT_EQ(connectAsSystemUser(c, hosts, properties), ORVEX_NOT_OK);
    EXPECT_EQ(c.error().getErrorCode(), -10709);
    EXPECT_NE(std::string(c.error().getErrorText()).find(k.text), std::string::npos)
        << c.error().getErrorText();
    EXPECT_EQ(c.lastPhysicalConnectionNumber(), 1);
    EXPECT_EQ(system.openSessions("b"), 0);
    s.release(c);
  }
}

}  // namespace
}  // namespace ORVEX
