// A full logon of one physical connection with SCRAMPBKDF2SHA256 at 15,000
// iterations (socket connect, the initialization exchange, AUTHENTICATE,
// CONNECT) through the real client path, against a minimal in-process peer
// that answers with replies built once from a precomputed verifier (salt,
// stored key, server key); per logon it only fills in the server proof
// over the client's challenge. It runs once with each crypto provider
// configured: the Windows-style one (which has no PBKDF2 of its own, so the
// in-house derivation answers) and the Vaultcore one on the outside library
// (whose PBKDF2 answers). The client's CPU time (the benchmark thread's CPU
// clock) is reported apart from the peer's, beside one in-house
// PBKDF2-HMAC-SHA256 derivation with the same salt and count measured in
// the same loop; "ratio" is client CPU over that derivation (goal: within
// 1.2x whichever provider is configured). The same logon with TLS (ENCRYPT,
// the server's chain and name verified) runs beside it against the same
// peer behind OpenSSL's server side; "tls_over_plain" is its client CPU
// over the plain logon's, measured in the same run.
#include <benchmark/benchmark.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/testing/loaded_vaultcore.h"
#include "bench/testing/tls_peer.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/primitive/hmac.h"
#include "crypto/shared/primitive/pbkdf2.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/scram/scram.h"
#include "interfaces/orvex/impl/client_runtime/client_runtime.h"
#include "interfaces/orvex/impl/client_runtime/logon_driver_initiator.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/physicalconnection/physical_connection.h"
#include "interfaces/orvex/impl/physicalconnection/testing/physical_connection_owner_double.h"
#include "interfaces/orvex/impl/physicalconnection/testing/test_locations.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/shared_reference.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/trace_environment.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"

namespace {

using ORVEX::testing::Bytes;
using ORVEX::testing::LoopbackPeer;
using ORVEX::testing::PeerConnection;

constexpr std::uint32_t LOGON_ITERATIONS = 15000;
constexpr const char* LOGON_METHOD = "SCRAMPBKDF2SHA256";
constexpr const char* LOGON_USER = "benchuser";
constexpr const char* LOGON_PASSWORD = "bench password";
constexpr std::int64_t LOGON_SESSION_ID = 1001;
constexpr int LOGON_PEER_CONNECTIONS = 1 << 20;

std::int64_t threadCpuNanoseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A token: the parameter count, a zero byte, then each parameter behind its
// length (one byte up to 245, else 0xFF and a big-endian 16-bit length).
Bytes logonToken(const std::vector<Bytes>& parameters) {
  Bytes out{static_cast<std::uint8_t>(parameters.size()), 0};
  for (const Bytes& p : parameters) {
    if (p.size() <= 245) {
      out.push_back(static_cast<std::uint8_t>(p.size()));
    } else {
      out.push_back(0xFF);
      out.push_back(static_cast<std::uint8_t>(p.size() >> 8));
      out.push_back(static_cast<std::uint8_t>(p.size()));
    }
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The parameters of a token (the short and 0xFF/0xF6/0xF7 headers); empty
// when it is malformed.
std::vector<Bytes> logonTokenParameters(const std::uint8_t* data, std::size_t length) {
  std::vector<Bytes> out;
  if (length < 3) return out;
  const std::size_t count = data[0] != 0 ? data[0] : data[1];
  std::size_t at = 2;
  while (at < length && out.size() < count) {
    std::size_t size = data[at];
    std::size_t header = 1;
    if (data[at] == 0xFF && at + 3 <= length) {
      size = (std::size_t{data[at + 1]} << 8) | data[at + 2];
      header = 3;
    } else if (data[at] == 0xF6 && at + 3 <= length) {
      size = data[at + 1] | (std::size_t{data[at + 2]} << 8);
      header = 3;
    } else if (data[at] == 0xF7 && at + 5 <= length) {
      size = ::Communication::Protocol::loadUInt32(data + at + 1);
      header = 5;
    }
    if (at + header + size > length) return {};
    out.emplace_back(data + at + header, data + at + header + size);
    at += header + size;
  }
  return out;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One part: kind, attributes, argument count, big argument count, buffer
// length, buffer size, then the data padded to 8 bytes.
void appendPart(Bytes& out, std::uint8_t kind, std::int16_t arguments, const Bytes& data) {
  namespace P = ::Communication::Protocol;
  Bytes header(16, 0);
  header[0] = kind;
  P::storeUInt16(header.data() + 2, static_cast<std::uint16_t>(arguments));
  P::storeUInt32(header.data() + 8, static_cast<std::uint32_t>(data.size()));
  P::storeUInt32(header.data() + 12, static_cast<std::uint32_t>(P::padded(data.size())));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), data.begin(), data.end());
  out.resize(out.size() + P::padded(data.size()) - data.size(), 0);
}

// A RETURN reply packet of one segment holding `parts` (already laid out)
// in `partCount` parts.
Bytes logonReply(std::int64_t sessionId, std::int32_t packetCount, std::uint16_t partCount,
                 const Bytes& parts) {
  namespace P = ::Communication::Protocol;
  Bytes out = ORVEX::testing::replyPacket(sessionId, packetCount, 0, parts);
  P::storeUInt16(out.data() + 32 + 8, partCount);
  return out;
}

// The SCRAM values the peer holds: what a server keeps of the password.
struct LogonVerifier {
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 32> storedKey{};
  std::array<std::uint8_t, 32> serverKey{};
  std::array<std::uint8_t, 48> serverChallenge{};

  LogonVerifier() {
    for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(17 * i + 3);
    for (std::size_t i = 0; i < serverChallenge.size(); ++i)
      serverChallenge[i] = static_cast<std::uint8_t>(31 * i + 7);
    Crypto::Primitive::SCRAMPBKDF2SHA256 scram(LOGON_ITERATIONS, zqtc::allocator::get_default());
    scram.deriveKeys(storedKey.data(), serverKey.data(), salt.data(), salt.size(), LOGON_PASSWORD,
                     std::strlen(LOGON_PASSWORD), nullptr);
  }
};

const LogonVerifier& logonVerifier() {
  static const LogonVerifier verifier;
  return verifier;
}

// The AUTHENTICATION part's data of a request, empty when there is none.
Bytes authenticationData(const Bytes& request) {
  namespace P = ::Communication::Protocol;
  if (request.size() < 56) return {};
  const std::uint16_t parts = P::loadUInt16(request.data() + 32 + 8);
  std::size_t at = 56;
  for (std::uint16_t i = 0; i < parts && at + 16 <= request.size(); ++i) {
    const std::uint8_t kind = request[at];
    const std::size_t length = P::loadUInt32(request.data() + at + 8);
    if (at + 16 + length > request.size()) return {};
    if (kind == static_cast<std::uint8_t>(P::PartKind::AUTHENTICATION))
      return Bytes(request.begin() + static_cast<std::ptrdiff_t>(at + 16),
                   request.begin() + static_cast<std::ptrdiff_t>(at + 16 + length));
    at += 16 + P::padded(length);
  }
  return {};
}

// The peer: the initialization exchange, the AUTHENTICATE reply (built
// once) and the CONNECT reply with the server proof over the client's
// challenge. Its own CPU time per logon goes to `peerCpuNs`.
class LogonPeer {
 public:
  // With `tls`, every connection runs the server handshake first.
  explicit LogonPeer(bool tls = false)
      : authenticateReply_(buildAuthenticateReply()),
        peer_(
            [this, tls](PeerConnection& c) {
              if (!tls) return serve(c);
              ORVEX::testing::TlsPeerConnection secured(c);
              if (secured.established()) serve(secured);
            },
            LOGON_PEER_CONNECTIONS, std::chrono::minutes(10)) {}
  std::uint16_t port() const { return peer_.port(); }
  std::int64_t peerCpuNs() const { return peerCpuNs_.load(); }
  int served() const { return served_.load(); }

 private:
  static Bytes buildAuthenticateReply() {
    namespace P = ::Communication::Protocol;
    const LogonVerifier& v = logonVerifier();
    const std::uint8_t iterations[4] = {static_cast<std::uint8_t>(LOGON_ITERATIONS >> 24),
                                        static_cast<std::uint8_t>(LOGON_ITERATIONS >> 16),
                                        static_cast<std::uint8_t>(LOGON_ITERATIONS >> 8),
                                        static_cast<std::uint8_t>(LOGON_ITERATIONS)};
    const Bytes challenge = logonToken({Bytes(v.salt.begin(), v.salt.end()),
                                        Bytes(v.serverChallenge.begin(), v.serverChallenge.end()),
                                        Bytes(iterations, iterations + 4)});
    Bytes parts;
    appendPart(parts, static_cast<std::uint8_t>(P::PartKind::AUTHENTICATION), 1,
               logonToken({bytesOf(LOGON_METHOD), challenge}));
    return logonReply(0, 0, 1, parts);
  }

  // The CONNECT reply: the server proof and the connect options the test
  // server sends by default.
  static Bytes connectReply(const Bytes& clientChallenge, std::int32_t packetCount) {
    namespace P = ::Communication::Protocol;
    const LogonVerifier& v = logonVerifier();
    Crypto::Primitive::HMACSHA256 hmac;
    hmac.init(v.serverKey.data(), v.serverKey.size());
    hmac.update(clientChallenge.data(), clientChallenge.size());
    hmac.update(v.salt.data(), v.salt.size());
    hmac.update(v.serverChallenge.data(), v.serverChallenge.size());
    Bytes proof(32);
    hmac.final(proof.data(), proof.size());
    Bytes parts;
    appendPart(parts, static_cast<std::uint8_t>(P::PartKind::AUTHENTICATION), 1,
               logonToken({bytesOf(LOGON_METHOD), logonToken({proof})}));
    Bytes options;
    const auto option = [&options](P::ConnectOptionsEnum id, P::OptionType type, Bytes value) {
      options.push_back(static_cast<std::uint8_t>(id));
      options.push_back(static_cast<std::uint8_t>(type));
      options.insert(options.end(), value.begin(), value.end());
    };
    const auto int32 = [](std::int32_t n) {
      Bytes b(4);
      P::storeUInt32(b.data(), static_cast<std::uint32_t>(n));
      return b;
    };
    const std::string version = "calder bench peer";
    Bytes text(2);
    P::storeUInt16(text.data(), static_cast<std::uint16_t>(version.size()));
    text.insert(text.end(), version.begin(), version.end());
    option(P::ConnectOptionsEnum::ConnectionID, P::OptionType::INT, int32(200001));
    option(P::ConnectOptionsEnum::DataFormatVersion2, P::OptionType::INT, int32(8));
    option(P::ConnectOptionsEnum::QueryTimeoutSupported, P::OptionType::BOOLEAN, Bytes{1});
    option(P::ConnectOptionsEnum::FullVersionString, P::OptionType::STRING, text);
    appendPart(parts, static_cast<std::uint8_t>(P::PartKind::CONNECTOPTIONS), 4, options);
    return logonReply(LOGON_SESSION_ID, packetCount, 2, parts);
  }

  template <class Connection>
  void serve(Connection& c) {
    namespace P = ::Communication::Protocol;
    const std::int64_t began = threadCpuNanoseconds();
    if (c.read(14).size() == 14) {
      c.write(ORVEX::testing::initializationReply());
      const Bytes authenticate = c.readPacket();
      const Bytes first = authenticationData(authenticate);
      Bytes clientChallenge;
      const std::vector<Bytes> offered = logonTokenParameters(first.data(), first.size());
      for (std::size_t i = 1; i + 1 < offered.size(); i += 2)
        if (offered[i] == bytesOf(LOGON_METHOD)) clientChallenge = offered[i + 1];
      c.write(authenticateReply_);
      const Bytes connect = c.readPacket();
      if (connect.size() >= 32) {
        const auto count = static_cast<std::int32_t>(P::loadUInt32(connect.data() + 8));
        c.write(connectReply(clientChallenge, count));
      }
    }
    peerCpuNs_ += threadCpuNanoseconds() - began;
    ++served_;
    c.waitForClose(std::chrono::seconds(5));
  }

  const Bytes authenticateReply_;
  std::atomic<std::int64_t> peerCpuNs_{0};
  std::atomic<int> served_{0};
  LoopbackPeer peer_;
};

// A runtime with all traces off and no shared memory file.
ORVEX::ClientRuntimeSetup logonRuntimeSetup() {
  static const ORVEX::TraceEnvironment environment(
      nullptr, nullptr, 42, platform::calendar_time{2024, 1, 2, 2, 3, 4, 5, 0});
  ORVEX::ClientRuntimeSetup s;
  s.environment = &environment;
  s.sharedMemoryFile = "/nonexistent/ORVEX.shm";
  return s;
}

// The process crypto configuration's provider type for one benchmark run,
// put back afterwards. For the Vaultcore type the outside library is
// loaded first; ready() is false when the provider is not available.
class ConfiguredProvider {
 public:
  explicit ConfiguredProvider(Crypto::Provider::Type type)
      : configuration_(Crypto::Configuration::getConfiguration()),
        saved_(configuration_->getProviderType()) {
    if (type == Crypto::Provider::Type::Vaultcore &&
        !ORVEX::testing::loadedVaultcoreLibrary().isLoaded()) {
      return;
    }
    configuration_->setProviderType(type);
    Crypto::Provider::Provider* provider = Crypto::Provider::Provider::getConfiguredInstance();
    ready_ = provider != nullptr && provider->isAvailable();
  }
  ~ConfiguredProvider() { configuration_->setProviderType(saved_); }
  ConfiguredProvider(const ConfiguredProvider&) = delete;
  ConfiguredProvider& operator=(const ConfiguredProvider&) = delete;
  bool ready() const noexcept { return ready_; }

 private:
  Crypto::Configuration::Handle configuration_;
  Crypto::Provider::Type saved_;
  bool ready_ = false;
};

// The logons of one benchmark run; state.range(0): the provider type
// configured (Crypto::Provider::Type). With `tls` each logon runs over TLS;
// its client CPU is also set beside that of as many plain logons.
void runLogons(benchmark::State& state, bool tls) {
  const auto type = static_cast<Crypto::Provider::Type>(state.range(0));
  const ConfiguredProvider configured(type);
  if (!configured.ready()) {
    state.SkipWithError("the provider is not available");
    return;
  }
  if (tls && ORVEX::testing::tlsPeerContext() == nullptr) {
    state.SkipWithError("the TLS peer's certificate could not be made");
    return;
  }
  LogonPeer peer(tls);
  std::optional<LogonPeer> plainPeer;
  if (tls) plainPeer.emplace();
  ORVEX::ClientRuntime runtime(logonRuntimeSetup());
  ORVEX::testing::PhysicalConnectionOwnerDouble owner(&runtime);
  ORVEX::testing::PhysicalConnectionOwnerDouble plainOwner(&runtime);
  if (tls) {
    for (const auto& [name, value] :
         ORVEX::testing::tlsClientOptions(type == Crypto::Provider::Type::Vaultcore)) {
      owner.properties.setProperty(name.c_str(), value.c_str());
    }
  }
  zqtc::allocator& a = runtime.getAllocator();
  const ORVEX::LocationHandle location = ORVEX::testing::hostLocation("127.0.0.1", peer.port());
  const zqtc::basic_string<char> password(LOGON_PASSWORD);
  const Crypto::ReferenceBuffer salt(logonVerifier().salt.data(), logonVerifier().salt.size());
  Crypto::FixedSizeBuffer<32, true> derived;
  const ORVEX::LocationHandle plainLocation =
      ORVEX::testing::hostLocation("127.0.0.1", plainPeer ? plainPeer->port() : peer.port());
  std::int64_t clientNs = 0;
  std::int64_t plainNs = 0;
  std::int64_t pbkdf2Ns = 0;
  std::int32_t connectionId = 1;
  // One logon through `through` to `to`; its client CPU added to `ns`.
  const auto logon = [&](ORVEX::testing::PhysicalConnectionOwnerDouble& through,
                         const ORVEX::LocationHandle& to, std::int64_t& ns,
                         ORVEX::Error& error) {
    const std::int64_t began = threadCpuNanoseconds();
    auto connection =
        ORVEX::makeShared<ORVEX::PhysicalConnection>(a, connectionId++, runtime, through, to);
    ORVEX::InitializationReplyInfo info;
    const ORVEX::ConnectBudget budget{runtime.currentTimeMillis(), 10000};
    std::int32_t rc = connection->open(info, error, budget);
    if (rc == 0) {
      ORVEX::EncodedString name(LOGON_USER, ORVEX_StringEncodingType::UTF8, a);
      const ORVEX::EncodedString secret(LOGON_PASSWORD, ORVEX_StringEncodingType::UTF8, a);
      std::uint8_t cookie[32] = {};
      ORVEX::ReplyPacket reply;
      ORVEX::LogonDriverInitiator initiator(a);
      initiator.setMethodSelection(ORVEX::AuthenticationInitiator::METHOD_DEFAULT);
      rc = connection->authenticate(name, secret, cookie, 0, reply, budget, error, initiator);
      if (rc == 0 && connection->getSessionId() != LOGON_SESSION_ID) rc = 1;
    }
    connection->close();
    ns += threadCpuNanoseconds() - began;
    return rc;
  };
  for (auto _ : state) {
    ORVEX::Error error(a);
    std::int32_t rc = logon(owner, location, clientNs, error);
    if (rc == 0 && tls) {
      state.PauseTiming();
      rc = logon(plainOwner, plainLocation, plainNs, error);
      state.ResumeTiming();
    }
    if (rc != 0) {
      state.SkipWithError(("logon failed: " + std::string(error.getErrorText())).c_str());
      break;
    }
    state.PauseTiming();
    const std::int64_t derivationBegan = threadCpuNanoseconds();
    Crypto::Primitive::PBKDF2HMACSHA256::derive(password, salt, 32, LOGON_ITERATIONS, derived);
    pbkdf2Ns += threadCpuNanoseconds() - derivationBegan;
    state.ResumeTiming();
  }
  // The peer counts a logon once its CONNECT reply is out: wait for the
  // last one (bounded).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (peer.served() < static_cast<int>(state.iterations()) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && pbkdf2Ns > 0) {
    state.counters["client_cpu_ms"] = static_cast<double>(clientNs) / n / 1e6;
    state.counters["peer_cpu_ms"] = static_cast<double>(peer.peerCpuNs()) / n / 1e6;
    state.counters["pbkdf2_cpu_ms"] = static_cast<double>(pbkdf2Ns) / n / 1e6;
    state.counters["ratio"] = static_cast<double>(clientNs) / static_cast<double>(pbkdf2Ns);
    if (tls && plainNs > 0) {
      state.counters["plain_cpu_ms"] = static_cast<double>(plainNs) / n / 1e6;
      state.counters["tls_over_plain"] = static_cast<double>(clientNs) / static_cast<double>(plainNs);
    }
  }
}

void BM_LogonScramPbkdf2_15000(benchmark::State& state) { runLogons(state, false); }
void BM_LogonScramPbkdf2_15000_Tls(benchmark::State& state) { runLogons(state, true); }
BENCHMARK(BM_LogonScramPbkdf2_15000)
    ->ArgName("provider")
    ->Arg(static_cast<std::int64_t>(Crypto::Provider::Type::MSCrypto))
    ->Arg(static_cast<std::int64_t>(Crypto::Provider::Type::Vaultcore))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LogonScramPbkdf2_15000_Tls)
    ->ArgName("provider")
    ->Arg(static_cast<std::int64_t>(Crypto::Provider::Type::MSCrypto))
    ->Arg(static_cast<std::int64_t>(Crypto::Provider::Type::Vaultcore))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The baseline alone: one derivation with the same salt and count.
void BM_LogonPbkdf2AloneSameSaltAndCount(benchmark::State& state) {
  const zqtc::basic_string<char> password(LOGON_PASSWORD);
  const Crypto::ReferenceBuffer salt(logonVerifier().salt.data(), logonVerifier().salt.size());
  Crypto::FixedSizeBuffer<32, true> derived;
  for (auto _ : state) {
    Crypto::Primitive::PBKDF2HMACSHA256::derive(password, salt, 32, LOGON_ITERATIONS, derived);
    benchmark::DoNotOptimize(derived.data());
  }
}
BENCHMARK(BM_LogonPbkdf2AloneSameSaltAndCount)->Unit(benchmark::kMillisecond);

}  // namespace
