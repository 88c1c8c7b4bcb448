// The WebSocket transport: the frame and handshake functions against
// RFC 6455, and in-process peers for abort, receive time-outs, close and the
// lines both threads write into the trace (the channels over the test
// server's bridge are in web_socket_against_test_server_test.cpp).
#include "interfaces/orvex/impl/transport/web_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/transport/testing/channel.h"
#include "interfaces/orvex/impl/transport/testing/default_heap.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/packets.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/scripted_runtime.h"
#include "interfaces/orvex/impl/transport/testing/test_server.h"
#include "interfaces/orvex/impl/transport/testing/traced_runtime.h"
#include "interfaces/orvex/impl/transport/web_socket_frames.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX {
namespace {

namespace Frames = Network::WebSocketFrames;
using testing::LoopbackPeer;
using testing::PeerBytes;
using testing::PeerConnection;
using testing::raisedBy;
using Clock = std::chrono::steady_clock;

using testing::defaultHeap;

TEST(WebSocketFrames, HeadersByPayloadLength) {
  const std::uint8_t key[4] = {1, 2, 3, 4};
  const struct {
    std::uint64_t length;
    bool masked;
    PeerBytes header;
  } rows[] = {
      {0, false, {0x82, 0x00}},
      {125, false, {0x82, 125}},
      {126, false, {0x82, 126, 0, 126}},
      {65535, true, {0x82, 0xFE, 0xFF, 0xFF, 1, 2, 3, 4}},
      {65536, false, {0x82, 127, 0, 0, 0, 0, 0, 1, 0, 0}},
      {0x123456789AULL, true, {0x82, 0xFF, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 1, 2, 3, 4}},
  };
  for (const auto& row : rows) {
    std::uint8_t header[Frames::MAX_HEADER];
    const std::size_t n =
        Frames::writeHeader(Frames::BINARY, row.length, row.masked ? key : nullptr, header);
    EXPECT_EQ(PeerBytes(header, header + n), row.header) << row.length;
  }
  // Masking in pieces equals masking at once, and twice gives the bytes back.
  PeerBytes data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  PeerBytes whole = data;
  Frames::applyMask(whole.data(), whole.size(), key, 0);
  PeerBytes pieces = data;
  Frames::applyMask(pieces.data(), 333, key, 0);
  Frames::applyMask(pieces.data() + 333, 667, key, 333);
  EXPECT_EQ(whole, pieces);
  Frames::applyMask(whole.data(), whole.size(), key, 0);
  EXPECT_EQ(whole, data);
}

TEST(WebSocketFrames, TheHandshakeAnswer) {
  // RFC 6455, section 1.3.
  const char* key = "dGhlIHNhbXBsZSBub25jZQ==";
  EXPECT_EQ(std::string(Frames::acceptValue(key, defaultHeap()).c_str()),
            "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  const std::string good =
      "HTTP/1.1 101 Switching Protocols\r\nupgrade: WebSocket\r\nConnection: keep-alive, "
      "Upgrade\r\n"
      "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
  const struct {
    std::string answer;
    const char* problem;  // "" passes
  } rows[] = {
      {good, ""},
      {"HTTP/1.1 403 Forbidden\r\n\r\n",
       "handshake answered with \"HTTP/1.1 403 Forbidden\", not 101 Switching Protocols"},
      {"HTTP/1.1 1010 X\r\n\r\n",
       "handshake answered with \"HTTP/1.1 1010 X\", not 101 Switching Protocols"},
      {"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       "handshake answer without \"Upgrade: websocket\""},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       "handshake answer without \"Connection: Upgrade\""},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
       "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
       "handshake answer without the Sec-WebSocket-Accept of its key"},
  };
  for (const auto& row : rows) {
    const zqtc::string answer(row.answer.data(), row.answer.size(), defaultHeap());
    EXPECT_EQ(std::string(Frames::checkHandshakeAnswer(answer, key, defaultHeap()).c_str()),
              row.problem)
        << row.answer;
  }
}

// ---- In-process peers ----

// Answers the handshake with 101 and the right accept value.
bool acceptHandshake(PeerConnection& c) {
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos) {
    const PeerBytes b = c.read(1);
    if (b.empty()) return false;
    request += static_cast<char>(b[0]);
  }
  const std::size_t at = request.find("Sec-WebSocket-Key: ");
  if (at == std::string::npos) return false;
  const std::string key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
  c.write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      std::string(Frames::acceptValue(key.c_str(), defaultHeap()).c_str()) + "\r\n\r\n");
  return true;
}

// Accepts the WebSocket and stays quiet until the client closes.
LoopbackPeer::Script quietWebSocket() {
  return [](PeerConnection& c) {
    if (acceptHandshake(c)) c.waitForClose(std::chrono::seconds(10));
  };
}

class InProcessWebSocket : public ::testing::Test {
 protected:
  std::unique_ptr<Network::SimpleClientWebSocket> open(std::uint16_t port) {
    return std::make_unique<Network::SimpleClientWebSocket>(
        runtime.item(), 1 << 20, 5000, 0, "/", Network::ProxySettings(defaultHeap()), "127.0.0.1",
        port, Network::ResolvePolicy::IPv4First);
  }
  testing::ScriptedRuntime runtime;
};

TEST_F(InProcessWebSocket, AbortEndsAWaitingReceiveWithinASecond) {
  LoopbackPeer peer(quietWebSocket());
  auto socket = open(peer.port());
  char b[1];
  std::int64_t time = 0;
  testing::RaisedError e;
  Clock::time_point ended;
  std::thread receiving([&] {
    e = raisedBy([&] { socket->recv(b, 1, true, time); });
    ended = Clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto aborted = Clock::now();
  socket->abort();
  receiving.join();
  EXPECT_EQ(e.code, ERR_NETWORK_SOCKET_ABORTED().code()) << e.message;
  EXPECT_LT(ended - aborted, std::chrono::milliseconds(1200));
}

TEST_F(InProcessWebSocket, ReceiveTimeOutsAndADeadlineThatPassed) {
  LoopbackPeer peer(quietWebSocket());
  auto socket = open(peer.port());
  char b[1];
  std::int64_t time = 0;
  for (const std::int32_t timeout : {0, 1500}) {
    socket->setTimeout(timeout);
    const auto start = Clock::now();
    const testing::RaisedError e = raisedBy([&] { socket->recv(b, 1, true, time); });
    EXPECT_EQ(e.code, ERR_NETWORK_CONNECT_TIMEOUT().code()) << timeout;
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(timeout));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timeout + 700));
  }
}

TEST_F(InProcessWebSocket, AfterCloseItIsNotConnectedAndFramesAreMasked) {
  PeerBytes frame;
  LoopbackPeer peer([&](PeerConnection& c) {
    if (!acceptHandshake(c)) return;
    frame = c.read(2 + 4 + 3);
    c.waitForClose(std::chrono::seconds(10));
  });
  auto socket = open(peer.port());
  EXPECT_TRUE(socket->isConnected());
  std::int64_t time = 0;
  socket->send("abc", 3, time);
  socket->close();
  EXPECT_FALSE(socket->isConnected());
  EXPECT_EQ(raisedBy([&] { socket->send("x", 1, time); }).message,
            "WebSocket send failed, socket has been disconnected");
  char b[1];
  EXPECT_EQ(raisedBy([&] { socket->recv(b, 1, true, time); }).message,
            "WebSocket recv failed, socket has been disconnected");
  peer.join();
  ASSERT_EQ(frame.size(), 9u);
  EXPECT_EQ(frame[0], 0x82);
  EXPECT_EQ(frame[1], 0x83);
  PeerBytes payload(frame.begin() + 6, frame.end());
  Frames::applyMask(payload.data(), payload.size(), frame.data() + 2, 0);
  EXPECT_EQ(std::string(payload.begin(), payload.end()), "abc");
}

TEST_F(InProcessWebSocket, AHandshakeThatNeverComesKeepsTheConnectBudget) {
  LoopbackPeer peer([](PeerConnection& c) { c.waitForClose(std::chrono::seconds(10)); });
  const auto start = Clock::now();
  const testing::RaisedError e = raisedBy([&] {
    Network::SimpleClientWebSocket socket(runtime.item(), 1 << 20, 600, 0, "/",
                                          Network::ProxySettings(defaultHeap()), "127.0.0.1",
                                          peer.port(), Network::ResolvePolicy::IPv4First);
  });
  EXPECT_EQ(e.code, ERR_NETWORK_CONNECT_TIMEOUT().code()) << e.message;
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
}

// ---- Trace ----

// A frame from the peer (unmasked, final) with a payload below 126 bytes.
PeerBytes serverFrame(std::uint8_t opcode, const std::string& payload) {
  PeerBytes frame(2 + payload.size());
  frame[0] = static_cast<std::uint8_t>(0x80 | opcode);
  frame[1] = static_cast<std::uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), frame.begin() + 2);
  return frame;
}
const std::string CLOSE_1000("\x03\xE8", 2);

// A client frame read whole (payload below 126 bytes): its opcode, or -1.
int readClientFrame(PeerConnection& c) {
  const PeerBytes head = c.read(2);
  if (head.size() < 2) return -1;
  if (c.read(4 + (head[1] & 0x7F)).size() < 4u + (head[1] & 0x7F)) return -1;
  return head[0] & 0x0F;
}

// The lines of `body`, with the times masked and without the lines of a
// wait, which come or not as the threads meet.
std::vector<std::string> steadyLines(const std::string& body) {
  std::vector<std::string> lines;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) {
    if (line.find("waiting on semaphore") != std::string::npos ||
        line == "WebSocket::recv() - semaphore returned") {
      continue;
    }
    for (const char* timed : {"receivetime=", "sendtime="}) {
      if (line.rfind(timed, 0) == 0) line = std::string(timed) + "<t>";
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> linesOf(const std::string& text) { return steadyLines(text); }

TEST(WebSocketTrace, TheCallersLinesFromTheProxyConfigurationToClose) {
  // An HTTP proxy whose tunnel leads to the WebSocket: it echoes the
  // client's frame as "abcd", then closes with 1000.
  LoopbackPeer peer([](PeerConnection& c) {
    std::string connect;
    while (connect.find("\r\n\r\n") == std::string::npos) {
      const PeerBytes b = c.read(1);
      if (b.empty()) return;
      connect += static_cast<char>(b[0]);
    }
    c.write(std::string("HTTP/1.1 200 Connection established\r\n\r\n"));
    if (!acceptHandshake(c) || readClientFrame(c) != Frames::BINARY) return;
    c.write(serverFrame(Frames::BINARY, "abcd"));
    c.write(serverFrame(Frames::CLOSE, CLOSE_1000));
    c.waitForClose(std::chrono::seconds(10));
  });
  testing_support::TemporaryDirectory dir;
  // Single-threaded: the receiving thread writes nothing.
  testing::TracedRuntime runtime(dir.file("ws.prt"), testing::METHOD_AND_DEBUG, true);
  {
    Network::ProxySettings proxy(defaultHeap());
    proxy.host.assign("127.0.0.1");
    proxy.port = peer.port();
    proxy.userId.assign("alice");
    proxy.password.assign("s3cret");
    Network::SimpleClientWebSocket socket(runtime.item(), 1 << 20, 5000, 0, "/", proxy, "db", 30015,
                                          Network::ResolvePolicy::IPv4First);
    std::int64_t time = 0;
    socket.send("abc", 3, time);
    socket.setTimeout(5000);
    char b[4];
    EXPECT_EQ(socket.recv(b, 4, false, time), 4u);
    EXPECT_EQ(raisedBy([&] { socket.recv(b, 1, true, time); }).code,
              ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT().code());
    socket.close();
    EXPECT_EQ(raisedBy([&] { socket.send("x", 1, time); }).code,
              ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT().code());
    EXPECT_EQ(raisedBy([&] { socket.recv(b, 1, true, time); }).code,
              ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT().code());
  }
  peer.join();
  const std::string port = std::to_string(peer.port());
  const std::string body = runtime.finish();
  EXPECT_EQ(steadyLines(body), linesOf(">SimpleClientWebSocket::SimpleClientWebSocket\n"
                                       "timeout=5000\n"
                                       "WebSocket::connect() - proxy configuration:\n"
                                       "  HTTP proxy host:     127.0.0.1\n"
                                       "  HTTP proxy port:     " +
                                       port +
                                       "\n"
                                       "  HTTP proxy username: alice\n"
                                       ">Address::Address\n"
                                       "getaddrinfo RESOLVED ADDRESS: 127.0.0.1\n"
                                       ">Address::resolveNext\n<=true\n<\n"
                                       ">SimpleClientSocket::SimpleClientSocket\n"
                                       "connectTimeout=5000\n"
                                       "Trying to connect to 127.0.0.1:" +
                                       port +
                                       "\n<\n"
                                       "WebSocket::connect() - connected!\n"
                                       "WebSocket::connect() - starting recv thread\n<\n"
                                       ">SimpleClientWebSocket::send\nsize=3\nsendtime=<t>\n<\n"
                                       ">SimpleClientWebSocket::recv\nsize=4\nallowPartial=0\n"
                                       "WebSocket::recv() - emptying 4 bytes, from 4 bytes "
                                       "available\n"
                                       "WebSocket::recv() - buffer emptied 4 bytes\n"
                                       "receivetime=<t>\nretbytes=4\n<\n"
                                       ">SimpleClientWebSocket::recv\nsize=1\nallowPartial=1\n"
                                       "WebSocket::recv() - recv thread stopped, failing "
                                       "receive\n<\n"
                                       ">SimpleClientWebSocket::close\n<\n"
                                       ">SimpleClientWebSocket::send\nsize=1\n"
                                       "WebSocket::send() - socket has been aborted, failing "
                                       "send\n<\n"
                                       ">SimpleClientWebSocket::recv\nsize=1\nallowPartial=1\n"
                                       "WebSocket::recv() - socket has been aborted, failing "
                                       "receive\n<\n"
                                       ">SimpleClientWebSocket::close\n<\n"))
      << body;
}

// The lines only the receiving thread writes, in their order.
std::vector<std::string> threadLines(const std::string& body) {
  static const char* const prefixes[] = {
      ">WebSocketRecvThread::run",
      "WebSocket::recv() - timed out",
      "WebSocket::recv() - client ponging",
      "WebSocket::recv() - server ponged",
      "WebSocket::recv() - buffered",
      "WebSocket::recv() - signalled semaphore",
      "WebSocket::recv() - closing connection",
  };
  std::vector<std::string> lines;
  for (const std::string& line : steadyLines(body)) {
    for (const char* prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) {
        // A slow machine may let the line go quiet once more before the close.
        if (line.find("ping #") == std::string::npos || line.find("ping #1") != std::string::npos) {
          lines.push_back(line);
        }
        break;
      }
    }
  }
  return lines;
}

TEST(WebSocketTrace, TheReceivingThreadsLines) {
  // After the client's ping on the quiet line: a ping, a pong, data, and a
  // close frame.
  LoopbackPeer peer([](PeerConnection& c) {
    if (!acceptHandshake(c) || readClientFrame(c) != Frames::PING) return;
    c.write(serverFrame(Frames::PING, "xy"));
    c.write(serverFrame(Frames::PONG, "z"));
    c.write(serverFrame(Frames::BINARY, "abcd"));
    c.write(serverFrame(Frames::CLOSE, CLOSE_1000));
    c.waitForClose(std::chrono::seconds(10));
  });
  testing_support::TemporaryDirectory dir;
  testing::TracedRuntime runtime(dir.file("thread.prt"), testing::METHOD_AND_DEBUG);
  {
    Network::SimpleClientWebSocket socket(runtime.item(), 1 << 20, 5000, 300, "/",
                                          Network::ProxySettings(defaultHeap()), "127.0.0.1",
                                          peer.port(), Network::ResolvePolicy::IPv4First);
    socket.setTimeout(10000);
    char b[4];
    std::int64_t time = 0;
    EXPECT_EQ(socket.recv(b, 4, false, time), 4u);
    EXPECT_EQ(raisedBy([&] { socket.recv(b, 1, true, time); }).code,
              ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT().code());
  }
  peer.join();
  const std::string body = runtime.finish();
  EXPECT_EQ(threadLines(body),
            (std::vector<std::string>{
                ">WebSocketRecvThread::run",
                "WebSocket::recv() - timed out (300ms), sending 1 byte ping #1",
                "WebSocket::recv() - client ponging for ping (sending 2 bytes), looping recv",
                "WebSocket::recv() - server ponged (1 bytes), looping recv",
                "WebSocket::recv() - buffered 4 bytes",
                "WebSocket::recv() - signalled semaphore",
                "WebSocket::recv() - closing connection - close flag: Y",
            }))
      << body;
}

TEST(WebSocketTrace, TheLinesOfFailures) {
  const struct {
    const char* what;
    LoopbackPeer::Script peer;
    std::int32_t receiveTimeout;
    std::vector<std::string> lines;  // in this order
  } rows[] = {
      {"a handshake that never comes",
       [](PeerConnection& c) { c.waitForClose(std::chrono::seconds(10)); },
       0,
       {"WebSocket::connect() - timeout exceeded"}},
      {"a quiet line past the receive time-out",
       quietWebSocket(),
       300,
       {"WebSocket::recv() - size left: 1 bytes - waiting on semaphore for: ",
        "WebSocket::recv() - semaphore returned after a timeout"}},
      {"the end of the connection between frames",
       [](PeerConnection& c) { (void)acceptHandshake(c); },
       5000,
       {"WebSocket::recv() - closing connection - close flag: N",
        "WebSocket::recv() - recv thread stopped, failing receive"}},
      {"a frame above the limit",
       [](PeerConnection& c) {
         if (!acceptHandshake(c)) return;
         c.write(PeerBytes{0x82, 127, 0, 0, 0, 0, 0, 0x20, 0, 0});
         c.waitForClose(std::chrono::seconds(10));
       },
       5000,
       {"WebSocket::recv() - recv got an error: WebSocket error: frame of 2097152 bytes, more "
        "than the limit of 1048576"}},
  };
  for (const auto& row : rows) {
    LoopbackPeer peer(row.peer);
    testing_support::TemporaryDirectory dir;
    testing::TracedRuntime runtime(dir.file("failure.prt"), testing::METHOD_AND_DEBUG);
    (void)raisedBy([&] {
      Network::SimpleClientWebSocket socket(runtime.item(), 1 << 20, 600, 0, "/",
                                            Network::ProxySettings(defaultHeap()), "127.0.0.1",
                                            peer.port(), Network::ResolvePolicy::IPv4First);
      socket.setTimeout(row.receiveTimeout);
      char b[1];
      std::int64_t time = 0;
      socket.recv(b, 1, true, time);
    });
    peer.join();
    const std::string body = runtime.finish();
    std::size_t at = 0;
    for (const std::string& line : row.lines) {
      at = body.find(line, at);
      EXPECT_NE(at, std::string::npos) << row.what << ": " << line << " in\n" << body;
      if (at == std::string::npos) break;
    }
  }
}

}  // namespace
}  // namespace ORVEX
