// The connection features and the reset against the test server: the list
// of a connected connection (what it negotiated, over its connect
// properties), the six keys of one whose sessions are gone; the reset
// after a lost session hands the next logon the anchor's server connection
// id and the reconnect wait time, which the new CONNECT carries.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

std::string feature(const ConnectProperties& features, const char* key) {
  const char* value = features.getProperty(key, nullptr);
  return value == nullptr ? "<absent>" : value;
}

TEST(FeaturesAgainstTestServer, WhatAConnectedConnectionNegotiated) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"LOCALE", "en"}},
                                       {"--capability", "XOpenXAProtocolSupported"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ConnectProperties features(t.c.getAllocator());
  ASSERT_EQ(t.c.getConnectionFeatures(features), ORVEX_OK) << t.c.error().getErrorText();
  const struct {
    const char* key;
    std::string value;
  } expected[] = {
      {"LOCALE", "en"},  // the connect properties, copied
      {"CURRENTUSER", testing::kSystemUser},
      {"COMPLETEARRAYEXECUTION", "1"},
      {"XA_TRANSACTION", "1"},
      {"RECONNECT", "1"},
      {"ISOLATIONLEVEL", "1"},
      {"COMPRESS", "0"},
      {"CONNECTIONID", std::to_string(t.c.anchor()->getServerConnectionId())},
      {"CURRENTLYCONNECTEDSERVER", t.system().hostList({"a"})},
      {"PACKETSIZE", std::to_string(t.c.anchor()->getPacketSize())},
      {"PARTITIONSELECTSTRATEGY", "ROUNDROBIN"},
      {"KTXENABLED", "<absent>"},
      {"PROXY_HOST", "<absent>"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(feature(features, key), value) << key;
}

TEST(FeaturesAgainstTestServer, ASessionLostKeepsSixKeysAndReportsIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t(
      {{"COMMUNICATIONTIMEOUT", "3000"}, {"DISTRIBUTION", "OFF"}, {"LOCALE", "en"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  t.stopSystem();
  EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
  ASSERT_FALSE(t.c.isConnected());
  ConnectProperties features(t.c.getAllocator());
  t.c.clearError();  // as the exported call does
  EXPECT_EQ(t.c.getConnectionFeatures(features), ORVEX_NOT_OK);
  EXPECT_EQ(t.c.error().getErrorCode(), -10821);
  EXPECT_EQ(feature(features, "DISTRIBUTION"), "OFF");
  EXPECT_EQ(feature(features, "CURRENTUSER"), testing::kSystemUser);
  EXPECT_EQ(feature(features, "LOCALE"), "<absent>");
}

TEST(ResetAgainstTestServer, TheReconnectTellsTheServerWhichSessionItTakesOver) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing_support::TemporaryDirectory directory;
  const std::string received = directory.file("received.jsonl");
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "3000"}},
                                       {"--received-file", received});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::int32_t first = t.c.anchor()->getServerConnectionId();
  ASSERT_EQ(t.execute("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"), ORVEX_OK);
  ASSERT_EQ(t.execute("ARM DROP"), ORVEX_OK);
  ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
  EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10108) << t.error.getErrorText();
  ASSERT_TRUE(t.c.isConnected());
  EXPECT_NE(t.c.anchor()->getServerConnectionId(), first);
  EXPECT_EQ(t.c.getTransactionIsolation(), 3);  // kept across the reset
  // The second CONNECT (connection 2) names the first session.
  const std::string log = testing_support::readWholeFile(received);
  const std::string option = "\"record\": \"connect-option\", \"connection\": 2, ";
  EXPECT_NE(log.find("\"name\": \"OriginalAnchorConnectionID\", \"type\": 3, \"value\": " +
                     std::to_string(first)),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"name\": \"ClientReconnectWaitTimeout\""), std::string::npos) << log;
  EXPECT_NE(log.find(option), std::string::npos) << log;
}

}  // namespace
}  // namespace ORVEX
