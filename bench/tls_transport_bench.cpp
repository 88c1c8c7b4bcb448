// The socket channel's throughput with TLS: a 1 MB request and its 56-byte
// reply over loopback TCP to an in-process peer, with TLS on either crypto
// provider (the peer on OpenSSL's server side) beside the same round trip
// without TLS, in the same run. Besides the wall time of a round trip each
// reports the client's CPU (counter client_cpu_us: the benchmark thread's
// CPU time a round trip, the peer's own work left out; goal: TLS within
// 1.3x of the plain channel's). Beside them, what no TLS client can save:
// OpenSSL's AES-256-GCM (the suite both providers agree on with the peer)
// over the same 1 MB in records of 16 KB.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/testing/loaded_vaultcore.h"
#include "bench/testing/tls_peer.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace {

using ORVEX::testing::Bytes;
using ORVEX::testing::LoopbackPeer;
using ORVEX::testing::PeerConnection;

constexpr std::size_t REQUEST_BODY = 1 << 20;

std::int64_t threadCpuNanoseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Answers every request packet with a 56-byte reply until the client
// closes, after the initialization exchange.
template <class Connection>
void answer(Connection& c) {
  if (c.read(14).size() < 14) return;
  c.write(ORVEX::testing::initializationReply());
  const Bytes reply = ORVEX::testing::replyPacket(0, 0, 0);
  for (;;) {
    const Bytes request = c.readPacket();
    if (request.size() < 32 + REQUEST_BODY) return;
    c.write(reply);
  }
}

// A request packet with a body of 1 MB of random bytes.
Bytes largeRequest() {
  const Bytes header = ORVEX::testing::replyPacket(0, 0, 0);
  Bytes request(32 + REQUEST_BODY);
  std::memcpy(request.data(), header.data(), 32);
  const auto length = static_cast<std::uint32_t>(REQUEST_BODY);
  std::memcpy(request.data() + 12, &length, 4);
  std::mt19937 random(7);
  for (std::size_t i = 32; i < request.size(); ++i) {
    request[i] = static_cast<std::uint8_t>(random());
  }
  return request;
}

// state.range(0): 0 without TLS, else the provider type + 1.
void BM_ChannelRequestOf1MB(benchmark::State& state) {
  const bool tls = state.range(0) != 0;
  const bool vaultcore = state.range(0) == 3;
  if (tls && ORVEX::testing::tlsPeerContext() == nullptr) {
    state.SkipWithError("the TLS peer's certificate could not be made");
    return;
  }
  if (vaultcore && !ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library is not available");
    return;
  }
  LoopbackPeer peer(
      [tls](PeerConnection& c) {
        if (!tls) return answer(c);
        ORVEX::testing::TlsPeerConnection secured(c);
        if (secured.established()) answer(secured);
      },
      1);
  zqtc::string uri(ORVEX::testing::uriFor(peer.port()).c_str(), zqtc::allocator::get_default());
  if (tls) {
    for (const auto& [name, value] : ORVEX::testing::tlsClientOptions(vaultcore)) {
      ORVEX::ConnectionURI::appendOption(uri, name.c_str(), value.c_str());
    }
  }
  ORVEX::testing::Channel channel(uri.c_str());
  channel->open(10000);
  const Bytes request = largeRequest();
  std::vector<std::uint8_t> storage(4096);
  const std::int64_t cpuBegan = threadCpuNanoseconds();
  for (auto _ : state) {
    std::int64_t time = 0;
    channel->send(request.data(), request.size(), -1, time, false);
    std::uint8_t* buffer = storage.data();
    std::size_t length = 0;
    channel->receive(buffer, storage.size(), length, -1, time, zqtc::allocator::get_default());
    benchmark::DoNotOptimize(length);
  }
  const std::int64_t cpuNs = threadCpuNanoseconds() - cpuBegan;
  if (state.iterations() > 0) {
    state.counters["client_cpu_us"] =
        static_cast<double>(cpuNs) / static_cast<double>(state.iterations()) / 1e3;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(request.size()));
}
// AES-256-GCM over 1 MB in 16 KB pieces, each with a tag of its own, as the
// records of a TLS send are.
void BM_Aes256GcmOf1MB(benchmark::State& state) {
  const Bytes request = largeRequest();
  std::vector<std::uint8_t> out(16384 + 16);
  std::uint8_t key[32] = {1};
  std::uint8_t iv[12] = {2};
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  const std::int64_t cpuBegan = threadCpuNanoseconds();
  for (auto _ : state) {
    for (std::size_t at = 0; at < request.size(); at += 16384) {
      const std::size_t n = request.size() - at < 16384 ? request.size() - at : 16384;
      int written = 0;
      EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, iv);
      EVP_EncryptUpdate(context, out.data(), &written, request.data() + at, static_cast<int>(n));
      EVP_EncryptFinal_ex(context, out.data() + written, &written);
      EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, out.data() + n);
      ++iv[11];
    }
    benchmark::DoNotOptimize(out.data());
  }
  const std::int64_t cpuNs = threadCpuNanoseconds() - cpuBegan;
  EVP_CIPHER_CTX_free(context);
  if (state.iterations() > 0) {
    state.counters["client_cpu_us"] =
        static_cast<double>(cpuNs) / static_cast<double>(state.iterations()) / 1e3;
  }
}
BENCHMARK(BM_Aes256GcmOf1MB)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ChannelRequestOf1MB)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)   // the Windows-style provider
    ->Arg(3)   // Vaultcore
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
