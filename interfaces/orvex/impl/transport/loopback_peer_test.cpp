// The loopback peer's reads, which the tests and benchmarks take requests
// with: a packet larger than one receive comes whole and in order, however
// the client cuts its sends; a packet or a read the client ends early by
// closing gives what came; a read "until the client closes" with a length
// no buffer could hold gives every byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"

namespace ORVEX {
namespace {

using testing::LoopbackPeer;
using testing::PeerBytes;
using testing::PeerConnection;

// A connection to the peer on `port`, closed when it dies.
class Client {
 public:
  explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  // Sends `bytes` in sends of at most `cut` bytes.
  void send(const PeerBytes& bytes, std::size_t cut) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min(cut, bytes.size() - at);
      const ssize_t sent = ::send(fd_, bytes.data() + at, n, MSG_NOSIGNAL);
      ASSERT_GT(sent, 0);
      at += static_cast<std::size_t>(sent);
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// 32 header bytes announcing `announced` bytes of varpart, and `body`
// patterned bytes behind them.
PeerBytes packetOf(std::uint32_t announced, std::size_t body) {
  PeerBytes packet(32 + body);
  for (std::size_t i = 0; i < packet.size(); ++i) {
    packet[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  }
  std::memcpy(packet.data() + 12, &announced, 4);
  return packet;
}

TEST(LoopbackPeerTest, ReadPacketTakesThePacketWholeOrWhatCameBeforeTheClientClosed) {
  struct Case {
    const char* name;
    std::size_t body;  // varpart bytes sent
    std::uint32_t announced;
    std::size_t cut;  // the largest send
  };
  const Case cases[] = {
      {"header only", 0, 0, 32},
      {"one byte", 1, 1, 4096},
      {"several receives, one send", (3u << 20) + 5, (3u << 20) + 5, std::size_t{64} << 20},
      {"several receives, small sends", (2u << 20) + 3, (2u << 20) + 3, 65521},
      {"exactly one receive piece", 1u << 20, 1u << 20, 7000},
      {"closed within the varpart", 1000, 5000, 333},
      {"closed past a receive piece", (1u << 20) + 77, (4u << 20), 1u << 16},
      {"closed within the header", 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerBytes sent = packetOf(c.announced, c.body);
    if (std::strcmp(c.name, "closed within the header") == 0) sent.resize(20);
    PeerBytes taken;
    LoopbackPeer peer([&taken](PeerConnection& connection) { taken = connection.readPacket(); });
    Client client(peer.port());
    ASSERT_TRUE(client.connected());
    client.send(sent, c.cut);
    client.close();
    peer.join();
    ASSERT_EQ(taken.size(), sent.size());
    EXPECT_TRUE(taken == sent);
  }
}

TEST(LoopbackPeerTest, AReadUntilTheClientClosesTakesEveryByteInOrder) {
  const PeerBytes sent = packetOf(0, (5u << 20) + 11);
  PeerBytes first;
  PeerBytes rest;
  LoopbackPeer peer([&](PeerConnection& connection) {
    first = connection.read(14);
    rest = connection.read(std::numeric_limits<std::size_t>::max() / 2);
  });
  Client client(peer.port());
  ASSERT_TRUE(client.connected());
  client.send(sent, 100000);
  client.close();
  peer.join();
  ASSERT_EQ(first.size() + rest.size(), sent.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), sent.begin()));
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), sent.begin() + 14));
}

}  // namespace
}  // namespace ORVEX
