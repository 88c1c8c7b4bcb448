// Which error a failed transfer reports on a server of version 2.50, where
// a reconnect is not the answer to every failure: a failed send reconnects
// for a request that may be repeated below isolation level 2 and for a
// commit; a failed receive of an ordinary request is a connection-down
// error, whichever form of the request path met it. Sends fail through a
// communication error given to the physical connection; receives through
// a session the server closes without a reply. And the error a failed
// reconnect leaves: the communication error comes first, the reconnect's
// after it.
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/orvex/impl/connection/request_flags.h"
#include "interfaces/orvex/impl/connection/testing/connected_system_connection.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX {
namespace {

enum class Path { EXECUTE, SEND_THEN_RECEIVE };
enum class Failure { SEND, RECEIVE };

TEST(CommunicationErrorsAgainstTestServer, SendAndReceiveFailuresOfANewServer) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  constexpr std::uint32_t kRepeatable = REQUEST_REPEATABLE_BELOW_ISOLATION_2;
  constexpr std::uint32_t kCommit = 0x842;
  struct Case {
    const char* name;
    Path path;
    Failure failure;
    std::uint32_t flags;
    std::int32_t code;
  };
  const Case cases[] = {
      {"send, repeatable", Path::EXECUTE, Failure::SEND, kRepeatable, -10108},
      {"send, not repeatable", Path::EXECUTE, Failure::SEND, 0, -10807},
      {"receive, repeatable", Path::EXECUTE, Failure::RECEIVE, kRepeatable, -10807},
      {"receive of a commit", Path::EXECUTE, Failure::RECEIVE, kCommit, -10108},
      {"sqlasend, repeatable", Path::SEND_THEN_RECEIVE, Failure::SEND, kRepeatable, -10108},
      {"sqlareceive, repeatable", Path::SEND_THEN_RECEIVE, Failure::RECEIVE, kRepeatable, -10807},
  };
  testing::ConnectedSystemConnection t(
      {{"COMMUNICATIONTIMEOUT", "3000"}},
      {"--reply-option", "FullVersionString:STRING:2.00.050.00.1234567890"});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(t.connectAnew(), ORVEX_OK) << t.c.error().getErrorText();
    ASSERT_FALSE(t.c.fields().serverBeforeRevision40);
    const std::int32_t anchor = t.c.getAnchorConnectionId();
    if (k.failure == Failure::SEND) {
      RuntimeErrorRecord broken;
      const char text[] = "broken on purpose";
      broken.set(-10807, text, std::strlen(text));
      t.c.physicalConnections().findConnection(anchor)->setCommunicationError(broken);
    } else {
      ASSERT_EQ(t.execute("ARM CLOSE"), ORVEX_OK) << t.error.getErrorText();
    }
    RequestPacket request(nullptr, t.c.getAllocator());
    ASSERT_TRUE(testing::buildCommandRequest(t.c, request, t.error, "PING"));
    ORVEX_Retcode result = ORVEX_OK;
    if (k.path == Path::EXECUTE) {
      result = t.c.sqlaexecute(anchor, request, t.reply, k.flags, t.error, false, true);
    } else {
      result = t.c.sqlasend(anchor, request, k.flags, t.error);
      if (result == ORVEX_OK) {
        result = t.c.sqlareceive(
            anchor, request, t.reply, k.flags,
            static_cast<std::uint8_t>(Communication::Protocol::MessageType::EXECUTEDIRECT), false,
            t.error);
      }
    }
    EXPECT_EQ(result, ORVEX_NOT_OK);
    EXPECT_EQ(t.error.getErrorCode(), k.code) << t.error.getErrorText();
    EXPECT_EQ(t.c.error().getErrorCode(), k.code);
    EXPECT_EQ(t.c.isConnected(), k.code == -10108);
    EXPECT_EQ(t.c.lastFailureWasReceive(), k.failure == Failure::RECEIVE);
  }
}

TEST(CommunicationErrorsAgainstTestServer, AFailedReconnectLeavesTheErrorThatHappenedFirst) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing("system.py"));
  testing::ConnectedSystemConnection t({{"COMMUNICATIONTIMEOUT", "1000"}});
  ASSERT_TRUE(t.system().started()) << t.system().output();
  ASSERT_EQ(t.connect(), ORVEX_OK) << t.c.error().getErrorText();
  // The reconnect after the failure cannot log on any more.
  ASSERT_TRUE(t.system().setPassword("another password"));
  // The server stops in the middle of the commit's reply.
  ASSERT_EQ(t.execute("ARM STOP 20"), ORVEX_OK) << t.error.getErrorText();
  EXPECT_EQ(t.c.commit(), ORVEX_NOT_OK);
  const Error& error = t.c.error();
  EXPECT_EQ(error.getErrorCode(), -10807) << error.getErrorText();
  const std::string text = error.getErrorText();
  EXPECT_EQ(text.rfind("Connection down: [89009] ", 0), 0u) << text;
  // Why the reconnect failed follows it.
  ASSERT_GE(error.getErrorCount(), 2u);
  EXPECT_EQ(error.getErrorCode(1), 10) << error.getErrorText(1);
  EXPECT_FALSE(t.c.isConnected());
}

}  // namespace
}  // namespace ORVEX
