// The request path of a connected logical connection against the test
// server system: a round trip through sqlaexecute on the primary, the send
// now / receive later form, and the failures of a transfer: a reply cut
// short, a stall ended by the communication time-out, a session the
// server dropped between two requests (the next request on the primary
// reconnects first), a send with no session left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/session_runtime.h"
#include "interfaces/orvex/impl/connection/testing/test_server_commands.h"
#include "interfaces/orvex/impl/connection/testing/test_server_system.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX {
namespace {

using testing::kSystemPassword;
using testing::kSystemUser;
using testing::SessionRuntime;
using testing::TestServerSystem;

constexpr std::uint8_t kExecuteDirect =
    static_cast<std::uint8_t>(Communication::Protocol::MessageType::EXECUTEDIRECT);

// A connection of its own runtime, connected to member "a" of a one-member
// system with the properties given.
class ConnectedToSystem {
 public:
  explicit ConnectedToSystem(
      std::initializer_list<std::pair<const char*, const char*>> settings = {})
      : system_({"a,master"}), c(s_.connection()), properties_(c.getAllocator()) {
    for (const auto& [name, value] : settings) properties_.setProperty(name, value);
  }
  // The reply gives its buffer back to the connection before it goes.
  ~ConnectedToSystem() {
    reply.release();
    s_.release(c);
  }

  ORVEX_Retcode connect() {
    const std::string hosts = system_.hostList({"a"});
    return c.connect(hosts.c_str(), EncodedString::NTS, kSystemUser, EncodedString::NTS,
                     kSystemPassword, EncodedString::NTS, ORVEX_StringEncodingType::Ascii,
                     properties_);
  }
  // sqlaexecute of `command` on `id` with `flags`.
  ORVEX_Retcode execute(const std::string& command, std::uint32_t flags = 0, std::int32_t id = 0) {
    RequestPacket request(nullptr, c.getAllocator());
    if (!testing::buildCommandRequest(c, request, error, command)) return ORVEX_NOT_OK;
    reply.release();
    return c.sqlaexecute(id, request, reply, flags, error, false, true);
  }
  const TestServerSystem& system() const { return system_; }

 private:
  TestServerSystem system_;
  SessionRuntime s_;

 public:
  Session::Connection& c;
  Error error{c.getAllocator()};
  ReplyPacket reply;

 private:
  ConnectProperties properties_;
};

TEST(RequestPathAgainstTestServer, RoundTripsOnThePrimaryAndInTwoSteps) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  ConnectedToSystem t;
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  const std::int32_t anchor = t.c.getAnchorConnectionId();

  ASSERT_EQ(t.execute("PING", REQUEST_RECORDS_LAST_EXECUTE), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.reply.getPhysicalConnectionId(), anchor);
  EXPECT_TRUE(t.reply.getFirstSegment(&t.c).isValid());
  EXPECT_EQ(t.c.settings().lastExecuteConnectionId, anchor);
  EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  // The reply came in the connection's own request buffer and gives it back.
  EXPECT_EQ(t.reply.getBufferLender(), t.c.asPacketConnection());

  // A reply larger than the request's buffer arrives in a buffer of its own.
  ASSERT_EQ(t.execute("SIZE 2000000"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.reply.getSize(), 2000000u);
  EXPECT_EQ(t.reply.getBufferLender(), nullptr);

  RequestPacket request(nullptr, t.c.getAllocator());
  ASSERT_TRUE(testing::buildCommandRequest(t.c, request, t.error, "PING"));
  const std::uint32_t none = 0;
  ASSERT_EQ(t.c.sqlasend(anchor, request, none, t.error), ORVEX_OK) << t.error.getErrorText();
  EXPECT_TRUE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  EXPECT_EQ(t.c.sqlareceive(0, request, t.reply, none, kExecuteDirect, false, t.error),
            ORVEX_NOT_OK);
  EXPECT_EQ(t.error.getErrorCode(), -10821);
  ASSERT_EQ(t.c.sqlareceive(anchor, request, t.reply, none, kExecuteDirect, false, t.error),
            ORVEX_OK)
      << t.error.getErrorText();
  EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
  EXPECT_EQ(t.reply.getPhysicalConnectionId(), anchor);
}

TEST(RequestPathAgainstTestServer, AFailedTransferReportsTheConnectionDown) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  struct Case {
    const char* name;
    const char* command;
    std::int32_t code;  // of the error reported
  };
  const Case cases[] = {
      {"reply cut short", "SIZE 5000 CUT 100", -10807},
      {"stall past the communication time-out", "STALL", -10807},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConnectedToSystem t({{"COMMUNICATIONTIMEOUT", "500"}, {"RECONNECT", "0"}});
    ASSERT_TRUE(t.system().started()) << t.system().output();
    ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.execute(k.command), ORVEX_NOT_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
    EXPECT_EQ(t.c.error().getErrorCode(), k.code);  // the connection's own copy
    EXPECT_FALSE(t.c.sendReceiveSteps().getCurrentPhysicalConnection());
    EXPECT_FALSE(t.c.isConnected());
    // Without RECONNECT the next request finds no session.
    EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
    EXPECT_EQ(t.error.getErrorCode(), -10821) << t.error.getErrorText();
  }
}

TEST(RequestPathAgainstTestServer, TheNextRequestAfterADroppedSessionReconnectsFirst) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  ConnectedToSystem t({{"COMMUNICATIONTIMEOUT", "2000"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  ASSERT_EQ(t.execute("PING CLOSE"), ORVEX_OK) << t.error.getErrorText();
  ASSERT_TRUE(t.system().waitForOpenSessions("a", 0));
  // The dropped session fails the next request; it is not repeated.
  EXPECT_EQ(t.execute("PING"), ORVEX_NOT_OK);
  const std::int32_t code = t.error.getErrorCode();
  EXPECT_TRUE(code == -10807 || code == -10108) << t.error.getErrorText();
  EXPECT_EQ(t.system().countEvents("command", "a"), 1) << t.system().events();
  // The request after it runs on a new session.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(t.execute("PING"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(t.c.isConnected());
  EXPECT_TRUE(t.system().waitForOpenSessions("a", 1));
}

}  // namespace
}  // namespace ORVEX
