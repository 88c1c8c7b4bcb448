// Abort of the socket channel from another thread while the channel's own
// thread opens, receives and closes it: the abort reaches the socket of the
// moment or none, never one being destroyed, and still stops a receive
// that waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/socket_communication.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"

namespace ORVEX {
namespace {

using testing::Channel;
using testing::commandRequest;
using testing::LoopbackPeer;
using testing::PeerConnection;
using testing::raisedBy;
using testing::uriFor;
using Clock = std::chrono::steady_clock;

// Calls abort on `channel` from a thread of its own, as fast as it can,
// until the object dies.
class Aborter {
 public:
  explicit Aborter(SocketCommunication& channel)
      : thread_([this, &channel] {
          while (!stop_.load(std::memory_order_acquire)) {
            channel.abort();
            calls_.fetch_add(1, std::memory_order_relaxed);
          }
        }) {}
  ~Aborter() {
    stop_.store(true, std::memory_order_release);
    thread_.join();
  }
  Aborter(const Aborter&) = delete;
  Aborter& operator=(const Aborter&) = delete;
  long calls() const { return calls_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> calls_{0};
  std::thread thread_;
};

// The peer of each cycle: the initialization exchange, one request read,
// then the connection closed, so that the client's receive fails and
// closes the channel at once.
void closingAfterTheRequest(PeerConnection& c) {
  if (c.read(14).size() < 14) return;
  c.write(testing::initializationReply());
  (void)c.readPacket();
}

TEST(SocketCommunicationAbort, AnAbortFromAnotherThreadMeetsEveryCloseAndOpenSafely) {
  constexpr int kCycles = 150;
  LoopbackPeer peer(closingAfterTheRequest, kCycles);
  Channel channel(uriFor(peer.port()));
  int closedByReceive = 0;
  {
    const Aborter aborter(*channel);
    const auto until = Clock::now() + std::chrono::seconds(20);
    for (int cycle = 0; cycle < kCycles && Clock::now() < until; ++cycle) {
      // The abort may meet the connect or the initialization exchange and
      // fail the open: the channel is then closed, which is what counts.
      if (raisedBy([&] { channel->open(5000); }).code != 0) continue;
      const testing::RaisedError failed = raisedBy([&] {
        channel.send(commandRequest("PING"));
        (void)channel.receive(5000);
      });
      EXPECT_NE(failed.code, 0) << "cycle " << cycle;
      EXPECT_FALSE(channel->isConnected()) << "cycle " << cycle;
      if (failed.code != 0) ++closedByReceive;
    }
    EXPECT_GT(aborter.calls(), 0);
  }
  EXPECT_GT(closedByReceive, 0);
}

TEST(SocketCommunicationAbort, AnAbortStopsAReceiveThatWaitsForItsReply) {
  LoopbackPeer peer([](PeerConnection& c) {
    if (c.read(14).size() < 14) return;
    c.write(testing::initializationReply());
    (void)c.readPacket();
    c.waitForClose(std::chrono::seconds(30));  // no reply
  });
  Channel channel(uriFor(peer.port()));
  channel->open(5000);
  channel.send(commandRequest("PING"));
  const auto started = Clock::now();
  testing::RaisedError failed;
  {
    const Aborter aborter(*channel);
    failed = raisedBy([&] { (void)channel.receive(30000); });
  }
  EXPECT_EQ(failed.code, ERR_NETWORK_SOCKET_ABORTED().code()) << failed.message;
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  EXPECT_FALSE(channel->isConnected());
}

}  // namespace
}  // namespace ORVEX
