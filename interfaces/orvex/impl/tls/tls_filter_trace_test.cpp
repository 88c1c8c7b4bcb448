// The trace entries of the TLS filter, as a table of texts with their
// topics and levels, each brought about by a case on a socket pair: a
// handshake of an initiator and an acceptor on the Vaultcore provider that
// sends, receives and ends with the peer's close; peers that answer without
// TLS, with a broken handshake, or not at all; lower streams that fail,
// close or break their rule; a context without engines. Each text is
// written on its topic at its level and at no other, and none is written
// with its topic one level lower. The refusals after a shutdown have their
// texts too.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/ssl/context.h"
#include "crypto/shared/ssl/engine.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/tls/testing/fd_stream.h"
#include "interfaces/orvex/impl/tls/testing/filter_ends.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"
#include "interfaces/orvex/impl/tls/tls_filter.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "zqt/base/stdexcept.h"

namespace ORVEX {
namespace {

using Crypto::SSL::Filter;
using Crypto::testing::CertificateFiles;
using Level = Diagnose::TraceTopic::Level;

// One whole trace entry.
struct Entry {
  std::string topic;
  std::int32_t level;
  std::string text;
};

// The entries of both filter topics written while it lives, with the
// topics at the levels given.
class FilterTrace {
 public:
  FilterTrace(std::int8_t cryptoLevel, std::int8_t packetLevel)
      : crypto_(TRACE_CRYPTO, cryptoLevel), packet_(TRACE_CRYPTO_SSL_PACKET, packetLevel) {}

  std::vector<Entry> entries() const {
    using Key = std::tuple<std::string, std::string, std::int32_t, std::uint64_t>;
    std::map<Key, std::string> open;
    std::vector<Entry> result;
    for (const Diagnose::testing::TracePiece& p : recorder_->pieces()) {
      const Key key{p.topic, p.baseName, p.line, p.timeStamp};
      std::string& text = open[key];
      text += p.text;
      if (!text.empty() && text.back() == '\n') {
        result.push_back({p.topic, p.level, text.substr(0, text.size() - 1)});
        open.erase(key);
      }
    }
    return result;
  }

 private:
  Diagnose::testing::ScopedRecordingHandler recorder_;
  Diagnose::testing::ScopedTopicLevel crypto_;
  Diagnose::testing::ScopedTopicLevel packet_;
};

// A connected pair of stream sockets, closed at the end.
struct SocketPair {
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fd) != 0) ADD_FAILURE() << "socketpair";
  }
  ~SocketPair() {
    for (int& f : fd) close(f);
  }
  void close(int& f) {
    if (f >= 0) ::close(f);
    f = -1;
  }
  int fd[2] = {-1, -1};
};

// A lower stream that answers every receive with a count of none, which
// the raw stream rule forbids.
class ZeroCountStream final : public Communication::Raw::Stream {
 public:
  explicit ZeroCountStream(int fd) : socket_(fd) {}
  std::size_t send(const void* data, std::size_t length, std::int64_t& time) override {
    return socket_.send(data, length, time);
  }
  std::size_t receive(void*, std::size_t, std::int64_t&) override { return 0; }

 private:
  testing::FdStream socket_;
};

// An engine whose every handshake step fails with a result, not an
// exception, and a text of its own.
class FailingEngine final : public Crypto::SSL::Engine {
 public:
  FailingEngine(zqtc::allocator& a, Crypto::SSL::Context::Handle context, std::int32_t role)
      : Engine(a), context_(std::move(context)), role_(role) {}
  HandshakeStatus getHandshakeStatus() const noexcept override { return INITIAL; }
  std::size_t getMaxRecordSize() const noexcept override { return 16384; }
  Crypto::SSL::Context::Handle getContext() const override { return context_; }
  Crypto::X509::Certificate::Handle getPeerCertificate() const override {
    return Crypto::X509::Certificate::Handle();
  }
  bool getCipherSuite(zqtc::string&) const override { return false; }
  std::int32_t getRole() const noexcept override { return role_; }
  void getLastErrorText(zqtc::string& text) const override { text.append("the step failed"); }
  void shutdown(const std::uint8_t*& output, std::size_t& outputLength) override {
    output = nullptr;
    outputLength = 0;
  }
  HandshakeStatus evaluate(const std::uint8_t*, std::size_t, const std::uint8_t*& output,
                           std::size_t& outputLength) override {
    output = nullptr;
    outputLength = 0;
    return CLOSED;
  }
  HandshakeStatus encrypt(const std::uint8_t*, std::size_t, const std::uint8_t*&,
                          std::size_t&) override {
    return CLOSED;
  }
  HandshakeStatus decrypt(const std::uint8_t*, std::size_t, const std::uint8_t*&,
                          std::size_t&) override {
    return CLOSED;
  }

 private:
  Crypto::SSL::Context::Handle context_;
  std::int32_t role_;
};

// A context that makes no engine, or failing ones.
class ScriptedContext final : public Crypto::SSL::Context {
 public:
  ScriptedContext(zqtc::allocator& a, bool makesEngines) : Context(a), makesEngines_(makesEngines) {}
  zqtc::smartptr_handle<Crypto::SSL::Engine> createEngine(std::int32_t role,
                                                          zqtc::allocator& a) override {
    if (!makesEngines_) return zqtc::smartptr_handle<Crypto::SSL::Engine>();
    return zqtc::smartptr_handle<Crypto::SSL::Engine>::adopt(
        zqtc::new_object<FailingEngine>(a, a, Handle(this), role));
  }
  void initialize() override {}

 private:
  bool makesEngines_;
};

// A configuration whose contexts are a scripted one.
Crypto::Configuration::Handle scriptedConfiguration(bool makesEngines) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  const Crypto::Configuration::ContextHandle context(Crypto::Configuration::ContextHandle::adopt(
      zqtc::new_object<ScriptedContext>(a, a, makesEngines)));
  return Crypto::Configuration::Handle::adopt(
      zqtc::new_object<testing::FixedContextConfiguration>(a, a, context));
}

// A filter of `role` on `lower` with the contexts of `configuration` and
// the time-out given, its handshake run; what it raised (code 0: nothing).
testing::RaisedError handshakeOf(Communication::Raw::Stream& lower, Filter::Role role,
                                 const Crypto::Configuration::Handle& configuration,
                                 std::int32_t timeout = 10000) {
  return testing::raisedBy([&] {
    auto filter = Filter::create(lower, role, Crypto::SSL::ContextType::EXTERNAL, configuration,
                                 zqtc::allocator::get_default());
    filter->setTimeout(timeout);
    filter->connect();
    static_cast<Filter&>(*filter).accept(nullptr, 0);
  });
}

const std::string& serverPem() {
  static const std::string pem = [] {
    const CertificateFiles& f = CertificateFiles::get();
    return f.ok() ? CertificateFiles::text(f.chain("good")) + CertificateFiles::text(f.key("good"))
                  : std::string();
  }();
  return pem;
}

// The bytes a peer without TLS answers with.
const std::string kNotTls = "HTTP/1.1 400 Bad Request\r\n\r\n";

std::string readSome(int fd) {
  char buffer[4096];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void writeAll(int fd, const std::string& bytes) {
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "send";
  }
}

// The client's handshake of the Vaultcore provider, and the server's on the
// test certificate.
testing::RaisedError connectOn(Communication::Raw::Stream& lower, std::int32_t timeout = 10000) {
  return handshakeOf(lower, Filter::Initiator,
                     testing::clientConfiguration(testing::TlsProvider::Vaultcore), timeout);
}
testing::RaisedError acceptOn(Communication::Raw::Stream& lower, std::int32_t timeout = 10000) {
  return handshakeOf(lower, Filter::Acceptor, testing::serverConfiguration(serverPem()), timeout);
}

// The cases, each a run that brings its texts about.
const std::map<std::string, std::function<void()>>& cases() {
  static const std::map<std::string, std::function<void()>> all = {
      // Both roles: the acceptor takes the client's first bytes as input,
      // both send (one buffer and two pieces) and receive, and the
      // client's end closes without its close notification.
      {"handshake", [] {
         SocketPair pair;
         std::thread server([&] {
           testing::FdStream lower(pair.fd[1]);
           char first[3];
           if (::recv(pair.fd[1], first, sizeof first, MSG_WAITALL) != 3) return;
           try {
             auto filter = Filter::create(lower, Filter::Acceptor,
                                          Crypto::SSL::ContextType::EXTERNAL,
                                          testing::serverConfiguration(serverPem()),
                                          zqtc::allocator::get_default());
             auto& acceptor = static_cast<Filter&>(*filter);
             acceptor.setTimeout(10000);
             acceptor.accept(reinterpret_cast<const std::uint8_t*>(first), sizeof first);
             std::uint8_t request[64];
             std::int64_t time = 0;
             for (std::size_t got = 0; got < 14;) {
               got += acceptor.receive(request + got, 14 - got, time);
             }
             acceptor.send("reply", 5, time);
             (void)acceptor.receive(request, sizeof request, time);  // the close
           } catch (const zqtc::exception& e) {
             e.caught();
           }
         });
         {
           testing::FdStream lower(pair.fd[0]);
           auto client = testing::connectedFilter(lower, testing::TlsProvider::Vaultcore);
           std::int64_t time = 0;
           client->send("request", 7, time);
           const Communication::Protocol::SendPiece pieces[] = {
               {reinterpret_cast<const std::uint8_t*>("two"), 3},
               {reinterpret_cast<const std::uint8_t*>("part"), 4}};
           client->sendPieces(pieces, 2, time);
           std::uint8_t reply[5];
           for (std::size_t got = 0; got < sizeof reply;) {
             got += client->receive(reply + got, sizeof reply - got, time);
           }
           ::shutdown(pair.fd[0], SHUT_WR);
           server.join();
         }
       }},
      // A peer that answers the client's hello without TLS; a client that
      // opens without TLS; an established connection whose peer goes on
      // without it.
      {"no TLS", [] {
         SocketPair pair;
         std::thread peer([&] {
           (void)readSome(pair.fd[1]);
           writeAll(pair.fd[1], kNotTls);
         });
         testing::FdStream client(pair.fd[0]);
         EXPECT_EQ(connectOn(client).code, 300012);
         peer.join();
         SocketPair other;
         writeAll(other.fd[0], kNotTls);
         testing::FdStream server(other.fd[1]);
         EXPECT_EQ(acceptOn(server).code, 300012);
         SocketPair third;
         std::thread acceptor([&] {
           testing::FdStream lower(third.fd[1]);
           try {
             auto filter = testing::acceptedFilter(lower, testing::serverConfiguration(serverPem()));
             writeAll(third.fd[1], kNotTls);
           } catch (const zqtc::exception& e) {
             e.caught();
           }
         });
         testing::FdStream lower(third.fd[0]);
         auto initiator = testing::connectedFilter(lower, testing::TlsProvider::Vaultcore);
         acceptor.join();
         std::uint8_t buffer[16];
         std::int64_t time = 0;
         EXPECT_EQ(testing::raisedBy([&] { (void)initiator->receive(buffer, 16, time); }).code,
                   300012);
       }},
      // Engines whose handshake step fails, in either role.
      {"failing engine", [] {
         SocketPair pair;
         testing::FdStream client(pair.fd[0]);
         const testing::RaisedError connect =
             handshakeOf(client, Filter::Initiator, scriptedConfiguration(true));
         EXPECT_EQ(connect.code, 300012);
         EXPECT_NE(connect.message.find("the step failed"), std::string::npos) << connect.message;
         SocketPair other;
         writeAll(other.fd[0], std::string("\x16\x03\x03\x00\x01\x00", 6));
         testing::FdStream acceptor(other.fd[1]);
         EXPECT_EQ(handshakeOf(acceptor, Filter::Acceptor, scriptedConfiguration(true)).code,
                   300013);
       }},
      // Peers that say nothing within the time-out: the client's reply, the
      // server's first header, and the body behind a header.
      {"silent peers", [] {
         SocketPair pair;
         testing::FdStream client(pair.fd[0]);
         EXPECT_EQ(connectOn(client, 200).code, ERR_NETWORK_CONNECT_TIMEOUT().code());
         SocketPair other;
         testing::FdStream server(other.fd[1]);
         EXPECT_EQ(acceptOn(server, 200).code, ERR_NETWORK_CONNECT_TIMEOUT().code());
         SocketPair third;
         writeAll(third.fd[0], std::string("\x16\x03\x01\x00\x10", 5));
         testing::FdStream halfServer(third.fd[1]);
         EXPECT_EQ(acceptOn(halfServer, 200).code, ERR_NETWORK_CONNECT_TIMEOUT().code());
       }},
      // The lower stream ends, fails its send, or gives a count of none.
      {"lower stream ends", [] {
         SocketPair pair;
         std::thread peer([&] {
           (void)readSome(pair.fd[1]);
           pair.close(pair.fd[1]);
         });
         testing::FdStream client(pair.fd[0]);
         EXPECT_EQ(connectOn(client).code, 300013);
         peer.join();
         SocketPair other;
         other.close(other.fd[1]);
         testing::FdStream closed(other.fd[0]);
         EXPECT_EQ(connectOn(closed).code, ERR_NETWORK_SOCKET_SHUTDOWN().code());
         SocketPair third;
         ZeroCountStream broken(third.fd[0]);
         const testing::RaisedError e = connectOn(broken);
         EXPECT_EQ(e.code, 300013);
         EXPECT_NE(e.message.find("Channel closed during handshake."), std::string::npos)
             << e.message;
       }},
      {"no engine", [] {
         SocketPair pair;
         testing::FdStream lower(pair.fd[0]);
         const testing::RaisedError e =
             handshakeOf(lower, Filter::Initiator, scriptedConfiguration(false));
         EXPECT_EQ(e.code, 300012);
         EXPECT_NE(e.message.find("Failed to create SSL engine"), std::string::npos) << e.message;
       }},
  };
  return all;
}

struct TraceText {
  const char* scenario;
  Diagnose::TraceTopic* topic;
  std::int8_t level;
  const char* text;              // the entry begins with it
  const char* ending = nullptr;  // and ends with this
};

const TraceText kTexts[] = {
    // The client's handshake.
    {"handshake", &TRACE_CRYPTO, Level::Debug,
     "ENTER Filter::Initiator::connect (SSL EXTERNAL, keystore="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: create SSL engine"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: Successfully created SSL engine"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: checking SSL handshake status"},
    {"handshake", &TRACE_CRYPTO, Level::Debug,
     "Filter::Initiator::connect EXTERNAL: SSL handshake: not finished"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: wrap result= 8, serverLength=0, clientLength="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: sending request ["},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: sent request, got="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect: received reply, got="},
    // The server's.
    {"handshake", &TRACE_CRYPTO, Level::Debug,
     "ENTER Filter::Acceptor::accept (SSL EXTERNAL, keystore=#", ", inputLength=3)"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: checking SSL handshake status"},
    {"handshake", &TRACE_CRYPTO, Level::Debug,
     "Filter::Acceptor::accept EXTERNAL: SSL handshake: not finished, length = 3"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: writing header"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug, "Filter::Acceptor::accept: receive (I)"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: receive (I) got="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: headerLength="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: creating client data, clientLength="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: received request (II), got="},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug, "Filter::Acceptor::accept, wrap result= "},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept: sent reply, got="},
    // Sends and receives, and the end of the lower stream.
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug, "ENTER Filter::send: length=7"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug, "ENTER Filter::send: size=2"},
    {"handshake", &TRACE_CRYPTO_SSL_PACKET, Level::Debug, "ENTER Filter::receive: appLength=5"},
    {"handshake", &TRACE_CRYPTO, Level::Info,
     " Filter::receiveRaw: receive returns zero length packet - connection has been closed."},
    // Headers that are none of TLS.
    {"no TLS", &TRACE_CRYPTO, Level::Error,
     "Filter::Initiator::connect EXTERNAL: failed to create SSL engine: Received invalid SSL "
     "Record Header: 485454502f"},
    {"no TLS", &TRACE_CRYPTO_SSL_PACKET, Level::Error,
     "Filter::Acceptor::accept EXTERNAL: Received invalid SSL Record Header: 485454502f"},
    {"no TLS", &TRACE_CRYPTO, Level::Error,
     "Filter::receiveSSLRecord: EXTERNAL: Received invalid SSL Record Header: 485454502f"},
    // Handshake steps the engine fails.
    {"failing engine", &TRACE_CRYPTO, Level::Error,
     "Filter::Initiator::connect EXTERNAL: failed to create SSL engine: the step failed"},
    {"failing engine", &TRACE_CRYPTO_SSL_PACKET, Level::Error,
     "Filter::Acceptor::accept EXTERNAL: error during SSL handshake: the step failed"},
    // Failures of the lower stream, passed on.
    {"silent peers", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Initiator::connect EXTERNAL: caught exception receiving request: "},
    {"silent peers", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept EXTERNAL: caught exception in receive I: "},
    {"silent peers", &TRACE_CRYPTO_SSL_PACKET, Level::Debug,
     "Filter::Acceptor::accept EXTERNAL: caught exception in receive II: "},
    {"lower stream ends", &TRACE_CRYPTO, Level::Info,
     " Filter::receiveRaw: receive returns zero length packet - connection has been closed."},
    {"lower stream ends", &TRACE_CRYPTO, Level::Warning,
     "Filter::Initiator::connect EXTERNAL: caught exception sending request: "},
    {"lower stream ends", &TRACE_CRYPTO, Level::Info,
     " Filter::receiveRaw: receive returns invalid state - connection has been closed."},
    {"no engine", &TRACE_CRYPTO, Level::Error,
     "Filter::Initiator::connect EXTERNAL: failed to create SSL engine"},
};

bool begins(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
bool ends(const std::string& text, const char* suffix) {
  const std::string end(suffix == nullptr ? "" : suffix);
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class TlsFilterTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (serverPem().empty()) GTEST_SKIP() << "openssl could not make the certificates";
    ORVEX_SKIP_UNLESS(testing::tlsProviderMissing(testing::TlsProvider::Vaultcore));
  }
};

// Each text is written on its topic at its level only, and not when its
// topic stands one level lower (the other topic tracing everything).
TEST_F(TlsFilterTrace, EveryTextOnItsTopicAtItsLevel) {
  std::set<std::string> scenarios;
  for (const TraceText& t : kTexts) scenarios.insert(t.scenario);
  for (const std::string& scenario : scenarios) {
    SCOPED_TRACE(scenario);
    std::vector<Entry> all;
    {
      FilterTrace trace(Level::DebugFull, Level::DebugFull);
      cases().at(scenario)();
      all = trace.entries();
    }
    std::set<std::pair<Diagnose::TraceTopic*, std::int8_t>> levels;
    for (const TraceText& t : kTexts) {
      if (scenario != t.scenario) continue;
      levels.insert({t.topic, t.level});
      bool written = false;
      for (const Entry& e : all) {
        if (!begins(e.text, t.text)) continue;
        written = true;
        EXPECT_TRUE(ends(e.text, t.ending)) << e.text;
        EXPECT_EQ(e.topic, t.topic->getName()) << t.text;
        EXPECT_EQ(e.level, t.level) << t.text;
      }
      if (!written) {
        std::string seen;
        for (const Entry& e : all) seen += "\n  " + e.topic + " " + std::to_string(e.level) + " " + e.text;
        ADD_FAILURE() << "not written: \"" << t.text << "\"; written:" << seen;
      }
    }
    for (const auto& [topic, level] : levels) {
      const bool crypto = topic == &TRACE_CRYPTO;
      const auto below = static_cast<std::int8_t>(level - 1);
      const std::int8_t everything = Level::DebugFull;
      FilterTrace trace(crypto ? below : everything, crypto ? everything : below);
      cases().at(scenario)();
      for (const Entry& e : trace.entries()) {
        for (const TraceText& t : kTexts) {
          if (scenario == t.scenario && t.topic == topic && t.level == level) {
            EXPECT_FALSE(begins(e.text, t.text))
                << "written with " << topic->getName() << " at " << int(below) << ": " << e.text;
          }
        }
      }
    }
  }
}

// With both topics off nothing of the filter is written.
TEST_F(TlsFilterTrace, NothingWithTheTopicsOff) {
  FilterTrace trace(Level::Fatal, Level::Fatal);
  for (const auto& [name, run] : cases()) run();
  for (const Entry& e : trace.entries()) {
    EXPECT_EQ(e.text.find("Filter"), std::string::npos) << e.text;
  }
}

// Every transfer after the shutdown is refused with its own text; a second
// shutdown sends nothing.
TEST_F(TlsFilterTrace, TransfersAfterTheShutdownAreRefused) {
  SocketPair pair;
  std::thread server([&] {
    testing::FdStream lower(pair.fd[1]);
    try {
      auto filter = testing::acceptedFilter(lower, testing::serverConfiguration(serverPem()));
      auto& acceptor = static_cast<Filter&>(*filter);
      acceptor.shutdown();
      EXPECT_EQ(testing::raisedBy([&] { acceptor.accept(nullptr, 0); }).message,
                "Filter: called accept after shutdown");
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  });
  testing::FdStream lower(pair.fd[0]);
  auto client = testing::connectedFilter(lower, testing::TlsProvider::Vaultcore);
  server.join();
  auto& initiator = static_cast<Filter&>(*client);
  initiator.shutdown();
  initiator.shutdown();
  std::uint8_t buffer[4];
  std::int64_t time = 0;
  const Communication::Protocol::SendPiece piece{buffer, 1};
  struct Refusal {
    std::function<void()> call;
    const char* text;
  };
  const Refusal refusals[] = {
      {[&] { initiator.connect(); }, "Filter: called connect after shutdown"},
      {[&] { (void)initiator.send(buffer, 1, time); }, "Filter: called send after shutdown"},
      {[&] { (void)initiator.sendPieces(&piece, 1, time); }, "Filter: called send after shutdown"},
      {[&] { (void)initiator.receive(buffer, 1, time); }, "Filter: called receive after shutdown"},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(testing::raisedBy(r.call).message, r.text);
}

}  // namespace
}  // namespace ORVEX
