// The server side of the filter (its acceptor) on the Vaultcore provider,
// in a test's peer, against the client of the socket channel on both
// providers: the handshake, the server name the client asked for, a
// certificate flight larger than one output of the engine (a certificate
// with 1,000 DNS names, about 24 KB), which must leave whole so that the
// client can go on, and server-name virtual hosts choosing the certificate
// by the name the client sends; the records of the peer read whether they
// come a few bytes at a time or many in one burst; a client's send leaves
// in batches of whole records.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "crypto/shared/configuration/client_configuration.h"
#include "crypto/shared/tls/vaultcore_tls.h"
#include "crypto/shared/tls/vaultcore_vhosts.h"
#include "crypto/shared/tls/testing/certificate_files.h"
#include "interfaces/orvex/impl/tls/testing/fd_stream.h"
#include "interfaces/orvex/impl/tls/testing/filter_ends.h"
#include "interfaces/orvex/impl/tls/testing/tls_providers.h"
#include "interfaces/orvex/impl/tls/tls_filter.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

using Crypto::testing::CertificateFiles;
using testing::acceptedFilter;
using testing::connectedFilter;
using testing::FixedContextConfiguration;
using testing::serverConfiguration;

// A self-signed certificate for many.calder.test with 1,000 DNS names, and
// its key, as one PEM text; empty when openssl failed.
const std::string& largeCertificateAndKey() {
  static const std::string pem = [] {
    testing_support::TemporaryDirectory directory("calder-large-certificate");
    std::string names = "DNS:many.calder.test";
    for (int i = 0; i < 1000; ++i) names += ",DNS:name-" + std::to_string(i) + ".calder.test";
    const std::string command = "cd '" + directory.path() +
                                "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem "
                                "-out c.pem -days 2 -subj '/CN=many.calder.test' -addext "
                                "'subjectAltName=" + names + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::string();
    return CertificateFiles::text(directory.file("c.pem")) +
           CertificateFiles::text(directory.file("k.pem"));
  }();
  return pem;
}

// Runs the server side on `lower` with the context `configuration` gives,
// answers the initialization request; the name the client asked for into
// `asked`. False when the handshake failed.
bool serveOne(testing::PeerConnection& c, const Crypto::Configuration::Handle& configuration,
              std::string& asked) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  testing::FdStream lower(c.fd());
  try {
    auto filter = Crypto::SSL::Filter::create(lower, Crypto::SSL::Filter::Acceptor,
                                              Crypto::SSL::ContextType::EXTERNAL, configuration, a);
    auto& acceptor = static_cast<Crypto::SSL::Filter&>(*filter);
    acceptor.setTimeout(10000);
    acceptor.accept(nullptr, 0);
    zqtc::string name(a);
    if (acceptor.getSNIMatch(name)) asked = name.c_str();
    std::uint8_t request[14];
    std::int64_t time = 0;
    for (std::size_t got = 0; got < sizeof request;) {
      got += acceptor.receive(request + got, sizeof request - got, time);
    }
    const testing::PeerBytes reply = testing::initializationReply();
    acceptor.send(reply.data(), reply.size(), time);
    c.waitForClose(std::chrono::seconds(10));
    return true;
  } catch (const zqtc::exception& e) {
    e.caught();
    return false;
  }
}

class TlsAcceptor : public ::testing::TestWithParam<testing::TlsProvider> {
 protected:
  void SetUp() override {
    if (largeCertificateAndKey().empty()) GTEST_SKIP() << "openssl could not make the certificate";
    ORVEX_SKIP_UNLESS(testing::tlsProviderMissing(GetParam()));
  }
};

TEST_P(TlsAcceptor, ALargeCertificateFlightLeavesWhole) {
  std::atomic<bool> accepted{false};
  std::string asked;
  const Crypto::Configuration::Handle configuration = serverConfiguration(largeCertificateAndKey());
  testing::LoopbackPeer peer(
      [&](testing::PeerConnection& c) { accepted = serveOne(c, configuration, asked); });
  {
    testing::Channel channel(testing::tlsUri(
        peer.port(), GetParam(), "sslValidateCertificate=0&sslSNIHostname=name-7.calder.test"));
    const testing::RaisedError e = testing::raisedBy([&] { channel->open(15000); });
    ASSERT_EQ(e.code, 0) << e.message;
    EXPECT_EQ(channel.initializationReply(), (std::vector<std::uint32_t>{4, 20, 4, 1}));
  }
  peer.join();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(asked, "name-7.calder.test");
}

TEST_P(TlsAcceptor, VirtualHostsChooseTheCertificateByTheServerName) {
  const CertificateFiles& f = CertificateFiles::get();
  if (!f.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  zqtc::allocator& a = zqtc::allocator::get_default();
  const auto contextFor = [&](const std::string& name) {
    const Crypto::Configuration::Handle configuration = serverConfiguration(
        CertificateFiles::text(f.chain(name)) + CertificateFiles::text(f.key(name)));
    return configuration->getExternalSSLContext();
  };
  const Crypto::Configuration::ContextHandle main = contextFor("good");
  {
    const Crypto::SSL::VHosts::Handle vhosts = Crypto::SSL::Vaultcore::VHosts::create(a);
    zqtc::vector<zqtc::string> names(a);
    names.push_back(zqtc::string("B.calder.test", a));
    names.push_back(zqtc::string("c.calder.test", a));
    vhosts->addContext(contextFor("second"), names);  // its object goes at once
    vhosts->addContext(contextFor("wrongname"), zqtc::vector<zqtc::string>(a));
    vhosts->setDefaultContext(main);
  }  // the default context keeps the virtual hosts
  const Crypto::Configuration::Handle server = Crypto::Configuration::Handle::adopt(
      zqtc::new_object<FixedContextConfiguration>(a, a, main));
  struct HostCase {
    const char* sni;
    const char* target;
    bool connected;
  };
  for (const HostCase& c : {HostCase{"b.calder.test", "b.calder.test", true},
                        HostCase{"C.CALDER.TEST", "b.calder.test", true},
                        HostCase{"other.calder.test", "db.calder.test", true},
                        HostCase{"d.calder.test", "b.calder.test", false}}) {
    std::string asked;
    testing::LoopbackPeer peer(
        [&](testing::PeerConnection& connection) { serveOne(connection, server, asked); });
    {
      testing::Channel channel(testing::tlsUri(
          peer.port(), GetParam(),
          std::string("sslSNIHostname=") + c.sni + "&sslHostNameInCertificate=" + c.target));
      const testing::RaisedError e = testing::raisedBy([&] { channel->open(10000); });
      EXPECT_EQ(e.code, c.connected ? 0 : 300015) << c.sni << ": " << e.message;
    }
    peer.join();
    EXPECT_EQ(asked, c.connected ? c.sni : "") << c.sni;
  }
}

// The lower stream of a client filter: at most `limit` bytes a receive,
// each receive counted; the length of each send kept, and its bytes.
class CountingStream final : public Communication::Raw::Stream {
 public:
  CountingStream(int fd, std::size_t limit) : socket_(fd), limit_(limit) {}
  std::size_t send(const void* data, std::size_t length, std::int64_t& time) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    sends.push_back(length);
    sent.insert(sent.end(), bytes, bytes + length);
    return socket_.send(data, length, time);
  }
  std::vector<std::size_t> sends;
  std::vector<std::uint8_t> sent;
  std::size_t receive(void* data, std::size_t length, std::int64_t& time) override {
    ++receives;
    return socket_.receive(data, length < limit_ ? length : limit_, time);
  }
  void setTimeout(std::int32_t milliseconds) override { socket_.setTimeout(milliseconds); }
  int receives = 0;

 private:
  testing::FdStream socket_;
  std::size_t limit_;
};

int connectedSocket(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Byte i of message m.
std::uint8_t patternByte(std::size_t m, std::size_t i) {
  return static_cast<std::uint8_t>(m * 31 + i * 7 + (i >> 9));
}

// Message m, `length` bytes of patternByte.
std::vector<std::uint8_t> patternMessage(std::size_t m, std::size_t length) {
  std::vector<std::uint8_t> message(length);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = patternByte(m, i);
  return message;
}

TEST_P(TlsAcceptor, RecordsArriveInPiecesAndInBursts) {
  const CertificateFiles& f = CertificateFiles::get();
  if (!f.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const Crypto::Configuration::Handle server = serverConfiguration(
      CertificateFiles::text(f.chain("good")) + CertificateFiles::text(f.key("good")));
  struct ReadCase {
    std::size_t limit;                 // bytes a lower receive may bring
    std::vector<std::size_t> lengths;  // of the messages the peer sends
  };
  for (const ReadCase& c : {ReadCase{7, {40000, 1, 20000}},
                            ReadCase{std::size_t(1) << 20, std::vector<std::size_t>(50, 100)}}) {
    std::atomic<bool> sent{false};
    testing::LoopbackPeer peer([&](testing::PeerConnection& connection) {
      testing::FdStream lower(connection.fd());
      try {
        auto acceptor = acceptedFilter(lower, server);
        std::int64_t time = 0;
        for (std::size_t m = 0; m < c.lengths.size(); ++m) {
          const std::vector<std::uint8_t> message = patternMessage(m, c.lengths[m]);
          acceptor->send(message.data(), message.size(), time);
        }
        sent = true;
        connection.waitForClose(std::chrono::seconds(10));
      } catch (const zqtc::exception& e) {
        e.caught();
      }
    });
    const int fd = connectedSocket(peer.port());
    ASSERT_GE(fd, 0);
    {
      CountingStream lower(fd, c.limit);
      auto initiator = connectedFilter(lower, GetParam());
      // A burst is all there before the first read of it.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!sent && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      ASSERT_TRUE(sent);
      const int receivesBefore = lower.receives;
      std::size_t expected = 0;
      for (const std::size_t length : c.lengths) expected += length;
      std::vector<std::uint8_t> got;
      std::int64_t time = 0;
      while (got.size() < expected) {
        std::uint8_t buffer[30000];
        const std::size_t n = initiator->receive(buffer, sizeof buffer, time);
        got.insert(got.end(), buffer, buffer + n);
      }
      std::size_t at = 0;
      for (std::size_t m = 0; m < c.lengths.size(); ++m) {
        for (std::size_t i = 0; i < c.lengths[m]; ++i, ++at) {
          ASSERT_EQ(got[at], patternByte(m, i)) << "message " << m << " byte " << i;
        }
      }
      // 50 records in one burst: read in at most two receives, not one or
      // two for each record.
      if (c.limit > 100000) {
        EXPECT_LE(lower.receives - receivesBefore, 2);
      }
    }
    ::close(fd);
    peer.join();
  }
}

// The lengths of the records in `wire` (headers of 5 bytes, then bodies),
// each checked to be whole; empty when a record is cut or not application
// data.
std::vector<std::size_t> recordBodies(const std::vector<std::uint8_t>& wire) {
  std::vector<std::size_t> bodies;
  for (std::size_t at = 0; at < wire.size();) {
    if (wire.size() - at < 5 || wire[at] != 23) return {};
    const std::size_t body = (static_cast<std::size_t>(wire[at + 3]) << 8) | wire[at + 4];
    if (wire.size() - at - 5 < body) return {};
    bodies.push_back(body);
    at += 5 + body;
  }
  return bodies;
}

// A client's send of n bytes leaves in writes of 1 MB of data, the last
// one with a rest of less than a record (16 KB) besides: one write for a
// request of up to 1 MB and its header, where the peer decrypting a batch
// while the client encrypts the next cost the client more CPU and no wall
// time. Every write holds whole records, and the records are those of one
// write of all n bytes: full ones of 16 KB and a last one with the rest.
// The peer reads the bytes as sent.
TEST_P(TlsAcceptor, ASendLeavesInBatchesOfWholeRecords) {
  const CertificateFiles& f = CertificateFiles::get();
  if (!f.ok()) GTEST_SKIP() << "openssl could not make the certificates";
  const Crypto::Configuration::Handle server = serverConfiguration(
      CertificateFiles::text(f.chain("good")) + CertificateFiles::text(f.key("good")));
  constexpr std::size_t KB = 1024;
  struct SendCase {
    std::size_t length;
    std::vector<std::size_t> writes;  // the data of each write, in order
  };
  const std::vector<SendCase> cases = {{1, {1}},
                                       {16 * KB - 1, {16 * KB - 1}},
                                       {16 * KB, {16 * KB}},
                                       {16 * KB + 1, {16 * KB + 1}},
                                       {256 * KB + 1, {256 * KB + 1}},
                                       {272 * KB, {272 * KB}},
                                       {512 * KB + 32, {512 * KB + 32}},
                                       {1024 * KB - 1, {1024 * KB - 1}},
                                       {1024 * KB, {1024 * KB}},
                                       {1024 * KB + 1, {1024 * KB + 1}},
                                       {1024 * KB + 32, {1024 * KB + 32}},
                                       {1040 * KB - 1, {1040 * KB - 1}},
                                       {1040 * KB, {1024 * KB, 16 * KB}},
                                       {2048 * KB, {1024 * KB, 1024 * KB}},
                                       {2048 * KB + 32, {1024 * KB, 1024 * KB + 32}},
                                       {2064 * KB - 1, {1024 * KB, 1040 * KB - 1}},
                                       {2064 * KB, {1024 * KB, 1024 * KB, 16 * KB}}};
  std::size_t total = 0;
  for (const SendCase& c : cases) total += c.length;
  std::atomic<bool> receivedAsSent{false};
  testing::LoopbackPeer peer([&](testing::PeerConnection& connection) {
    testing::FdStream lower(connection.fd());
    try {
      auto acceptor = acceptedFilter(lower, server);
      std::vector<std::uint8_t> got;
      std::int64_t time = 0;
      while (got.size() < total) {
        std::uint8_t buffer[65536];
        const std::size_t n = acceptor->receive(buffer, sizeof buffer, time);
        got.insert(got.end(), buffer, buffer + n);
      }
      bool same = got.size() == total;
      std::size_t at = 0;
      for (std::size_t m = 0; same && m < cases.size(); ++m) {
        for (std::size_t i = 0; same && i < cases[m].length; ++i, ++at) {
          same = got[at] == patternByte(m, i);
        }
      }
      receivedAsSent = same;
      connection.waitForClose(std::chrono::seconds(10));
    } catch (const zqtc::exception& e) {
      e.caught();
    }
  });
  const int fd = connectedSocket(peer.port());
  ASSERT_GE(fd, 0);
  {
    CountingStream lower(fd, std::size_t(1) << 20);
    auto initiator = connectedFilter(lower, GetParam());
    std::size_t overhead = 0;  // of a record: its type and tag
    for (std::size_t m = 0; m < cases.size(); ++m) {
      const SendCase& c = cases[m];
      const std::vector<std::uint8_t> message = patternMessage(m, c.length);
      lower.sends.clear();
      lower.sent.clear();
      std::int64_t time = 0;
      EXPECT_EQ(initiator->send(message.data(), message.size(), time), c.length);
      const std::vector<std::size_t> bodies = recordBodies(lower.sent);
      const std::size_t records = (c.length + 16 * KB - 1) / (16 * KB);
      ASSERT_EQ(bodies.size(), records) << c.length << " bytes";
      if (overhead == 0) overhead = bodies[0] - std::min(c.length, 16 * KB);
      for (std::size_t r = 0; r < records; ++r) {
        const std::size_t data = r + 1 < records ? 16 * KB : c.length - r * 16 * KB;
        EXPECT_EQ(bodies[r], data + overhead) << c.length << " bytes, record " << r;
      }
      // The data each write carries: its records' bodies less their types
      // and tags.
      std::vector<std::size_t> writes;
      std::size_t offset = 0;
      for (const std::size_t write : lower.sends) {
        const std::vector<std::uint8_t> one(lower.sent.begin() + offset,
                                            lower.sent.begin() + offset + write);
        const std::vector<std::size_t> inWrite = recordBodies(one);
        EXPECT_FALSE(inWrite.empty()) << c.length << " bytes: a write cuts a record";
        std::size_t data = 0;
        for (const std::size_t body : inWrite) data += body - overhead;
        writes.push_back(data);
        offset += write;
      }
      EXPECT_EQ(writes, c.writes) << c.length << " bytes";
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!receivedAsSent && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    EXPECT_TRUE(receivedAsSent);
  }
  ::close(fd);
  peer.join();
}

ORVEX_TLS_ON_BOTH_PROVIDERS(TlsAcceptor);

}  // namespace
}  // namespace ORVEX
