// The sockets of the platform layer: resolution and numeric texts, a wait
// that an interruption neither stretches nor cuts, and a send to a peer
// that has gone, which reports EPIPE instead of raising SIGPIPE.
#include "platform/socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/testing/scoped_system_call.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

bool collect(void* context, const socket_address& address) noexcept {
  static_cast<std::vector<socket_address>*>(context)->push_back(address);
  return true;
}

std::string text(const socket_address& address) {
  char buffer[65];
  return numeric_host_text(address, buffer, sizeof buffer) == 0 ? buffer : "(none)";
}

TEST(Sockets, ResolutionAndNumericTexts) {
  std::vector<socket_address> found;
  int system = 0;
  ASSERT_EQ(resolve_host("127.0.0.1", "30015", address_family::ipv4, &collect, &found, &system), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(is_ipv4(found[0]));
  EXPECT_EQ(port_of(found[0]), 30015);
  EXPECT_EQ(text(found[0]), "127.0.0.1");
  found.clear();
  ASSERT_EQ(resolve_host("::1", "0", address_family::ipv6, &collect, &found, &system), 0);
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(is_ipv6(found[0]));
  EXPECT_EQ(text(found[0]), "::1");
  const int rc = resolve_host("no-such-host.invalid", "1", address_family::unspecified, &collect,
                              &found, &system);
  EXPECT_NE(rc, 0);
  char message[256];
  resolver_error_text(rc, system, message, sizeof message);
  EXPECT_GT(std::string(message).size(), 0u);
  socket_address parsed;
  EXPECT_EQ(numeric_address("fe80::1", 7, &parsed), 0);
  EXPECT_EQ(text(parsed), "fe80::1");
  EXPECT_EQ(numeric_address("not an address", 7, &parsed), EINVAL);
}

std::atomic<int> interruptions{0};
int interruptedPoll(pollfd* entries, nfds_t count, int timeoutMs) noexcept {
  if (interruptions.fetch_sub(1) > 0) {
    // Part of the time passes, then a signal ends the wait.
    pollfd none{-1, 0, 0};
    system_calls().poll.system()(&none, 1, timeoutMs < 0 ? 100 : timeoutMs / 3);
    errno = EINTR;
    return -1;
  }
  return system_calls().poll.system()(entries, count, timeoutMs);
}

TEST(Sockets, AnInterruptedWaitKeepsItsTimeOut) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const file_descriptor quiet(pair[0]);
  const file_descriptor other(pair[1]);
  interruptions = 2;
  const ScopedSystemCall waits(system_calls().poll, &interruptedPoll);
  bool ready = true;
  const auto start = Clock::now();
  EXPECT_EQ(wait_for_socket(quiet, socket_wait::readable, 600, &ready), 0);
  const auto took = Clock::now() - start;
  EXPECT_FALSE(ready);
  EXPECT_GE(took, std::chrono::milliseconds(590));
  EXPECT_LT(took, std::chrono::milliseconds(900));
}

TEST(Sockets, ASendToAPeerThatHasGoneIsEpipeNotASignal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const file_descriptor mine(pair[0]);
  ::close(pair[1]);
  std::size_t sent = 1;
  EXPECT_EQ(send_some(mine, "x", 1, &sent), EPIPE);
  EXPECT_EQ(sent, 0u);
  std::size_t got = 1;
  char b;
  EXPECT_EQ(receive_some(mine, &b, 1, &got), 0);
  EXPECT_EQ(got, 0u);
}

}  // namespace
}  // namespace platform
