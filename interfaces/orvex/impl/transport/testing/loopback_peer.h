// Test support: a small peer inside the test process, listening on
// 127.0.0.1 on a free port, that runs a scripted conversation on each
// connection it accepts (on a thread of its own). For the faults a real
// peer cannot be made to give: a refused or half answer, an exact byte
// layout, a close at a chosen moment. Every wait is bounded: the peer
// accepts for at most `acceptBound`, reads with a bound, and stops (joins
// its thread) when the object dies.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ORVEX::testing {

using PeerBytes = std::vector<std::uint8_t>;

// One accepted connection, from the peer's side.
class PeerConnection {
 public:
  explicit PeerConnection(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Exactly n bytes, or fewer when the client closed or `bound` passed.
  PeerBytes read(std::size_t n, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    PeerBytes out;
    readInto(out, n, bound);
    return out;
  }
  // A whole request packet: 32 header bytes and the varpart they announce.
  PeerBytes readPacket() {
    PeerBytes packet;
    if (readInto(packet, 32, std::chrono::seconds(10)) < 32) return packet;
    std::uint32_t varpart;
    std::memcpy(&varpart, packet.data() + 12, 4);
    readInto(packet, varpart, std::chrono::seconds(10));
    return packet;
  }
  void write(const PeerBytes& bytes) { write(bytes.data(), bytes.size()); }
  void write(const std::string& text) { write(text.data(), text.size()); }
  void write(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
      const ssize_t sent = ::send(fd_, p, n, MSG_NOSIGNAL);
      if (sent <= 0) return;
      p += sent;
      n -= static_cast<std::size_t>(sent);
    }
  }
  // Waits (bounded) until the client closes its side.
  void waitForClose(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        std::uint8_t b[4096];
        if (::recv(fd_, b, sizeof b, 0) <= 0) return;
      }
    }
  }

 private:
  int fd_;

  // Appends up to n bytes read from the connection to `out`, each receive
  // into the vector itself; fewer when the client closed or `bound`
  // passed. The room is reserved once (up to kReserveAtMost: a length read
  // from a broken header asks for no more) and the vector grows a piece at
  // a time. The count appended.
  std::size_t readInto(PeerBytes& out, std::size_t n, std::chrono::milliseconds bound) {
    static constexpr std::size_t kReserveAtMost = std::size_t{16} << 20;
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::size_t start = out.size();
    out.reserve(start + std::min(n, kReserveAtMost));
    std::size_t got = 0;
    const auto until = std::chrono::steady_clock::now() + bound;
    while (got < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      const std::size_t want = std::min(n - got, kPiece);
      out.resize(start + got + want);
      const ssize_t r = ::recv(fd_, out.data() + start + got, want, 0);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(start + got);
    return got;
  }
};

class LoopbackPeer {
 public:
  using Script = std::function<void(PeerConnection&)>;

  // Listens and serves up to `connections` connections with `script`, one
  // after the other.
  explicit LoopbackPeer(Script script, int connections = 1,
                        std::chrono::milliseconds acceptBound = std::chrono::seconds(20))
      : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, connections, acceptBound] { serve(connections, acceptBound); });
  }
  ~LoopbackPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  // Waits until the peer's thread has served its connections.
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  void serve(int connections, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    for (int i = 0; i < connections && !stop_;) {
      if (std::chrono::steady_clock::now() >= until) return;
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      ++i;
      PeerConnection connection(fd);
      script_(connection);
      ::close(fd);
    }
  }

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound and closed again).
inline std::uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace ORVEX::testing
