#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/system_calls.h"
#include "platform/system_error_text.h"

namespace platform {

namespace {

const sockaddr* asSockaddr(const socket_address& address) noexcept {
  return reinterpret_cast<const sockaddr*>(address.bytes);
}

int errorOf(int rc) noexcept { return rc == 0 ? 0 : errno; }

// Milliseconds on the monotonic counter.
std::int64_t nowMs() noexcept {
  return static_cast<std::int64_t>(monotonic_counter() / (counter_frequency() / 1000));
}

void copyText(const char* text, char* buffer, std::size_t size) noexcept {
  if (size == 0) return;
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace

std::uint16_t family_number(const socket_address& address) noexcept {
  if (address.length < sizeof(sa_family_t)) return 0;
  sa_family_t family;
  std::memcpy(&family, address.bytes, sizeof family);
  return family;
}

bool is_ipv4(const socket_address& address) noexcept {
  return family_number(address) == AF_INET && address.length >= sizeof(sockaddr_in);
}

bool is_ipv6(const socket_address& address) noexcept {
  return family_number(address) == AF_INET6 && address.length >= sizeof(sockaddr_in6);
}

std::uint16_t port_of(const socket_address& address) noexcept {
  if (is_ipv4(address)) {
    sockaddr_in in;
    std::memcpy(&in, address.bytes, sizeof in);
    return ntohs(in.sin_port);
  }
  if (is_ipv6(address)) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address.bytes, sizeof in6);
    return ntohs(in6.sin6_port);
  }
  return 0;
}

int numeric_host_text(const socket_address& address, char* buffer, std::size_t size) noexcept {
  if (size == 0) return EAI_OVERFLOW;
  if (!is_ipv4(address) && !is_ipv6(address)) return EAI_FAMILY;
  return getnameinfo(asSockaddr(address), address.length, buffer, static_cast<socklen_t>(size),
                     nullptr, 0, NI_NUMERICHOST);
}

int numeric_address(const char* host, std::uint16_t port, socket_address* address) noexcept {
  *address = socket_address{};
  sockaddr_in in{};
  if (inet_pton(AF_INET, host, &in.sin_addr) == 1) {
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(address->bytes, &in, sizeof in);
    address->length = sizeof in;
    return 0;
  }
  sockaddr_in6 in6{};
  if (inet_pton(AF_INET6, host, &in6.sin6_addr) == 1) {
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(address->bytes, &in6, sizeof in6);
    address->length = sizeof in6;
    return 0;
  }
  return EINVAL;
}

// ---- Name resolution ----

int resolve_host(const char* host, const char* service, address_family family,
                 resolved_address_sink sink, void* context, int* system_error) noexcept {
  *system_error = 0;
  addrinfo hints{};
  hints.ai_flags = 0;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_family = family == address_family::ipv4   ? AF_INET
                    : family == address_family::ipv6 ? AF_INET6
                                                     : AF_UNSPEC;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host, service, &hints, &list);
  if (rc != 0) {
    if (rc == EAI_SYSTEM) *system_error = errno;
    return rc;
  }
  int result = 0;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addr == nullptr || entry->ai_addrlen > socket_address::capacity) continue;
    socket_address address;
    std::memcpy(address.bytes, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    if (!sink(context, address)) {
      result = EAI_MEMORY;
      break;
    }
  }
  freeaddrinfo(list);
  return result;
}

void resolver_error_text(int code, int system_error, char* buffer, std::size_t size) noexcept {
  if (code == EAI_SYSTEM) {
    if (!system_error_text(system_error, buffer, size)) copyText("System error", buffer, size);
    return;
  }
  copyText(gai_strerror(code), buffer, size);
}

// ---- Stream sockets ----

int open_stream_socket(const socket_address& target, file_descriptor* socket) noexcept {
  const int descriptor =
      system_calls().socket(family_number(target), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  *socket = file_descriptor(descriptor);
  return 0;
}

int bind_socket(const file_descriptor& socket, const socket_address& address) noexcept {
  return errorOf(system_calls().bind(socket.get(), asSockaddr(address), address.length));
}

int enable_keep_alive(const file_descriptor& socket) noexcept {
  const int on = 1;
  return errorOf(system_calls().setsockopt(socket.get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on));
}

int set_keep_alive_idle(const file_descriptor& socket, int seconds) noexcept {
  return errorOf(
      system_calls().setsockopt(socket.get(), IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds));
}

int set_non_blocking(const file_descriptor& socket, bool on) noexcept {
  const int flags = system_calls().fcntl(socket.get(), F_GETFL, 0);
  if (flags < 0) return errno;
  const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  if (wanted == flags) return 0;
  return errorOf(system_calls().fcntl(socket.get(), F_SETFL, wanted));
}

int start_connect(const file_descriptor& socket, const socket_address& target) noexcept {
  if (system_calls().connect(socket.get(), asSockaddr(target), target.length) == 0) return 0;
  // An interrupted non-blocking connect goes on in the background.
  return errno == EINTR ? EINPROGRESS : errno;
}

int wait_for_socket(const file_descriptor& socket, socket_wait what, int timeout_ms,
                    bool* ready) noexcept {
  *ready = false;
  const std::int64_t deadline = timeout_ms < 0 ? 0 : nowMs() + timeout_ms;
  int wait = timeout_ms;
  for (;;) {
    pollfd entry{};
    entry.fd = socket.get();
    entry.events = what == socket_wait::readable ? POLLIN | POLLPRI : POLLOUT;
    const int n = system_calls().poll(&entry, 1, wait);
    if (n > 0) {
      *ready = true;
      return 0;
    }
    if (n == 0) return 0;
    if (errno != EINTR) return errno;
    if (timeout_ms >= 0) {
      const std::int64_t left = deadline - nowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
  }
}

int pending_socket_error(const file_descriptor& socket, int* error) noexcept {
  *error = 0;
  socklen_t length = sizeof *error;
  return errorOf(system_calls().getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, error, &length));
}

int send_some(const file_descriptor& socket, const void* data, std::size_t size,
              std::size_t* sent) noexcept {
  *sent = 0;
  for (;;) {
    // MSG_NOSIGNAL: a peer that has gone gives EPIPE, never SIGPIPE.
    const ssize_t n = system_calls().send(socket.get(), data, size, MSG_NOSIGNAL);
    if (n >= 0) {
      *sent = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EWOULDBLOCK) return EAGAIN;
    if (errno != EINTR) return errno;
  }
}

int send_some_gathered(const file_descriptor& socket, const send_piece* pieces, std::size_t count,
                       std::size_t* sent) noexcept {
  *sent = 0;
  constexpr std::size_t kMostPieces = 64;
  iovec vectors[kMostPieces];
  const std::size_t n = count < kMostPieces ? count : kMostPieces;
  for (std::size_t i = 0; i < n; ++i) {
    vectors[i].iov_base = const_cast<void*>(pieces[i].data);
    vectors[i].iov_len = pieces[i].size;
  }
  msghdr message{};
  message.msg_iov = vectors;
  message.msg_iovlen = n;
  for (;;) {
    const ssize_t got = system_calls().sendmsg(socket.get(), &message, MSG_NOSIGNAL);
    if (got >= 0) {
      *sent = static_cast<std::size_t>(got);
      return 0;
    }
    if (errno == EWOULDBLOCK) return EAGAIN;
    if (errno != EINTR) return errno;
  }
}

namespace {

int receiveWith(const file_descriptor& socket, void* area, std::size_t size, int flags,
                std::size_t* got) noexcept {
  *got = 0;
  for (;;) {
    const ssize_t n = system_calls().recv(socket.get(), area, size, flags);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EWOULDBLOCK) return EAGAIN;
    if (errno != EINTR) return errno;
  }
}

int setTimeoutOption(const file_descriptor& socket, int option, int timeout_ms) noexcept {
  timeval value{};
  if (timeout_ms > 0) {
    value.tv_sec = timeout_ms / 1000;
    value.tv_usec = (timeout_ms % 1000) * 1000;
  }
  return errorOf(system_calls().setsockopt(socket.get(), SOL_SOCKET, option, &value, sizeof value));
}

}  // namespace

int receive_some(const file_descriptor& socket, void* area, std::size_t size,
                 std::size_t* got) noexcept {
  return receiveWith(socket, area, size, 0, got);
}

int receive_now(const file_descriptor& socket, void* area, std::size_t size,
                std::size_t* got) noexcept {
  return receiveWith(socket, area, size, MSG_DONTWAIT, got);
}

int set_receive_timeout(const file_descriptor& socket, int timeout_ms) noexcept {
  return setTimeoutOption(socket, SO_RCVTIMEO, timeout_ms);
}

int set_send_timeout(const file_descriptor& socket, int timeout_ms) noexcept {
  return setTimeoutOption(socket, SO_SNDTIMEO, timeout_ms);
}

int local_address(const file_descriptor& socket, socket_address* address) noexcept {
  *address = socket_address{};
  socklen_t length = socket_address::capacity;
  if (system_calls().getsockname(socket.get(), reinterpret_cast<sockaddr*>(address->bytes),
                                 &length) != 0) {
    return errno;
  }
  address->length = length;
  return 0;
}

}  // namespace platform
