// Every reply of the test server's catalogue (well-formed and malformed),
// sent by the test server over a real socket and received by the channel:
// what the channel hands on must read, through reply validation, exactly as
// the test server's codec reads the reply; what the channel refuses must be
// a reply the codec refuses too, or one the transport itself never hands on
// (a skipped packet, a packet shorter than its two headers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/protocol/testing/reply_catalogue.h"
#include "interfaces/orvex/impl/protocol/testing/reply_reading.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"

namespace ORVEX {
namespace {

using testing::Bytes;
using testing::Channel;
using testing::commandRequest;

TEST(MalformedRepliesOverASocket, TheChannelHandsOnWhatTheCodecReadsAndRefusesTheRest) {
  ORVEX_SKIP_UNLESS(testing::testServerMissing());
  const std::vector<Communication::Protocol::testing::NamedReply> replies =
      Communication::Protocol::testing::replyCatalogue();
  ASSERT_GT(replies.size(), 150u) << "the codec bridge printed too few replies";
  testing::PeerProcess server("serve", testing::serverArguments());
  ASSERT_NE(server.port(), 0) << server.output();
  int handedOn = 0;
  int refused = 0;
  for (const auto& r : replies) {
    Channel channel(testing::uriFor(server.port()));
    channel->open(5000);
    // A first reply passes the first-reply check, so that the catalogue's
    // own session ids and counts reach the reading.
    channel.send(commandRequest("PING"));
    channel.receive();
    channel.send(commandRequest("REPLY " + r.name + " CLOSE"));
    Bytes received;
    const testing::RaisedError e = testing::raisedBy([&] { received = channel.receive(5000); });
    const std::string theirs = Communication::Protocol::testing::comparedLines(r.reading);
    if (e.code != 0) {
      ++refused;
      // Function code 17 is not an answer: it is skipped, and then the
      // server closes. A packet without a first segment header (the
      // empty reply of 32 bytes) is never handed on: the channel reads 56
      // header bytes first.
      const bool skipped = r.bytes.size() >= 48 && r.bytes[46] == 17 && r.bytes[47] == 0;
      const bool headerless = r.bytes.size() < 56;
      if (!skipped && !headerless) {
        EXPECT_EQ(theirs, "invalid\nend\n") << r.name << " refused: " << e.message;
      }
      continue;
    }
    ++handedOn;
    EXPECT_EQ(Communication::Protocol::testing::readReply(received), theirs) << r.name;
  }
  EXPECT_GT(handedOn, 30);
  EXPECT_GT(refused, 10);
}

}  // namespace
}  // namespace ORVEX
