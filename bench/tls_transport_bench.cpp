// The socket channel's throughput with TLS: a 1 MB request and its 56-byte
// reply over loopback TCP to an in-process peer, with TLS on either crypto
// provider (the peer on OpenSSL's server side) beside the same round trip
// without TLS, in the same run. Besides the wall time of a round trip each
// reports the client's CPU (counter client_cpu_us: the benchmark thread's
// CPU time a round trip, the peer's own work left out but for the kernel's
// delivery of the segments into its socket, which loopback does within the
// client's send; goal: TLS within 1.3x of the plain channel's). Beside them, what no TLS client can
// save: OpenSSL's AES-256-GCM (the suite both providers agree on with the peer) over the same 1 MB
// in records of 16 KB; and all three in turn within one benchmark, whose ratio of TLS over plain
// and cipher together is the one a drifting machine moves least. Last, OpenSSL's records of the
// same request written into memory beside the cipher: what TLS on this OpenSSL costs before any
// socket (its copy of the data into each record, its work a record), with and without the filter's
// copy of the records into its send buffer.
#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/testing/loaded_vaultcore.h"
#include "bench/testing/tls_peer.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/tls/impl/sink_bio.h"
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

// A loopback peer that answers 1 MB requests and the socket channel to it,
// with TLS on the provider chosen (`tls`; `vaultcore` for Vaultcore, else
// the Windows-style provider) or without.
class AnsweredChannel {
 public:
  AnsweredChannel(bool tls, bool vaultcore)
      : peer_(
            [tls](PeerConnection& c) {
              if (!tls) return answer(c);
              ORVEX::testing::TlsPeerConnection secured(c);
              if (secured.established()) answer(secured);
            },
            1),
        channel_(uriOf(peer_.port(), tls, vaultcore).c_str()) {
    channel_->open(10000);
  }
  // One request and its reply.
  void roundTrip(const Bytes& request) {
    std::int64_t time = 0;
    channel_->send(request.data(), request.size(), -1, time, false);
    std::uint8_t* buffer = storage_.data();
    std::size_t length = 0;
    channel_->receive(buffer, storage_.size(), length, -1, time, zqtc::allocator::get_default());
    benchmark::DoNotOptimize(length);
  }
  // Round trips left out of the measurement: a new connection's first ones
  // still grow the sockets' buffers, the send buffer and the peer's, and a
  // sample of a few iterations, on a connection of its own, would count them.
  void warm(const Bytes& request) {
    for (int i = 0; i < WARMING_TRIPS; ++i) roundTrip(request);
  }

 private:
  static constexpr int WARMING_TRIPS = 4;

  static std::string uriOf(std::uint16_t port, bool tls, bool vaultcore) {
    zqtc::string uri(ORVEX::testing::uriFor(port).c_str(), zqtc::allocator::get_default());
    if (tls) {
      for (const auto& [name, value] : ORVEX::testing::tlsClientOptions(vaultcore)) {
        ORVEX::ConnectionURI::appendOption(uri, name.c_str(), value.c_str());
      }
    }
    return std::string(uri.c_str());
  }

  LoopbackPeer peer_;
  ORVEX::testing::Channel channel_;
  std::vector<std::uint8_t> storage_ = std::vector<std::uint8_t>(4096);
};

// OpenSSL's AES-256-GCM over `request` in 16 KB pieces, each with a tag of
// its own, as the records of a TLS send are.
class RecordCipher {
 public:
  RecordCipher() : context_(EVP_CIPHER_CTX_new()) {}
  ~RecordCipher() { EVP_CIPHER_CTX_free(context_); }
  RecordCipher(const RecordCipher&) = delete;
  RecordCipher& operator=(const RecordCipher&) = delete;

  void encrypt(const Bytes& request) {
    for (std::size_t at = 0; at < request.size(); at += 16384) {
      const std::size_t n = request.size() - at < 16384 ? request.size() - at : 16384;
      int written = 0;
      EVP_EncryptInit_ex(context_, EVP_aes_256_gcm(), nullptr, key_, iv_);
      EVP_EncryptUpdate(context_, out_.data(), &written, request.data() + at, static_cast<int>(n));
      EVP_EncryptFinal_ex(context_, out_.data() + written, &written);
      EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_GET_TAG, 16, out_.data() + n);
      ++iv_[11];
    }
    benchmark::DoNotOptimize(out_.data());
  }

 private:
  EVP_CIPHER_CTX* context_;
  std::vector<std::uint8_t> out_ = std::vector<std::uint8_t>(16384 + 16);
  std::uint8_t key_[32] = {1};
  std::uint8_t iv_[12] = {2};
};

// OpenSSL's TLS client writing the records of a request into memory, with
// no socket: a client connection to the peer's context (handshake through
// two memory pipes, the suite as above), whose records then go either to
// OpenSSL's null BIO, which drops them, or to the TLS filter's own sink BIO
// over a send buffer (crypto/shared/tls/impl/sink_bio.h), as the filter's
// send does (one write of up to 1 MB at a time, a rest of less than a
// record with the batch before it). What TLS costs over the cipher before
// anything reaches a socket.
class MemoryRecords {
 public:
  MemoryRecords() {
    client_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX* server = ORVEX::testing::tlsPeerContext();
    if (client_ == nullptr || server == nullptr) return;
    clientSsl_ = SSL_new(client_);
    serverSsl_ = SSL_new(server);
    BIO* toServer = BIO_new(BIO_s_mem());
    BIO* toClient = BIO_new(BIO_s_mem());
    dropping_ = BIO_new(BIO_s_null());
    sink_ = Crypto::SSL::impl::newSinkBio(&buffer_);
    if (clientSsl_ == nullptr || serverSsl_ == nullptr || toServer == nullptr ||
        toClient == nullptr || dropping_ == nullptr || sink_ == nullptr) {
      BIO_free(toServer);
      BIO_free(toClient);
      return;
    }
    // Each pipe is read by one side and written by the other: one
    // reference for each.
    BIO_up_ref(toServer);
    BIO_up_ref(toClient);
    SSL_set_bio(clientSsl_, toClient, toServer);
    SSL_set_bio(serverSsl_, toServer, toClient);
    SSL_set_connect_state(clientSsl_);
    SSL_set_accept_state(serverSsl_);
    for (int step = 0; step < 20 && !SSL_is_init_finished(clientSsl_); ++step) {
      SSL_do_handshake(clientSsl_);
      SSL_do_handshake(serverSsl_);
    }
    ready_ = SSL_is_init_finished(clientSsl_) == 1;
  }
  ~MemoryRecords() {
    SSL_free(clientSsl_);
    SSL_free(serverSsl_);
    SSL_CTX_free(client_);
    BIO_free(dropping_);
    BIO_free(sink_);
  }
  MemoryRecords(const MemoryRecords&) = delete;
  MemoryRecords& operator=(const MemoryRecords&) = delete;

  bool ready() const { return ready_; }
  // The records of `request`, copied into the send buffer when `copied`.
  void write(const Bytes& request, bool copied) {
    BIO* to = copied ? sink_ : dropping_;
    if (SSL_get_wbio(clientSsl_) != to) {
      BIO_up_ref(to);  // the connection's; ours stays
      SSL_set0_wbio(clientSsl_, to);
    }
    for (std::size_t at = 0; at < request.size();) {
      const std::size_t rest = request.size() - at;
      const std::size_t n = rest < BATCH + 16384 ? rest : BATCH;
      buffer_.setSizeUsed(0);
      SSL_write(clientSsl_, request.data() + at, static_cast<int>(n));
      at += n;
    }
    benchmark::DoNotOptimize(buffer_.data());
  }

 private:
  static constexpr std::size_t BATCH = 1024 * 1024;

  SSL_CTX* client_ = nullptr;  // owned
  SSL* clientSsl_ = nullptr;   // owned
  SSL* serverSsl_ = nullptr;   // owned
  BIO* dropping_ = nullptr;    // a reference of ours
  BIO* sink_ = nullptr;        // a reference of ours, into buffer_
  // As large as the filter makes its send buffer.
  Crypto::DynamicBuffer buffer_ =
      Crypto::DynamicBuffer(BATCH + 16384 + ((BATCH + 16384) / 16384 + 1) * 64 + 512);
  bool ready_ = false;
};

// `ns` of CPU over the benchmark's iterations, in microseconds a round.
double microsPerRound(const benchmark::State& state, std::int64_t ns) {
  return static_cast<double>(ns) / static_cast<double>(state.iterations()) / 1e3;
}

// Whether the benchmark can run with `tls` on the provider chosen; skips
// it with the reason when not.
bool providerReady(benchmark::State& state, bool tls, bool vaultcore) {
  if (tls && ORVEX::testing::tlsPeerContext() == nullptr) {
    state.SkipWithError("the TLS peer's certificate could not be made");
    return false;
  }
  if (vaultcore && !ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
    state.SkipWithError("the outside library is not available");
    return false;
  }
  return true;
}

// state.range(0): 0 without TLS, else the provider type + 1.
void BM_ChannelRequestOf1MB(benchmark::State& state) {
  const bool tls = state.range(0) != 0;
  const bool vaultcore = state.range(0) == 3;
  if (!providerReady(state, tls, vaultcore)) return;
  AnsweredChannel channel(tls, vaultcore);
  const Bytes request = largeRequest();
  channel.warm(request);
  const std::int64_t cpuBegan = threadCpuNanoseconds();
  for (auto _ : state) channel.roundTrip(request);
  const std::int64_t cpuNs = threadCpuNanoseconds() - cpuBegan;
  if (state.iterations() > 0) {
    state.counters["client_cpu_us"] =
        static_cast<double>(cpuNs) / static_cast<double>(state.iterations()) / 1e3;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(request.size()));
}

// The same three side by side, in turn within each iteration, so that a
// machine whose speed drifts moves all three alike: a round trip with TLS
// on the provider of state.range(0) (as above), the plain round trip and
// the cipher alone. Counters: the client's CPU of each a round, and
// over_plain_and_cipher, the TLS round trip's over the other two together.
void BM_TlsBesidePlainAndCipher(benchmark::State& state) {
  const bool vaultcore = state.range(0) == 3;
  if (!providerReady(state, true, vaultcore)) return;
  AnsweredChannel secured(true, vaultcore);
  AnsweredChannel plain(false, false);
  RecordCipher cipher;
  const Bytes request = largeRequest();
  secured.warm(request);
  plain.warm(request);
  cipher.encrypt(request);
  std::int64_t spent[3] = {};
  for (auto _ : state) {
    std::int64_t at = threadCpuNanoseconds();
    secured.roundTrip(request);
    std::int64_t now = threadCpuNanoseconds();
    spent[0] += now - at;
    at = now;
    plain.roundTrip(request);
    now = threadCpuNanoseconds();
    spent[1] += now - at;
    at = now;
    cipher.encrypt(request);
    spent[2] += threadCpuNanoseconds() - at;
  }
  if (state.iterations() > 0 && spent[1] + spent[2] > 0) {
    state.counters["tls_cpu_us"] = microsPerRound(state, spent[0]);
    state.counters["plain_cpu_us"] = microsPerRound(state, spent[1]);
    state.counters["gcm_cpu_us"] = microsPerRound(state, spent[2]);
    state.counters["over_plain_and_cipher"] =
        static_cast<double>(spent[0]) / static_cast<double>(spent[1] + spent[2]);
  }
}
BENCHMARK(BM_TlsBesidePlainAndCipher)
    ->ArgName("tls")
    ->Arg(1)  // the Windows-style provider
    ->Arg(3)  // Vaultcore
    ->Unit(benchmark::kMillisecond);

// OpenSSL's records of the 1 MB request written into memory (MemoryRecords)
// beside the cipher alone, in turn within each iteration: the records
// dropped, the records copied into a send buffer by the filter's sink, the
// cipher. Counters:
// the CPU of each a round, and records_over_cipher and
// copied_over_cipher, each of the first two over the cipher's.
void BM_TlsRecordsBesideCipher(benchmark::State& state) {
  if (ORVEX::testing::tlsPeerContext() == nullptr) {
    state.SkipWithError("the TLS peer's certificate could not be made");
    return;
  }
  MemoryRecords records;
  if (!records.ready()) {
    state.SkipWithError("the TLS handshake in memory did not finish");
    return;
  }
  RecordCipher cipher;
  const Bytes request = largeRequest();
  std::int64_t spent[3] = {};
  for (auto _ : state) {
    std::int64_t at = threadCpuNanoseconds();
    records.write(request, false);
    std::int64_t now = threadCpuNanoseconds();
    spent[0] += now - at;
    at = now;
    records.write(request, true);
    now = threadCpuNanoseconds();
    spent[1] += now - at;
    at = now;
    cipher.encrypt(request);
    spent[2] += threadCpuNanoseconds() - at;
  }
  if (state.iterations() > 0 && spent[2] > 0) {
    state.counters["records_cpu_us"] = microsPerRound(state, spent[0]);
    state.counters["copied_cpu_us"] = microsPerRound(state, spent[1]);
    state.counters["gcm_cpu_us"] = microsPerRound(state, spent[2]);
    state.counters["records_over_cipher"] =
        static_cast<double>(spent[0]) / static_cast<double>(spent[2]);
    state.counters["copied_over_cipher"] =
        static_cast<double>(spent[1]) / static_cast<double>(spent[2]);
  }
}
BENCHMARK(BM_TlsRecordsBesideCipher)->Unit(benchmark::kMillisecond);

// AES-256-GCM over 1 MB as RecordCipher does it.
void BM_Aes256GcmOf1MB(benchmark::State& state) {
  const Bytes request = largeRequest();
  RecordCipher cipher;
  const std::int64_t cpuBegan = threadCpuNanoseconds();
  for (auto _ : state) cipher.encrypt(request);
  const std::int64_t cpuNs = threadCpuNanoseconds() - cpuBegan;
  if (state.iterations() > 0) {
    state.counters["client_cpu_us"] =
        static_cast<double>(cpuNs) / static_cast<double>(state.iterations()) / 1e3;
  }
}
BENCHMARK(BM_Aes256GcmOf1MB)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ChannelRequestOf1MB)
    ->ArgName("tls")
    ->Arg(0)
    ->Arg(1)  // the Windows-style provider
    ->Arg(3)  // Vaultcore
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
