// The lines a physical connection writes when it opens and closes.
#include <gtest/gtest.h>

#include <string>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/testing/captured_trace.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_server_session.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace ORVEX {
namespace {

TEST(CloseStatisticsTraceTest, OnlyAConnectedSessionWritesItsOpenCloseAndStatisticsLines) {
  testing::LoopbackPeer peer([](testing::PeerConnection& connection) {
    connection.read(14);
    connection.write(testing::initializationReply());
    connection.waitForClose();
  });
  testing::PhysicalSession s(peer.port());
  testing::CapturedTrace trace(s.runtime, {"DISTRIBUTION"});
  const std::string banner = trace.text();
  s.connection->close();  // never opened: nothing
  EXPECT_EQ(trace.text(), banner);

  Error error(s.runtime.getAllocator());
  InitializationReplyInfo info;
  ASSERT_EQ(s.connection->open(info, error, s.budget(5000)), 0) << error.getErrorText();
  s.connection->setServerConnectionId(200123);
  s.connection->close();
  const std::string text = trace.text();
  const char* lines[] = {
      "::PHYSICAL CONNECTION OPEN ",
      "::PHYSICAL CONNECTION CLOSE ",
      "CLOSING SERVER CONNECTION ID: 200123\n",
      "NUM RECV ON PCONN: 0, SUM RECV TIME: 0 MSEC\n",
      "DATA RECV ON PCONN: 0.00 MB\n",
      "NUM SEND ON PCONN: 0, SUM SEND TIME: 0 MSEC\n",
      "DATA SENT ON PCONN: 0.00 MB\n",
      "SERVER PROCESSING TIME ON PCONN: 0 MSEC\n",
  };
  std::size_t at = 0;
  for (const char* line : lines) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found;
  }
  s.connection->close();  // a second close: nothing more
  EXPECT_EQ(trace.text(), text);
}

}  // namespace
}  // namespace ORVEX
