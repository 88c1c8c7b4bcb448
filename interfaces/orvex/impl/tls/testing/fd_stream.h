// Test support: a raw stream on a connected socket descriptor (not owned),
// for the server side of the filter in a test's peer: sends everything,
// receives what is there within the time-out, and ends with
// ERR_NETWORK_SOCKET_SHUTDOWN when the other side closes.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/transport/network_failure.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"

namespace ORVEX::testing {

class FdStream final : public Communication::Raw::Stream {
 public:
  explicit FdStream(int fd) : fd_(fd) {}

  std::size_t send(const void* data, std::size_t length, std::int64_t&) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t done = 0; done < length;) {
      const ssize_t n = ::send(fd_, p + done, length - done, MSG_NOSIGNAL);
      if (n <= 0) Network::raiseShutdown();
      done += static_cast<std::size_t>(n);
    }
    return length;
  }
  std::size_t receive(void* data, std::size_t length, std::int64_t&) override {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ < 0 ? -1 : timeout_) <= 0) Network::raiseTimeout(timeout_);
    const ssize_t n = ::recv(fd_, data, length, 0);
    if (n <= 0) Network::raiseShutdown();
    return static_cast<std::size_t>(n);
  }
  void setTimeout(std::int32_t milliseconds) override { timeout_ = milliseconds; }

 private:
  int fd_;
  std::int32_t timeout_ = -1;
};

}  // namespace ORVEX::testing
