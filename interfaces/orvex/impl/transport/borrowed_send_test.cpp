// A request whose buffer has holes for borrowed bytes leaves the socket
// channel as the same bytes as the request with those bytes in place: over
// the plain socket in gathered sends (also when the system call moves a
// few bytes at a time or is interrupted), and compressed from the filled
// buffer. Each way runs on a connection of its own to a loopback peer that
// keeps every byte after the initialization exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "platform/testing/scoped_system_call.h"

namespace ORVEX {
namespace {

namespace P = Communication::Protocol;
using testing::Bytes;
using testing::Channel;
using testing::LoopbackPeer;
using testing::PeerConnection;
using testing::uriFor;

struct Hole {
  std::size_t offset;
  std::size_t length;
};

// A request of 32 header bytes and `body` patterned bytes.
Bytes requestOf(std::size_t body) {
  Bytes request(32 + body);
  const auto length = static_cast<std::uint32_t>(body);
  std::memcpy(request.data() + 12, &length, 4);
  for (std::size_t i = 32; i < request.size(); ++i) request[i] = static_cast<std::uint8_t>(i % 251);
  return request;
}

// What the peer takes after the initialization exchange, until the client
// closes.
class KeepingPeer {
 public:
  KeepingPeer()
      : peer_(
            [this](PeerConnection& c) {
              if (c.read(14).size() < 14) return;
              c.write(testing::initializationReply());
              kept_ = c.read(std::numeric_limits<std::size_t>::max() / 2);
            },
            1) {}
  std::uint16_t port() const { return peer_.port(); }
  Bytes kept() {
    peer_.join();
    return kept_;
  }

 private:
  Bytes kept_;
  LoopbackPeer peer_;
};

// The bytes the peer gets when the request goes whole (`holes` empty) or
// with the holes left for borrowed bytes from `application`.
Bytes sentOver(const Bytes& whole, const std::vector<Hole>& holes, const Bytes& application,
               bool compress, bool* gathered = nullptr) {
  KeepingPeer peer;
  {
    Channel channel(uriFor(peer.port()));
    channel->open(10000);
    Bytes buffer = whole;
    const P::Packet packet(buffer.data(), buffer.size());
    P::BorrowedBytes borrowed(packet);
    for (const Hole& h : holes) {
      std::memset(buffer.data() + h.offset, 0xEE, h.length);
      EXPECT_TRUE(
          borrowed.borrow(buffer.data() + h.offset, application.data() + h.offset, h.length));
    }
    std::int64_t time = 0;
    channel->sendBorrowing(buffer.data(), buffer.size(), borrowed, 10000, time, compress);
    if (gathered != nullptr) *gathered = !borrowed.empty();
  }
  return peer.kept();
}

// Every other call interrupted, the others taking at most 3,000 bytes.
std::atomic<int> calls{0};
ssize_t shortSendmsg(int fd, const msghdr* message, int flags) noexcept {
  if (++calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  msghdr shorter = *message;
  std::vector<iovec> vectors(message->msg_iov, message->msg_iov + message->msg_iovlen);
  std::size_t left = 3000;
  for (iovec& v : vectors) {
    v.iov_len = std::min(v.iov_len, left);
    left -= v.iov_len;
  }
  shorter.msg_iov = vectors.data();
  return platform::system_calls().sendmsg.system()(fd, &shorter, flags);
}

struct LayoutCase {
  const char* name;
  std::size_t body;
  std::vector<Hole> holes;
};

const std::vector<LayoutCase>& cases() {
  static const std::vector<LayoutCase> all = {
      {"one hole in the middle", 100000, {{5000, 40000}}},
      {"a hole up to the end", 70000, {{32 + 24, 70000 - 24}}},
      {"a hole right behind the header", 20000, {{32, 20000}}},
      {"holes side by side", 90000, {{100, 30000}, {30100, 30000}, {60100, 20000}}},
      {"as many holes as are taken",
       200000,
       {{100, 20000},
        {20200, 20000},
        {40300, 20000},
        {60400, 20000},
        {80500, 20000},
        {100600, 20000},
        {120700, 20000},
        {140800, 20000}}},
      {"a hole of more than a packet", (1 << 20) + 4096, {{64, 1 << 20}}},
  };
  return all;
}

TEST(BorrowedSend, TheGatheredRequestIsTheWholeRequestOnTheWire) {
  for (const bool compress : {false, true}) {
    for (const bool interrupted : {false, true}) {
      for (const LayoutCase& c : cases()) {
        SCOPED_TRACE(std::string(c.name) + (compress ? ", compressed" : "") +
                     (interrupted ? ", short and interrupted sends" : ""));
        const Bytes application = requestOf(c.body);
        Bytes whole = requestOf(c.body);
        // The borrowed bytes differ from what the buffer held before.
        for (std::size_t i = 0; i < whole.size(); ++i) whole[i] ^= 0x5A;
        std::memcpy(whole.data(), application.data(), 32);
        for (const Hole& h : c.holes) {
          std::memcpy(whole.data() + h.offset, application.data() + h.offset, h.length);
        }
        const Bytes expected = sentOver(whole, {}, application, compress);
        ASSERT_EQ(expected.size() == whole.size(), !compress);
        std::unique_ptr<platform::ScopedSystemCall<platform::system_call_table::sendmsg_function>>
            shortSends;
        if (interrupted) {
          shortSends = std::make_unique<
              platform::ScopedSystemCall<platform::system_call_table::sendmsg_function>>(
              platform::system_calls().sendmsg, &shortSendmsg);
        }
        bool gathered = false;
        const Bytes got = sentOver(whole, c.holes, application, compress, &gathered);
        EXPECT_TRUE(got == expected) << got.size() << " bytes, " << expected.size() << " expected";
        // Uncompressed, the holes stay borrowed: no copy was made.
        EXPECT_EQ(gathered, !compress);
      }
    }
  }
}

}  // namespace
}  // namespace ORVEX
