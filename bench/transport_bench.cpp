// The transport: round trips of a small request (56 bytes, answered by a
// 56-byte reply) over loopback TCP to a minimal in-process echo peer,
// through the socket channel beside the same round trip with plain send
// and recv in the same run (goal: within 1.2x); and LZ4 compression of a
// 1 MB request through the channel's compression beside raw
// LZ4_compress_default on the same bytes (goal: within 1.1x).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/testing/channel_round_trip.h"
#include "interfaces/orvex/impl/transport/packet_compression.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace {

using ORVEX::testing::Bytes;
using ORVEX::testing::LoopbackPeer;
using ORVEX::testing::PeerConnection;

constexpr int ROUND_TRIPS_PER_CONNECTION = 1 << 30;

// Answers every 56-byte request with a 56-byte reply until the client
// closes; with `initialization`, runs the initialization exchange first.
LoopbackPeer::Script echo(bool initialization) {
  return [initialization](PeerConnection& c) {
    if (initialization) {
      if (c.read(14).size() < 14) return;
      c.write(ORVEX::testing::initializationReply());
    }
    const Bytes reply = ORVEX::testing::replyPacket(0, 0, 0);
    for (int i = 0; i < ROUND_TRIPS_PER_CONNECTION; ++i) {
      if (c.read(56, std::chrono::seconds(30)).size() < 56) return;
      c.write(reply);
    }
  };
}

// The request: a PING of a packet header and one segment header.
Bytes smallRequest() { return ORVEX::testing::bareRequest(25); }

void BM_RoundTripThroughTheChannel(benchmark::State& state) {
  LoopbackPeer peer(echo(true));
  ORVEX::testing::Channel channel(ORVEX::testing::uriFor(peer.port()));
  channel->open(5000);
  const Bytes request = smallRequest();
  std::vector<std::uint8_t> storage(4096);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ORVEX::testing::channelRoundTrip(channel, request, storage));
  }
  state.SetItemsProcessed(state.iterations());
  channel->close();
}
BENCHMARK(BM_RoundTripThroughTheChannel)->UseRealTime();

void BM_RoundTripPlainSendRecv(benchmark::State& state) {
  LoopbackPeer peer(echo(false));
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(peer.port());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  const Bytes request = smallRequest();
  std::uint8_t reply[56];
  for (auto _ : state) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::size_t got = 0;
    while (got < sizeof reply) {
      const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    benchmark::DoNotOptimize(got);
  }
  state.SetItemsProcessed(state.iterations());
  ::close(fd);
}
BENCHMARK(BM_RoundTripPlainSendRecv)->UseRealTime();

// A request of 1 MB: a COMMAND of text and numbers, as statements hold.
Bytes largeRequest() {
  Bytes request = ORVEX::testing::commandRequest("REPORT", 1048576);
  std::string text;
  for (std::size_t i = 0; text.size() < request.size(); ++i) {
    text += "insert into t values (" + std::to_string(i) + ", 'row " + std::to_string(i % 997) +
            "');\n";
  }
  if (request.size() > 72)
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(request.size() - 72),
              request.begin() + 72);
  return request;
}

void BM_CompressRequestOf1MB(benchmark::State& state) {
  const Bytes request = largeRequest();
  zqtc::vector<std::uint8_t> buffer(zqtc::allocator::get_default());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ORVEX::PacketCompression::compressRequest(request.data(), request.size(), buffer));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_CompressRequestOf1MB);

void BM_RawLz4CompressDefaultOf1MB(benchmark::State& state) {
  const Bytes request = largeRequest();
  std::vector<char> buffer(request.size() * 95 / 100);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LZ4_compress_default(
        reinterpret_cast<const char*>(request.data() + 56), buffer.data() + 56,
        static_cast<int>(request.size() - 56), static_cast<int>(buffer.size() - 56)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_RawLz4CompressDefaultOf1MB);

}  // namespace
