// The connection's transactions and session settings against the test
// server: commit and rollback seen from a second connection, the
// transaction state the replies report, the isolation level on the
// session, and the configured current schema, hostile names included.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/orvex_connect_properties.h"
#include "interfaces/orvex/orvex_connection.h"
#include "interfaces/orvex/orvex_environment.h"
#include "interfaces/orvex/orvex_error_handle.h"

namespace ORVEX {
namespace {

using Session::Connection;
using testing::kSystemPassword;
using testing::kSystemUser;
using testing::SessionRuntime;
using testing::TestServerSystem;

// One member with a table of one key column.
struct TransactionSystem {
  TransactionSystem() : system({"a,master"}) {}
  TestServerSystem system;
};

// A connection of `s` connected to member "a" with `properties`.
ORVEX_Retcode connectTo(Connection& c, const TestServerSystem& system,
                        ConnectProperties& properties) {
  const std::string hosts = system.hostList({"a"});
  return c.connect(hosts.c_str(), EncodedString::NTS, kSystemUser, EncodedString::NTS,
                   kSystemPassword, EncodedString::NTS, ORVEX_StringEncodingType::Ascii,
                   properties);
}

// The text of the SQL events of the log, in order.
std::vector<std::string> sqlTexts(const TestServerSystem& system) {
  std::vector<std::string> texts;
  const std::string log = system.events();
  const std::regex line("\"event\": \"sql\"[^\\n]*\"text\": \"((?:[^\"\\\\]|\\\\.)*)\"");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    texts.push_back((*it)[1].str());
  }
  return texts;
}

TEST(TransactionsAgainstSystem, CommitAndRollbackAsASecondConnectionSeesThem) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TransactionSystem t;
  ASSERT_TRUE(t.system.started()) << t.system.output();
  SessionRuntime s;
  Connection& writer = s.connection();
  Connection& other = s.connection();
  ConnectProperties properties(writer.getAllocator());
  properties.setProperty("AUTOCOMMIT", "0");
  ASSERT_EQ(connectTo(writer, t.system, properties), ORVEX_OK) << writer.error().getErrorText();
  ASSERT_EQ(connectTo(other, t.system, properties), ORVEX_OK) << other.error().getErrorText();
  const std::int32_t w = writer.anchor()->getConnectionId();
  const std::int32_t o = other.anchor()->getConnectionId();
  ASSERT_EQ(writer.executeSqlInternal("CREATE TABLE T (K INTEGER PRIMARY KEY)", w, false, true),
            ORVEX_OK)
      << writer.error().getErrorText();

  struct Case {
    bool commit;
    // The second connection's insert of the same key afterwards: refused
    // when the first one's row is there.
    ORVEX_Retcode otherInsert;
  };
  static constexpr Case CASES[] = {{false, ORVEX_OK}, {true, ORVEX_NOT_OK}};
  int key = 0;
  for (const Case& c : CASES) {
    const std::string insert = "INSERT INTO T VALUES (" + std::to_string(++key) + ")";
    ASSERT_EQ(writer.executeSqlInternal(insert.c_str(), w, false, true), ORVEX_OK)
        << writer.error().getErrorText();
    EXPECT_EQ(writer.getTransactionStatus(), static_cast<int>(TransactionState::WRITE));
    EXPECT_EQ(c.commit ? writer.commit() : writer.rollback(), ORVEX_OK)
        << writer.error().getErrorText();
    EXPECT_EQ(writer.getTransactionStatus(), static_cast<int>(TransactionState::NONE));
    EXPECT_EQ(other.executeSqlInternal(insert.c_str(), o, false, true), c.otherInsert)
        << c.commit << " " << other.error().getErrorText();
    EXPECT_EQ(other.rollback(), ORVEX_OK);
  }
  EXPECT_EQ(t.system.countEvents("commit", "a"), 1) << t.system.events();
  s.release(other);
  s.release(writer);
}

TEST(TransactionsAgainstSystem, IsolationLevelThroughTheExportedConnection) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TransactionSystem t;
  ASSERT_TRUE(t.system.started()) << t.system.output();
  ClientRuntime runtime(testing::physicalConnectionTestSetup());
  ORVEX_Environment environment(&runtime);
  ORVEX_Connection* connection = environment.createConnection();
  ASSERT_NE(connection, nullptr);
  ORVEX_ConnectProperties properties;
  const std::string hosts = t.system.hostList({"a"});
  ASSERT_EQ(connection->connect(hosts.c_str(), "ignored", kSystemUser, kSystemPassword, properties),
            ORVEX_OK)
      << connection->error().getErrorText();
  EXPECT_EQ(connection->setTransactionIsolation(3), ORVEX_OK) << connection->error().getErrorText();
  EXPECT_EQ(connection->getTransactionIsolation(), 3);
  EXPECT_EQ(connection->setTransactionIsolation(3), ORVEX_OK);  // in force: nothing sent
  EXPECT_EQ(sqlTexts(t.system),
            (std::vector<std::string>{"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"}));
  environment.releaseConnection(connection);
}

// A session that refuses the SET statement fails the change: the level
// and the ISOLATIONLEVEL property stay as they were.
TEST(TransactionsAgainstSystem, ARefusedIsolationLevelIsNotTakenAsSet) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TransactionSystem t;
  ASSERT_TRUE(t.system.started()) << t.system.output();
  SessionRuntime s;
  Connection& c = s.connection();
  ConnectProperties properties(c.getAllocator());
  ASSERT_EQ(connectTo(c, t.system, properties), ORVEX_OK) << c.error().getErrorText();
  const std::int32_t id = c.anchor()->getConnectionId();
  const std::string before = c.getConnectProperties().getProperty("ISOLATIONLEVEL", "<absent>");
  ASSERT_EQ(c.executeSqlInternal("ARM ERROR 9104", id, false, true), ORVEX_OK);
  EXPECT_EQ(c.setTransactionIsolation(2, false, false, true), ORVEX_NOT_OK);
  EXPECT_EQ(c.error().getErrorCode(), 9104);
  EXPECT_EQ(c.getTransactionIsolation(), 1);
  EXPECT_STREQ(c.getConnectProperties().getProperty("ISOLATIONLEVEL", "<absent>"), before.c_str());
  EXPECT_EQ(c.setTransactionIsolation(2, false, false, true), ORVEX_OK) << c.error().getErrorText();
  EXPECT_STREQ(c.getConnectProperties().getProperty("ISOLATIONLEVEL", nullptr), "2");
  s.release(c);
}

// Every configured schema is the name of a schema, sent as one delimited
// identifier: the server takes exactly that name (and reports it back),
// and a name that looks like SQL changes nothing else (the table is still
// there). An empty name and one too long as sent are refused unsent.
TEST(TransactionsAgainstSystem, ConfiguredCurrentSchemaHostileNamesIncluded) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* schema;
    ORVEX_Retcode result;
    std::vector<std::string> sent;  // as the log writes them (JSON escapes)
  };
  // The longest name: 127 bytes as sent, with its two quotes; one quote
  // more is sent twice and makes it too long.
  const std::string longest(125, 'S');
  const std::string tooLong = longest + "\"";
  const Case cases[] = {
      {"MYSCHEMA", ORVEX_OK, {"SET SCHEMA \\\"MYSCHEMA\\\""}},
      {"my schema", ORVEX_OK, {"SET SCHEMA \\\"my schema\\\""}},
      {"x\";DROP TABLE t;--", ORVEX_OK, {"SET SCHEMA \\\"x\\\"\\\";DROP TABLE t;--\\\""}},
      {"\"A\"", ORVEX_OK, {"SET SCHEMA \\\"\\\"\\\"A\\\"\\\"\\\""}},
      {"Ünïcode", ORVEX_OK, {"SET SCHEMA \\\"\\u00dcn\\u00efcode\\\""}},
      {longest.c_str(), ORVEX_OK, {"SET SCHEMA \\\"" + longest + "\\\""}},
      {tooLong.c_str(), ORVEX_NOT_OK, {}},
      {"", ORVEX_NOT_OK, {}},
  };
  for (const Case& c : cases) {
    TransactionSystem t;
    ASSERT_TRUE(t.system.started()) << t.system.output();
    SessionRuntime s;
    Connection& connection = s.connection();
    ConnectProperties properties(connection.getAllocator());
    Connection& setup = s.connection();
    ASSERT_EQ(connectTo(setup, t.system, properties), ORVEX_OK) << setup.error().getErrorText();
    ASSERT_EQ(setup.executeSqlInternal("CREATE TABLE t (k INTEGER)"), ORVEX_OK);
    properties.setProperty("CURRENTSCHEMA", c.schema);
    EXPECT_EQ(connectTo(connection, t.system, properties), c.result)
        << c.schema << " " << connection.error().getErrorText();
    if (c.result != ORVEX_OK) {
      EXPECT_EQ(connection.error().getErrorCode(), -10709) << c.schema;
      EXPECT_EQ(connection.error().getErrorCount(), 1u) << c.schema;
    } else {
      char schema[256] = {};
      std::int64_t length = 0;
      connection.getCurrentSchema(schema, ORVEX_StringEncodingType::UTF8, sizeof schema, &length);
      EXPECT_STREQ(schema, c.schema);
      EXPECT_EQ(connection.executeSqlInternal("INSERT INTO t VALUES (1)"), ORVEX_OK)
          << c.schema << " " << connection.error().getErrorText();
    }
    // Only a connect that succeeded records its time.
    EXPECT_EQ(connection.timeStamps().lastConnect.valid, c.result == ORVEX_OK ? 1 : 0) << c.schema;
    std::vector<std::string> sent = sqlTexts(t.system);
    ASSERT_FALSE(sent.empty()) << t.system.events();
    sent.erase(sent.begin());                   // the CREATE TABLE
    if (c.result == ORVEX_OK) sent.pop_back();  // the INSERT
    EXPECT_EQ(sent, c.sent) << c.schema << "\n" << t.system.events();
    s.release(connection);
    s.release(setup);
  }
}

// The packet and segment headers of the last request the system received,
// as its event log records them (the first 56 bytes, in hex); empty when
// there is none.
std::string lastRequestHeader(const TestServerSystem& system) {
  const std::string log = system.events();
  const std::regex line("\"event\": \"request\"[^\\n]*\"header\": \"([0-9a-f]*)\"");
  std::string hex;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    hex = (*it)[1].str();
  }
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// A transaction end's request to the anchor has the room of the anchor's
// packet size, the first time and when its segment is the one kept from
// the last: the server reads the room it was given.
TEST(TransactionsAgainstSystem, ATransactionEndHasTheAnchorsPacketRoom) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  namespace P = Communication::Protocol;
  constexpr std::uint32_t PACKET_SIZE = 2097152;  // twice the smallest
  testing::ConnectedSystemConnection t({{"PACKETSIZE", "2097152"}, {"AUTOCOMMIT", "0"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_EQ(t.c.anchor()->getPacketSize(), PACKET_SIZE);
  struct Case {
    const char* what;
    bool commit;
  };
  static constexpr Case CASES[] = {{"COMMIT", true},
                                   {"COMMIT again (the kept segment)", true},
                                   {"ROLLBACK", false},
                                   {"ROLLBACK again", false}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.commit ? t.c.commit() : t.c.rollback(), ORVEX_OK) << t.c.error().getErrorText();
    const std::string header = lastRequestHeader(t.system());
    ASSERT_EQ(header.size(), P::PacketHeader::SIZE + P::SegmentHeader::SIZE) << t.system().events();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());
    EXPECT_EQ(
        bytes[P::PacketHeader::SIZE + P::SegmentHeader::MESSAGE_TYPE],
        static_cast<std::uint8_t>(c.commit ? P::MessageType::COMMIT : P::MessageType::ROLLBACK));
    EXPECT_EQ(P::loadUInt32(bytes + P::PacketHeader::VARPART_SIZE),
              PACKET_SIZE - P::PacketHeader::SIZE);
  }
}

}  // namespace
}  // namespace ORVEX
