// The plain client socket: address walking within one budget, the
// non-blocking connect checked with poll and SO_ERROR, sends that survive a
// closed peer (no SIGPIPE), short sends and interruptions (injected through
// the system call table), bounded receives, abort from another thread, the
// address named in every failed system call, and the attempts in the trace.
#include "interfaces/orvex/impl/transport/simple_client_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/transport/testing/loopback_peer.h"
#include "interfaces/orvex/impl/transport/testing/raised_error.h"
#include "interfaces/orvex/impl/transport/testing/scripted_runtime.h"
#include "interfaces/orvex/impl/transport/testing/traced_runtime.h"
#include "platform/testing/scoped_system_call.h"

namespace Network {
namespace {

using ORVEX::testing::LoopbackPeer;
using ORVEX::testing::PeerConnection;
using ORVEX::testing::raisedBy;
using platform::ScopedSystemCall;
using platform::system_calls;
using Clock = std::chrono::steady_clock;

class ClientSocketTest : public ::testing::Test {
 protected:
  zqtc::allocated_ptr<Address> resolve(const char* host, std::uint16_t port) {
    return zqtc::allocated_ptr<Address>(
        zqtc::new_object<Address>(heap(), runtime.item(), ResolvePolicy::All, host, port), heap());
  }
  std::unique_ptr<SimpleClientSocket> connect(const char* host, std::uint16_t port,
                                              std::int32_t timeoutMs = 5000,
                                              const char* bind = nullptr) {
    zqtc::allocated_ptr<Address> bindAddress;
    if (bind != nullptr) bindAddress = resolve(bind, 0);
    return std::make_unique<SimpleClientSocket>(runtime.item(), resolve(host, port),
                                                std::move(bindAddress), timeoutMs,
                                                KeepAliveSettings{});
  }
  static zqtc::allocator& heap() { return zqtc::allocator::get_default(); }

  ORVEX::testing::ScriptedRuntime runtime;
};

TEST_F(ClientSocketTest, TheSecondAddressIsTriedWhenTheFirstRefuses) {
  LoopbackPeer peer([](PeerConnection& c) { c.write(std::string("hi")); });
  runtime.factory.hosts["two"] = {
      ORVEX::testing::addressOf("127.0.0.1", ORVEX::testing::closedPort()),
      ORVEX::testing::addressOf("127.0.0.1", peer.port())};
  auto socket = connect("two", peer.port());
  EXPECT_EQ(socket->address().currentPort(), peer.port());
  char got[2];
  std::int64_t time = 0;
  EXPECT_EQ(socket->recv(got, 2, false, time), 2u);
}

TEST(ClientSocketTrace, EachAttemptAndTheAddressConnected) {
  LoopbackPeer peer([](PeerConnection& c) { c.waitForClose(std::chrono::seconds(5)); });
  const std::uint16_t refusing = ORVEX::testing::closedPort();
  testing_support::TemporaryDirectory dir;
  ORVEX::testing::TracedRuntime runtime(
      dir.file("connect.prt"),
      ORVEX::testing::METHOD_AND_DEBUG |
          ORVEX::traceLevelBits(ORVEX::TRACE_SHIFT_DISTRIBUTION, ORVEX::TRACE_LEVEL_FATAL));
  runtime.factory.hosts["two"] = {ORVEX::testing::addressOf("127.0.0.1", refusing),
                                  ORVEX::testing::addressOf("127.0.0.1", peer.port())};
  {
    SimpleClientSocket socket(
        runtime.item(),
        zqtc::allocated_ptr<Address>(
            zqtc::new_object<Address>(zqtc::allocator::get_default(), runtime.item(),
                                      ResolvePolicy::All, "two", 30015),
            zqtc::allocator::get_default()),
        zqtc::allocated_ptr<Address>(), 5000, KeepAliveSettings{});
  }
  const std::string port = std::to_string(peer.port());
  EXPECT_EQ(runtime.finish(),
            ">Address::Address\n"
            "getaddrinfo RESOLVED ADDRESS: 127.0.0.1\n"
            "getaddrinfo RESOLVED ADDRESS: 127.0.0.1\n"
            ">Address::resolveNext\n<=true\n<\n"
            ">SimpleClientSocket::SimpleClientSocket\n"
            "connectTimeout=5000\n"
            "Trying to connect to two:" +
                std::to_string(refusing) +
                "\n"
                "System call 'connect' failed, rc=111:" +
                std::strerror(ECONNREFUSED) + " {127.0.0.1:" + std::to_string(refusing) +
                "}\n"
                ">Address::resolveNext\n<=true\n"
                "Trying to connect to two:" +
                port +
                "\n"
                "System call 'connect' succeeded two:" +
                port + "\nADDRESS RESOLVED TO: 127.0.0.1\n<\n");
}

TEST_F(ClientSocketTest, AllRefusingGivesTheLastErrorWithItsAddress) {
  const std::uint16_t first = ORVEX::testing::closedPort();
  const std::uint16_t last = ORVEX::testing::closedPort();
  runtime.factory.hosts["refusing"] = {ORVEX::testing::addressOf("127.0.0.1", first),
                                       ORVEX::testing::addressOf("127.0.0.1", last)};
  const ORVEX::testing::RaisedError e = raisedBy([&] { connect("refusing", 1); });
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_SYSTEM_CALL_FAILED().code());
  const std::string suffix = " {127.0.0.1:" + std::to_string(last) + "}";
  EXPECT_EQ(e.message.substr(e.message.size() - suffix.size()), suffix) << e.message;
  EXPECT_NE(e.message.find("System call 'connect' failed, rc=111:"), std::string::npos)
      << e.message;
}

// A connect that stays pending and a wait that runs its whole time out.
int pendingConnect(int, const sockaddr*, socklen_t) noexcept {
  errno = EINPROGRESS;
  return -1;
}
int quietPoll(pollfd*, nfds_t, int timeoutMs) noexcept {
  pollfd none{-1, 0, 0};
  return system_calls().poll.system()(&none, 1, timeoutMs);
}

TEST_F(ClientSocketTest, TheAttemptsShareOneBudget) {
  runtime.factory.hosts["slow"] = {ORVEX::testing::addressOf("127.0.0.1", 1),
                                   ORVEX::testing::addressOf("127.0.0.1", 2)};
  const ScopedSystemCall connects(system_calls().connect, &pendingConnect);
  const ScopedSystemCall waits(system_calls().poll, &quietPoll);
  const auto start = Clock::now();
  const ORVEX::testing::RaisedError e = raisedBy([&] { connect("slow", 1, 400); });
  const auto took = Clock::now() - start;
  // The first attempt used the budget up; the second is not made.
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_CONNECT_TIMEOUT().code());
  EXPECT_EQ(e.message, "Socket connect timeout (400 ms)");
  EXPECT_GE(took, std::chrono::milliseconds(390));
  EXPECT_LT(took, std::chrono::milliseconds(1200));
}

// A pending connect that the wait reports finished, with SO_ERROR telling
// it was refused.
int readyPoll(pollfd* entries, nfds_t, int) noexcept {
  entries[0].revents = POLLOUT;
  return 1;
}
int refusedError(int descriptor, int level, int name, void* value, socklen_t* length) noexcept {
  if (level == SOL_SOCKET && name == SO_ERROR) {
    *static_cast<int*>(value) = ECONNREFUSED;
    return 0;
  }
  return system_calls().getsockopt.system()(descriptor, level, name, value, length);
}

TEST_F(ClientSocketTest, ANonBlockingConnectIsCheckedWithSoError) {
  const ScopedSystemCall connects(system_calls().connect, &pendingConnect);
  const ScopedSystemCall waits(system_calls().poll, &readyPoll);
  const ScopedSystemCall errors(system_calls().getsockopt, &refusedError);
  const ORVEX::testing::RaisedError e = raisedBy([&] { connect("127.0.0.1", 9); });
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_SYSTEM_CALL_FAILED().code());
  EXPECT_NE(e.message.find("'connect' failed, rc=111:"), std::string::npos) << e.message;
  EXPECT_NE(e.message.find(" {127.0.0.1:9}"), std::string::npos) << e.message;
}

TEST_F(ClientSocketTest, ABindAddressThatCannotBeBoundFailsTheAttempt) {
  // 192.0.2.1 (documentation range) is on no interface here: bind refuses it
  // before any packet could leave.
  const ORVEX::testing::RaisedError e =
      raisedBy([&] { connect("127.0.0.1", 9, 5000, "192.0.2.1"); });
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_SYSTEM_CALL_FAILED().code());
  EXPECT_NE(e.message.find("System call 'bind' failed"), std::string::npos) << e.message;
  LoopbackPeer peer([](PeerConnection& c) { c.write(std::string("x")); });
  auto bound = connect("127.0.0.1", peer.port(), 5000, "127.0.0.1");
  zqtc::string local(heap());
  bound->getLocalAddress(local);
  EXPECT_EQ(std::string(local.c_str()), "127.0.0.1");
}

TEST_F(ClientSocketTest, APeerThatClosesDuringAReceive) {
  LoopbackPeer peer([](PeerConnection& c) { c.write(std::string("abc")); });
  auto socket = connect("127.0.0.1", peer.port());
  char got[10];
  std::int64_t time = 0;
  EXPECT_EQ(raisedBy([&] { socket->recv(got, 10, false, time); }).code,
            ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN().code());
  EXPECT_EQ(socket->recv(got, 0, false, time), 0u);
}

TEST_F(ClientSocketTest, ReceivesKeepTheirTimeOutAndADeadlineThatPassedFailsAtOnce) {
  LoopbackPeer peer([](PeerConnection& c) { c.waitForClose(std::chrono::seconds(5)); });
  auto socket = connect("127.0.0.1", peer.port());
  char got[1];
  std::int64_t time = 0;
  for (const std::int32_t timeout : {0, 300, 1500}) {
    socket->setTimeout(timeout);
    const auto start = Clock::now();
    const ORVEX::testing::RaisedError e = raisedBy([&] { socket->recv(got, 1, true, time); });
    const auto took = Clock::now() - start;
    EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_CONNECT_TIMEOUT().code()) << timeout;
    EXPECT_GE(took, std::chrono::milliseconds(timeout)) << timeout;
    EXPECT_LT(took, std::chrono::milliseconds(timeout + 600)) << timeout;
  }
  socket->setTimeout(0);
  EXPECT_EQ(raisedBy([&] { socket->send("x", 1, time); }).code,
            ORVEX::ERR_NETWORK_CONNECT_TIMEOUT().code());
}

TEST_F(ClientSocketTest, AbortEndsAWaitingReceiveWithinASecondAndIsForgottenBefore) {
  LoopbackPeer peer([](PeerConnection& c) {
    c.waitForClose(std::chrono::seconds(1));
    c.write(std::string("late"));
    c.waitForClose(std::chrono::seconds(5));
  });
  auto socket = connect("127.0.0.1", peer.port());
  // Set while no receive waits: the next receive clears it and gets its data.
  socket->abort();
  char got[4];
  std::int64_t time = 0;
  EXPECT_EQ(socket->recv(got, 4, false, time), 4u);
  ORVEX::testing::RaisedError e;
  Clock::time_point ended;
  std::thread receiving([&] {
    e = raisedBy([&] { socket->recv(got, 4, false, time); });
    ended = Clock::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto aborted = Clock::now();
  socket->abort();
  receiving.join();
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_SOCKET_ABORTED().code());
  EXPECT_LT(ended - aborted, std::chrono::milliseconds(1200));
}

TEST_F(ClientSocketTest, SendingToAClosedPeerIsAnErrorNotASignal) {
  LoopbackPeer peer([](PeerConnection&) {});
  auto socket = connect("127.0.0.1", peer.port());
  peer.join();
  const std::vector<char> block(1 << 20, 'x');
  std::int64_t time = 0;
  // The first sends may still be taken by the kernel; a later one meets the
  // reset connection. Without MSG_NOSIGNAL the process would end here.
  ORVEX::testing::RaisedError e;
  for (int i = 0; i < 50 && e.code == 0; ++i) {
    e = raisedBy([&] { socket->send(block.data(), block.size(), time); });
  }
  EXPECT_EQ(e.code, ORVEX::ERR_NETWORK_SYSTEM_CALL_FAILED().code());
  EXPECT_NE(e.message.find("'send'"), std::string::npos) << e.message;
}

TEST_F(ClientSocketTest, ASendThatCannotGoOnEndsWithItsTimeOut) {
  std::atomic<bool> done{false};
  LoopbackPeer peer([&](PeerConnection&) {
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  auto socket = connect("127.0.0.1", peer.port());
  socket->setTimeout(500);
  const std::vector<char> block(64 << 20, 'x');
  std::int64_t time = 0;
  const auto start = Clock::now();
  EXPECT_EQ(raisedBy([&] { socket->send(block.data(), block.size(), time); }).code,
            ORVEX::ERR_NETWORK_CONNECT_TIMEOUT().code());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  done = true;
}

// Every other call interrupted; the others move at most 3 bytes.
std::atomic<int> calls{0};
ssize_t shortSend(int fd, const void* data, std::size_t size, int flags) noexcept {
  if (++calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return system_calls().send.system()(fd, data, size < 3 ? size : 3, flags);
}
ssize_t shortRecv(int fd, void* area, std::size_t size, int flags) noexcept {
  if (++calls % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return system_calls().recv.system()(fd, area, size < 2 ? size : 2, flags);
}

TEST_F(ClientSocketTest, ShortAndInterruptedSendsAndReceivesCarryEveryByte) {
  const std::string text = "the quick brown fox jumps over the lazy dog";
  std::string echoed;
  LoopbackPeer peer([&](PeerConnection& c) {
    const auto got = c.read(text.size());
    echoed.assign(got.begin(), got.end());
    c.write(echoed);
  });
  auto socket = connect("127.0.0.1", peer.port());
  const ScopedSystemCall sends(system_calls().send, &shortSend);
  const ScopedSystemCall receives(system_calls().recv, &shortRecv);
  std::int64_t time = 0;
  EXPECT_EQ(socket->send(text.data(), text.size(), time), text.size());
  std::string back(text.size(), '\0');
  EXPECT_EQ(socket->recv(back.data(), back.size(), false, time), text.size());
  peer.join();
  EXPECT_EQ(echoed, text);
  EXPECT_EQ(back, text);
}

}  // namespace
}  // namespace Network
