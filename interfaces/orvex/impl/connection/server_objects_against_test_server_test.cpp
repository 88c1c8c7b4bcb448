// Drops of statements and cursors, the connection's own SQL and abort
// against the test server, which logs every drop it receives.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"

namespace ORVEX {
namespace {

using Session::Connection;
using Session::ResultSetId;
using Session::StatementId;
using testing::SessionRuntime;
using testing::TestServerSystem;

Connection& loggedOn(SessionRuntime& s, const TestServerSystem& system) {
  Connection& c = s.connection();
  const std::string host = system.hostList({"a"});
  ConnectProperties properties(c.getAllocator());
  EXPECT_EQ(testing::connectAsSystemUser(c, host, properties), ORVEX_OK)
      << c.error().getErrorText();
  return c;
}

// The log lines of `event` that name `id` (16 hex digits).
std::ptrdiff_t eventsNaming(const TestServerSystem& system, const char* event, const char* id,
                            bool lazy) {
  const std::string log = system.events();
  const std::regex line("\"event\": \"" + std::string(event) + "\"[^\\n]*" +
                        (lazy ? "\"lazy\": true[^\\n]*" : "") + "\"" + id + "\"");
  return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
}

TEST(StatementDropsAgainstTheServer, GoAloneOrWithTheNextRequestAsTheServerAllows) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  const struct {
    const char* name;
    std::vector<std::string> options;
    bool lazy;
  } cases[] = {
      {"server without lazy drops", {}, false},
      {"server with lazy drops", {"--flag-set", "2"}, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TestServerSystem system({"a,master"}, k.options);
    ASSERT_TRUE(system.started()) << system.output();
    SessionRuntime s;
    Connection& c = loggedOn(s, system);
    c.dropStatement(StatementId{0x1234, c.getAnchorConnectionId()});
    EXPECT_FALSE(c.error().hasError()) << c.error().getErrorText();
    EXPECT_EQ(eventsNaming(system, "drop-statement", "0000000000001234", false), k.lazy ? 0 : 1)
        << system.events();
    EXPECT_EQ(c.executeSqlInternal("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE",
                                   c.getAnchorConnectionId(), false, true),
              ORVEX_OK)
        << c.error().getErrorText();
    EXPECT_EQ(eventsNaming(system, "drop-statement", "0000000000001234", true), k.lazy ? 1 : 0)
        << system.events();
    s.release(c);
  }
}

// A statement drop asked for while a reply is being received waits for that
// reply and then goes out on its own. The statement layer asks for such
// drops from inside reply processing; here another thread asks while the
// server holds its reply back.
TEST(StatementDropsAgainstTheServer, AskedForDuringAReplyGoOutAfterIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = loggedOn(s, system);
  const std::int32_t anchor = c.getAnchorConnectionId();
  std::future<ORVEX_Retcode> delayed = std::async(std::launch::async, [&] {
    return c.executeSqlInternal("PING DELAY 1000", anchor, false, false);
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!c.sendReceiveSteps().isReceiveInProgress() && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  ASSERT_TRUE(c.sendReceiveSteps().isReceiveInProgress());
  c.dropStatement(StatementId{0x4321, anchor});
  EXPECT_EQ(c.serverObjects().deferredCount(), 1u);
  EXPECT_EQ(eventsNaming(system, "drop-statement", "0000000000004321", false), 0);
  ASSERT_EQ(delayed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(delayed.get(), ORVEX_OK) << c.error().getErrorText();
  EXPECT_EQ(c.serverObjects().deferredCount(), 0u);
  EXPECT_FALSE(c.error().hasError()) << c.error().getErrorText();
  const std::string log = system.events();
  const std::size_t ping = log.find("PING DELAY 1000");
  const std::size_t drop = log.find("0000000000004321");
  ASSERT_NE(ping, std::string::npos) << log;
  ASSERT_NE(drop, std::string::npos) << log;
  EXPECT_LT(ping, drop) << log;
  EXPECT_EQ(eventsNaming(system, "drop-statement", "0000000000004321", false), 1) << log;
  s.release(c);
}

TEST(CursorDropAgainstTheServer, SendsTheResultSetIdAndCountsIt) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = loggedOn(s, system);
  ResultSetId id;
  id.bytes[0] = 0x21;  // read back as a little-endian number
  id.connectionId = c.getAnchorConnectionId();
  Error error(c.getAllocator());
  EXPECT_EQ(c.closeCursor(id, error), ORVEX_OK) << error.getErrorText();
  EXPECT_EQ(eventsNaming(system, "close-result-set", "0000000000000021", false), 1)
      << system.events();
  EXPECT_EQ(c.getCounter(14), 1u);
  s.release(c);
}

TEST(OwnSqlAgainstTheServer, LeavesTheConnectionsErrorsAloneUnlessItFails) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  const std::string tooLong(2 * 1024 * 1024, 'X');
  const struct {
    const char* name;
    const char* sql;
    ORVEX_Retcode result;
    std::int32_t code;
  } cases[] = {
      {"accepted", "SET TRANSACTION AUTOCOMMIT DDL OFF", ORVEX_OK, 0},
      {"query of a table that is not there", "SELECT 1 FROM DUMMY", ORVEX_NOT_OK, 9101},
      {"not a statement", "SET NOTHING", ORVEX_NOT_OK, 9101},
      // No room for the text: the COMMAND part goes empty.
      {"text beyond the packet", tooLong.c_str(), ORVEX_NOT_OK, 9001},
  };
  SessionRuntime s;
  Connection& c = loggedOn(s, system);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.clearError();
    EXPECT_EQ(c.executeSqlInternal(k.sql, c.getAnchorConnectionId(), false, true), k.result);
    EXPECT_EQ(c.error().getErrorCode(), k.code) << c.error().getErrorText();
    EXPECT_TRUE(c.isConnected());
  }
  s.release(c);
}

TEST(AbortAgainstTheServer, EndsACallBlockedInItsReceiveFromAnotherThread) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  TestServerSystem system({"a,master"});
  ASSERT_TRUE(system.started()) << system.output();
  SessionRuntime s;
  Connection& c = loggedOn(s, system);
  EXPECT_EQ(c.abort(), ORVEX_NO_DATA_FOUND);
  // The server answers nothing for 20 s; only the abort ends the wait.
  std::future<ORVEX_Retcode> blocked = std::async(std::launch::async, [&] {
    return c.executeSqlInternal("STALL 20000", c.getAnchorConnectionId(), false, false);
  });
  // An abort that comes before the transfer began may be spent on the
  // send; abort again until the call returns, within a bound.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool abortedInUse = false;
  while (blocked.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < until) {
    if (c.abort() == ORVEX_OK) abortedInUse = true;
  }
  EXPECT_TRUE(abortedInUse);
  ASSERT_EQ(blocked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(blocked.get(), ORVEX_NOT_OK);
  EXPECT_NE(c.error().getErrorCode(), 0);
  s.release(c);
}

}  // namespace
}  // namespace ORVEX
