// The SOCKS5 and HTTP CONNECT exchanges: byte layouts and every refusal
// against small in-process proxies (the reply read exactly, so that tunnel
// bytes in the same segment are kept; HTTP through the empty line and 2xx
// only; the exchange within the connect budget), the account strings, and
// the lines both exchanges write into the trace (the real peers in front of
// the test server: proxy_against_test_server_test.cpp).
#include "interfaces/orvex/impl/transport/proxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "interfaces/orvex/impl/transport/testing/traced_runtime.h"

namespace ORVEX {
namespace {

using testing::Channel;
using testing::LoopbackPeer;
using testing::PeerBytes;
using testing::PeerConnection;
using testing::raisedBy;
using testing::uriFor;
using Clock = std::chrono::steady_clock;

// The URI of a channel to 127.0.0.1:`target` through the proxy at
// `proxyPort`, with further options.
std::string throughProxy(std::uint16_t target, std::uint16_t proxyPort,
                         const std::string& options = "") {
  return uriFor(target, "PROXY_HOST=127.0.0.1&PROXY_PORT=" + std::to_string(proxyPort) +
                            (options.empty() ? "" : "&" + options));
}

// What a scripted SOCKS5 proxy saw, and the script that plays its part.
struct SocksRecord {
  PeerBytes greeting;
  PeerBytes authentication;
  PeerBytes request;
};

void append(PeerBytes& to, const PeerBytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// Answers the greeting with `method`, reads the sub-negotiation of method
// 2 or 128 and answers `authReply`, reads the CONNECT request and answers
// `reply`, then plays the database server (initialization reply).
LoopbackPeer::Script socks(SocksRecord& record, std::uint8_t method, PeerBytes reply,
                           PeerBytes authReply = {1, 0}) {
  return [&record, method, reply, authReply](PeerConnection& c) {
    record.greeting = c.read(6);
    c.write(PeerBytes{5, method});
    if (method == 2 || method == 128) {
      // Method 2: 1, a length byte and the user name. Method 128: 1, four
      // length bytes (big-endian) and the token. Then both: a length byte
      // and the password or location id.
      const std::size_t head = method == 2 ? 2 : 5;
      record.authentication = c.read(head);
      if (record.authentication.size() < head) return;
      std::size_t length = 0;
      for (std::size_t i = 1; i < head; ++i) length = length << 8 | record.authentication[i];
      append(record.authentication, c.read(length));
      const PeerBytes second = c.read(1);
      if (second.empty()) return;
      append(record.authentication, second);
      append(record.authentication, c.read(second[0]));
      c.write(authReply);
    }
    if (method != 0 && method != 2 && method != 128) return;
    record.request = c.read(5, std::chrono::seconds(2));
    if (record.request.size() == 5)
      append(record.request, c.read(record.request[4] + std::size_t{2}));
    if (reply.empty()) return;
    c.write(reply);
    // Tunnel: the database server's side.
    if (c.read(14).size() == 14) c.write(testing::initializationReply());
    c.waitForClose(std::chrono::seconds(3));
  };
}

// A success reply with an IPv4 bound address and port.
const PeerBytes SUCCESS = {5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90};

std::string text(const PeerBytes& b) { return std::string(b.begin(), b.end()); }

TEST(Socks5Exchange, NoAuthenticationAndTheExactConnectRequest) {
  SocksRecord record;
  LoopbackPeer proxy(socks(record, 0, SUCCESS));
  Channel channel(throughProxy(30015, proxy.port()));
  channel->open(5000);
  EXPECT_EQ(record.greeting, (PeerBytes{5, 4, 0, 1, 2, 128}));
  EXPECT_EQ(record.request,
            (PeerBytes{5, 1, 0, 3, 9, '1', '2', '7', '.', '0', '.', '0', '.', '1', 0x75, 0x3F}));
  std::uint32_t values[4];
  channel->getInitializationReply(values);
  EXPECT_EQ(values[1], 20u);
}

TEST(Socks5Exchange, TheReplyIsReadExactlySoThatTunnelBytesAreKept) {
  // The proxy sends its reply and the database server's initialization
  // reply in one write: the channel must find the 8 bytes after the reply.
  const PeerBytes init = testing::initializationReply();
  const struct {
    const char* what;
    PeerBytes reply;
  } rows[] = {
      {"IPv4 bound address", SUCCESS},
      {"IPv6 bound address",
       PeerBytes{5, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2}},
      {"domain name bound address", PeerBytes{5, 0, 0, 3, 4, 'h', 'o', 's', 't', 1, 2}},
      {"empty domain name", PeerBytes{5, 0, 0, 3, 0, 1, 2}},
  };
  for (const auto& row : rows) {
    LoopbackPeer proxy([&](PeerConnection& c) {
      c.read(6);
      c.write(PeerBytes{5, 0});
      PeerBytes head = c.read(5);
      c.read(head.size() == 5 ? head[4] + std::size_t{2} : 0);
      PeerBytes both = row.reply;
      both.insert(both.end(), init.begin(), init.end());
      c.write(both);
      c.read(14);
      c.waitForClose(std::chrono::seconds(3));
    });
    Channel channel(throughProxy(30015, proxy.port()));
    const testing::RaisedError e = raisedBy([&] { channel->open(3000); });
    EXPECT_EQ(e.code, 0) << row.what << ": " << e.message;
    std::uint32_t values[4] = {};
    channel->getInitializationReply(values);
    EXPECT_EQ(values[0], 4u) << row.what;
    EXPECT_EQ(values[3], 1u) << row.what;
  }
}

TEST(Socks5Exchange, RefusalsOfTheProxy) {
  const std::string notSocks =
      "Connected proxy server '127.0.0.1:PORT' is not a SOCKS5 proxy server";
  const struct {
    const char* what;
    PeerBytes selection;  // the proxy's method selection
    PeerBytes reply;      // its CONNECT reply, then it closes
    std::int32_t code;
    std::string message;  // PORT stands for the proxy's port
  } rows[] = {
      {"method 255",
       {5, 255},
       {},
       ERR_NETWORK_PROXY_AUTH_UNSUPPORTED().code(),
       "Proxy server authentication (255): authentication mode is unsupported"},
      {"method 1",
       {5, 1},
       {},
       ERR_NETWORK_PROXY_AUTH_UNSUPPORTED().code(),
       "Proxy server authentication (1): authentication mode is unsupported"},
      {"version 4", {4, 0}, {}, ERR_NETWORK_PROXY_NOTSOCKSV5().code(), notSocks},
      {"closed after the greeting",
       {},
       {},
       ERR_NETWORK_SOCKET_SHUTDOWN().code(),
       "Socket closed by peer"},
      {"one byte of reply", {5, 0}, {5}, ERR_NETWORK_PROXY_NOTSOCKSV5().code(), notSocks},
      {"reply version 4",
       {5, 0},
       {4, 0, 0, 1, 0, 0, 0, 0, 0, 0},
       ERR_NETWORK_PROXY_NOTSOCKSV5().code(),
       notSocks},
      {"unknown bound address type",
       {5, 0},
       {5, 0, 0, 7, 0, 0},
       ERR_NETWORK_PROXY_NOTSOCKSV5().code(),
       notSocks},
      {"code 1",
       {5, 0},
       {5, 1, 0, 1},
       ERR_NETWORK_PROXY_CONNECT_SOCKSSERVER_FAIL().code(),
       "Proxy server connect: general SOCKS server failure"},
      {"code 2",
       {5, 0},
       {5, 2},
       ERR_NETWORK_PROXY_CONNECT_RULESET().code(),
       "Proxy server connect: connection not allowed by ruleset"},
      {"code 3",
       {5, 0},
       {5, 3},
       ERR_NETWORK_PROXY_CONNECT_NET_UNREACHABLE().code(),
       "Proxy server connect: Network unreachable"},
      {"code 4",
       {5, 0},
       {5, 4},
       ERR_NETWORK_PROXY_CONNECT_HOST_UNREACHABLE().code(),
       "Proxy server connect: Host unreachable"},
      {"code 5",
       {5, 0},
       {5, 5},
       ERR_NETWORK_PROXY_CONNECT_CONN_REFUSED().code(),
       "Proxy server connect: Connection refused"},
      {"code 6",
       {5, 0},
       {5, 6},
       ERR_NETWORK_PROXY_CONNECT_TTL_EXPIRED().code(),
       "Proxy server connect: TTL expired"},
      {"code 7",
       {5, 0},
       {5, 7},
       ERR_NETWORK_PROXY_CONNECT_CMD_UNSUPPORTED().code(),
       "Proxy server connect: Command not supported"},
      {"code 8",
       {5, 0},
       {5, 8},
       ERR_NETWORK_PROXY_CONNECT_BAD_ADDRESS_TYPE().code(),
       "Proxy server connect: Address type not supported"},
      {"code 9",
       {5, 0},
       {5, 9},
       ERR_NETWORK_PROXY_CONNECT_FAIL().code(),
       "Proxy server connect: proxy CONNECT request failed [9]"},
  };
  for (const auto& row : rows) {
    LoopbackPeer proxy([&](PeerConnection& c) {
      c.read(6);
      if (row.selection.empty()) return;
      c.write(row.selection);
      if (row.reply.empty()) {
        c.waitForClose(std::chrono::seconds(3));
        return;
      }
      PeerBytes head = c.read(5);
      c.read(head.size() == 5 ? head[4] + std::size_t{2} : 0);
      c.write(row.reply);
    });
    Channel channel(throughProxy(30015, proxy.port()));
    const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
    std::string expected = row.message;
    const std::size_t at = expected.find("PORT");
    if (at != std::string::npos) expected.replace(at, 4, std::to_string(proxy.port()));
    EXPECT_EQ(e.code, row.code) << row.what << ": " << e.message;
    EXPECT_EQ(e.message, expected) << row.what;
  }
}

TEST(Socks5Exchange, UserNameAndPasswordWithTheirLimits) {
  const std::string u255(255, 'u');
  const std::string p255(255, 'p');
  const struct {
    const char* what;
    std::string options;
    std::string sent;  // user name and password as the proxy saw them, "" when refused
    std::int32_t code;
  } rows[] = {
      {"plain", "PROXY_USERID=alice&PROXY_PASSWORD=s3cret", "alice/s3cret", 0},
      {"empty", "", "/", 0},
      {"255 bytes each", "PROXY_USERID=" + u255 + "&PROXY_PASSWORD=" + p255, u255 + "/" + p255, 0},
      {"account instead of user", "PROXY_USERID=alice&PROXY_PASSWORD=pw&PROXY_NIMBO_ACCOUNT=a.b",
       "1.YQ==.Yg==/pw", 0},
      {"user of 256 bytes", "PROXY_USERID=" + u255 + "u", "",
       ERR_NETWORK_PROXY_AUTH_USERPASS_USERLONG().code()},
      {"password of 256 bytes", "PROXY_PASSWORD=" + p255 + "p", "",
       ERR_NETWORK_PROXY_AUTH_USERPASS_PWDLONG().code()},
  };
  for (const auto& row : rows) {
    SocksRecord record;
    LoopbackPeer proxy(socks(record, 2, SUCCESS));
    Channel channel(throughProxy(30015, proxy.port(), row.options));
    const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
    EXPECT_EQ(e.code, row.code) << row.what << ": " << e.message;
    channel->close();
    proxy.join();
    if (row.code != 0) {
      EXPECT_TRUE(record.authentication.empty()) << row.what;
      continue;
    }
    ASSERT_GE(record.authentication.size(), 3u) << row.what;
    const std::size_t userLength = record.authentication[1];
    const std::string user(record.authentication.begin() + 2,
                           record.authentication.begin() + 2 + static_cast<long>(userLength));
    const std::string password(record.authentication.begin() + 3 + static_cast<long>(userLength),
                               record.authentication.end());
    EXPECT_EQ(record.authentication[0], 1) << row.what;
    EXPECT_EQ(user + "/" + password, row.sent) << row.what;
  }
  SocksRecord rejected;
  LoopbackPeer proxy(socks(rejected, 2, SUCCESS, {1, 1}));
  Channel channel(throughProxy(30015, proxy.port(), "PROXY_USERID=a&PROXY_PASSWORD=b"));
  EXPECT_EQ(raisedBy([&] { channel->open(5000); }).message,
            "Proxy server authentication (2): incorrect proxy userid/password");
}

TEST(Socks5Exchange, TheTokenMethodWithItsLimits) {
  const std::string token(524288, 't');
  const struct {
    const char* what;
    std::string options;
    std::size_t tokenLength;
    std::string location;
    std::int32_t code;
  } rows[] = {
      {"token and location id", "PROXY_USERID=tok&PROXY_PASSWORD=loc", 3, "loc", 0},
      {"the longest token", "PROXY_USERID=" + token + "&PROXY_PASSWORD=loc", 524288, "loc", 0},
      {"account as location id", "PROXY_USERID=tok&PROXY_PASSWORD=pw&PROXY_NIMBO_ACCOUNT=a.b", 3,
       "YS5i", 0},
      {"token one byte too long", "PROXY_USERID=" + token + "t", 0, "",
       ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_USERLONG().code()},
      {"location id of 256 bytes", "PROXY_USERID=t&PROXY_PASSWORD=" + std::string(256, 'l'), 0, "",
       ERR_NETWORK_PROXY_AUTH_TESSANCLOUD_PWDLONG().code()},
  };
  for (const auto& row : rows) {
    SocksRecord record;
    LoopbackPeer proxy(socks(record, 128, SUCCESS));
    Channel channel(throughProxy(30015, proxy.port(), row.options));
    const testing::RaisedError e = raisedBy([&] { channel->open(10000); });
    EXPECT_EQ(e.code, row.code) << row.what << ": " << e.message;
    channel->close();
    proxy.join();
    if (row.code != 0) {
      EXPECT_TRUE(record.authentication.empty()) << row.what;
      continue;
    }
    const PeerBytes& a = record.authentication;
    ASSERT_GE(a.size(), 6u);
    EXPECT_EQ(a[0], 1);
    const std::size_t length =
        std::size_t{a[1]} << 24 | std::size_t{a[2]} << 16 | std::size_t{a[3]} << 8 | a[4];
    EXPECT_EQ(length, row.tokenLength) << row.what;
    EXPECT_EQ(text(PeerBytes(a.begin() + 6 + static_cast<long>(length), a.end())), row.location)
        << row.what;
  }
  SocksRecord rejected;
  LoopbackPeer proxy(socks(rejected, 128, SUCCESS, {1, 5}));
  Channel channel(throughProxy(30015, proxy.port(), "PROXY_USERID=t"));
  EXPECT_EQ(raisedBy([&] { channel->open(5000); }).message,
            "Proxy server authentication (128): incorrect proxy login token");
}

TEST(Socks5Exchange, TheTargetHostUpTo255Bytes) {
  const std::string host255(255, 'h');
  SocksRecord record;
  LoopbackPeer proxy(socks(record, 0, {5, 4}));
  Channel channel(throughProxy(30015, proxy.port()));
  (void)channel;
  Channel longHost("vexa:remote://" + host255 +
                   ":30015/PROXY_HOST=127.0.0.1&PROXY_PORT=" + std::to_string(proxy.port()));
  EXPECT_EQ(raisedBy([&] { longHost->open(5000); }).code,
            ERR_NETWORK_PROXY_CONNECT_HOST_UNREACHABLE().code());
  proxy.join();
  ASSERT_EQ(record.request.size(), 255u + 7);
  EXPECT_EQ(record.request[4], 255);
  SocksRecord tooLong;
  LoopbackPeer second(socks(tooLong, 0, {5, 4}));
  Channel longer("vexa:remote://" + host255 +
                 "h:30015/PROXY_HOST=127.0.0.1&PROXY_PORT=" + std::to_string(second.port()));
  EXPECT_EQ(raisedBy([&] { longer->open(5000); }).code,
            ERR_NETWORK_PROXY_CALDER_HOSTNAME_TOO_LONG().code());
  second.join();
  EXPECT_TRUE(tooLong.request.empty());
}

TEST(Socks5Exchange, AProxyThatStopsAnsweringFailsTheOpenWithinItsBudget) {
  LoopbackPeer proxy([](PeerConnection& c) {
    c.read(6);
    c.waitForClose(std::chrono::seconds(5));
  });
  Channel channel(throughProxy(30015, proxy.port()));
  const auto start = Clock::now();
  EXPECT_EQ(raisedBy([&] { channel->open(800); }).code, ERR_ORVEX_CONNECT_TIMEOUT().code());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
}

// ---- HTTP CONNECT ----

// Reads the request through its empty line, answers `answer` in the given
// pieces, then plays the database server.
LoopbackPeer::Script http(std::string& request, std::vector<std::string> answer) {
  return [&request, answer](PeerConnection& c) {
    while (request.find("\r\n\r\n") == std::string::npos) {
      const PeerBytes b = c.read(1);
      if (b.empty()) return;
      request += static_cast<char>(b[0]);
    }
    for (const std::string& piece : answer) {
      c.write(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (c.read(14).size() == 14) c.write(testing::initializationReply());
    c.waitForClose(std::chrono::seconds(3));
  };
}

const std::string INIT(reinterpret_cast<const char*>(testing::initializationReply().data()), 8);

TEST(HttpConnectExchange, TheRequestAndAnswersThatPass) {
  const struct {
    const char* what;
    std::vector<std::string> answer;
  } rows[] = {
      {"200 in one read", {"HTTP/1.1 200 Connection established\r\n\r\n"}},
      {"200 with headers", {"HTTP/1.0 200 OK\r\nProxy-Agent: x\r\nVia: y\r\n\r\n"}},
      {"status line in two reads", {"HTTP/1.1 2", "04 No Content\r\n", "\r\n"}},
      {"tunnel bytes in the same read", {"HTTP/1.1 200 OK\r\n\r\n" + INIT}},
      {"299", {"HTTP/1.1 299 Whatever\r\n\r\n"}},
  };
  for (const auto& row : rows) {
    std::string request;
    LoopbackPeer proxy(http(request, row.answer));
    Channel channel(
        throughProxy(30015, proxy.port(), "proxyHttp=1&PROXY_USERID=u&PROXY_PASSWORD=p"));
    const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
    EXPECT_EQ(e.code, 0) << row.what << ": " << e.message;
    channel->close();
    proxy.join();
    EXPECT_EQ(request,
              "CONNECT 127.0.0.1:30015 HTTP/1.1\r\nProxy-Authorization: Basic dTpw\r\n\r\n")
        << row.what;
  }
  // Without credentials the header still goes, with the base64 of ":".
  std::string request;
  LoopbackPeer proxy(http(request, {"HTTP/1.1 200 OK\r\n\r\n"}));
  Channel channel("vexa:remote://[::1]:30015/proxyHttp=TRUE&PROXY_HOST=127.0.0.1&PROXY_PORT=" +
                  std::to_string(proxy.port()));
  channel->open(5000);
  channel->close();
  proxy.join();
  EXPECT_EQ(request, "CONNECT [::1]:30015 HTTP/1.1\r\nProxy-Authorization: Basic Og==\r\n\r\n");
}

TEST(HttpConnectExchange, AnswersThatFail) {
  const struct {
    const char* what;
    std::vector<std::string> answer;
    std::int32_t code;
    std::string message;
  } rows[] = {
      {"407",
       {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n"},
       ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL().code(),
       "HTTP proxy server connect: CONNECT request failed [407 : Proxy Authentication Required]"},
      {"100 is not a tunnel",
       {"HTTP/1.1 100 Continue\r\n\r\n"},
       ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL().code(),
       "HTTP proxy server connect: CONNECT request failed [100 : Continue]"},
      {"300",
       {"HTTP/1.1 300 Multiple Choices\r\n\r\n"},
       ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL().code(),
       "HTTP proxy server connect: CONNECT request failed [300 : Multiple Choices]"},
      {"not HTTP",
       {"SSH-2.0-OpenSSH\r\n\r\n"},
       ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL().code(),
       "HTTP proxy server connect: CONNECT request failed [SSH-2.0-OpenSSH]"},
      {"closed before the empty line",
       {"HTTP/1.1 200 OK\r\n"},
       ERR_NETWORK_SOCKET_SHUTDOWN().code(),
       "Socket closed by peer"},
  };
  for (const auto& row : rows) {
    LoopbackPeer proxy([&](PeerConnection& c) {
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const PeerBytes b = c.read(1);
        if (b.empty()) return;
        request += static_cast<char>(b[0]);
      }
      for (const std::string& piece : row.answer) c.write(piece);
    });
    Channel channel(throughProxy(30015, proxy.port(), "proxyHttp=1"));
    const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
    EXPECT_EQ(e.code, row.code) << row.what << ": " << e.message;
    EXPECT_EQ(e.message, row.message) << row.what;
  }
}

TEST(HttpConnectExchange, AHeaderWithoutEndIsCutAtItsLimit) {
  LoopbackPeer proxy([](PeerConnection& c) {
    c.read(20, std::chrono::milliseconds(500));
    c.write("HTTP/1.1 200 OK\r\n" + std::string(9000, 'x'));
    c.waitForClose(std::chrono::seconds(3));
  });
  Channel channel(throughProxy(30015, proxy.port(), "proxyHttp=1"));
  const testing::RaisedError e = raisedBy([&] { channel->open(5000); });
  EXPECT_EQ(e.code, ERR_NETWORK_HTTP_PROXY_CONNECT_FAIL().code()) << e.message;
}

// ---- Trace ----

// The lines of the socket's connect to the proxy at `port`.
std::string connectedTo(std::uint16_t port) {
  const std::string proxy = "127.0.0.1:" + std::to_string(port);
  return "System call 'connect' succeeded " + proxy + "\nADDRESS RESOLVED TO: 127.0.0.1\n";
}

TEST(ProxyTrace, TheSubNegotiationAndTheTunnelAtDistributionInfo) {
  const struct {
    const char* what;
    std::uint8_t method;
    PeerBytes authReply;
    std::uint32_t level;  // of the DISTRIBUTION category
    std::string lines;    // after the connect lines
  } rows[] = {
      {"accepted",
       2,
       {1, 0},
       TRACE_LEVEL_INFO,
       "Proxy authentication succeeded\nUsing SOCKS proxy to connect to 127.0.0.1:30015\n"},
      {"no sub-negotiation",
       0,
       {},
       TRACE_LEVEL_INFO,
       "Using SOCKS proxy to connect to 127.0.0.1:30015\n"},
      {"refused",
       2,
       {1, 1},
       TRACE_LEVEL_INFO,
       "Failed authentication proxy response - version is 1 and the response is 1\n"},
      {"token of another version",
       128,
       {5, 0},
       TRACE_LEVEL_INFO,
       "Failed authentication proxy response - version is 5 and the response is 0\n"},
      {"below INFO", 2, {1, 0}, TRACE_LEVEL_WARNING, ""},
  };
  for (const auto& row : rows) {
    SocksRecord record;
    LoopbackPeer proxy(socks(record, row.method, SUCCESS, row.authReply));
    testing_support::TemporaryDirectory dir;
    testing::TracedRuntime runtime(dir.file("socks.prt"),
                                   traceLevelBits(TRACE_SHIFT_DISTRIBUTION, row.level));
    {
      Channel channel(throughProxy(30015, proxy.port(), "PROXY_USERID=a&PROXY_PASSWORD=b"),
                      runtime);
      (void)raisedBy([&] { channel->open(5000); });
    }
    proxy.join();
    EXPECT_EQ(runtime.finish(), connectedTo(proxy.port()) + row.lines) << row.what;
  }
  // The answer is read under a method trace of its own.
  SocksRecord record;
  LoopbackPeer proxy(socks(record, 2, SUCCESS));
  testing_support::TemporaryDirectory dir;
  testing::TracedRuntime runtime(dir.file("method.prt"),
                                 traceLevelBits(TRACE_SHIFT_METHOD, TRACE_LEVEL_INFO));
  {
    Channel channel(throughProxy(30015, proxy.port()), runtime);
    channel->open(5000);
  }
  proxy.join();
  EXPECT_NE(runtime.finish().find(">SimpleClientSocket::checkAuthenticationResult\n<=true\n"),
            std::string::npos);
}

TEST(ProxyTrace, AnHttpTunnelAtDistributionInfo) {
  for (const std::uint32_t level : {TRACE_LEVEL_INFO, TRACE_LEVEL_WARNING}) {
    std::string request;
    LoopbackPeer proxy(http(request, {"HTTP/1.1 200 Connection established\r\n\r\n"}));
    testing_support::TemporaryDirectory dir;
    testing::TracedRuntime runtime(dir.file("http.prt"),
                                   traceLevelBits(TRACE_SHIFT_DISTRIBUTION, level));
    {
      Channel channel(throughProxy(30015, proxy.port(), "proxyHttp=1"), runtime);
      channel->open(5000);
    }
    proxy.join();
    EXPECT_EQ(
        runtime.finish(),
        connectedTo(proxy.port()) +
            (level == TRACE_LEVEL_INFO ? "Using HTTP proxy to connect to 127.0.0.1:30015\n" : ""))
        << level;
  }
}

TEST(ProxySettingsAccount, DerivedUserNamesAndLocationIds) {
  const struct {
    const char* account;
    const char* user;
    const char* location;
  } rows[] = {
      {"", "", ""},
      {"a.b", "1.YQ==.Yg==", "YS5i"},
      {"abc", "1.YWJj", "YWJj"},
      {"abc.", "1.YWJj", "YWJjLg=="},
      {".abc", "1..YWJj", "LmFiYw=="},
      {"a.b.c", "1.YQ==.Yi5j", "YS5iLmM="},
  };
  for (const auto& row : rows) {
    Network::ProxySettings settings(zqtc::allocator::get_default());
    settings.account.assign(row.account, std::strlen(row.account));
    EXPECT_EQ(std::string(settings.getAccountUserName().c_str()), row.user) << row.account;
    EXPECT_EQ(std::string(settings.getAccountLocationId().c_str()), row.location) << row.account;
  }
}

}  // namespace
}  // namespace ORVEX
