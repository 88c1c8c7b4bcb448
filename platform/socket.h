// TCP client sockets and name resolution, as the transport of the
// connectivity library needs them: resolving a host into socket addresses,
// a stream socket connected without blocking and checked with a bounded
// wait, sends that never raise SIGPIPE, single receives, the keep-alive and
// send time-out options, and the numeric text of an address.
//
// Rules every function here keeps:
// * A function returns 0 on success or the system's error number (the
//   resolver functions: the resolver's code), and may be called from any
//   thread; a socket belongs to one thread at a time except for waits that
//   only read it.
// * Every socket call goes through the system call table
//   (platform/system_calls.h), so a test can inject a refused connect, a
//   short send, an interruption or a closed peer; getaddrinfo is called
//   directly.
// * Sockets are opened close-on-exec and owned by a file_descriptor.
// * An interrupted call (EINTR) is retried; a wait goes on with the time
//   still left, so that a signal never stretches or cuts a time-out.
// * A send to a peer that has gone reports EPIPE instead of raising
//   SIGPIPE: a closed peer never ends the process.
//
// Rests on getaddrinfo, getnameinfo and inet_pton directly, and on the
// table's socket calls (send with MSG_NOSIGNAL, poll, TCP_KEEPIDLE,
// SO_SNDTIMEO).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace platform {

// One socket address as the resolver returned it: its bytes and length.
struct socket_address {
  static constexpr std::size_t capacity = 128;
  alignas(8) unsigned char bytes[capacity] = {};
  std::uint32_t length = 0;
};

// The family a resolution asks for.
enum class address_family : std::uint8_t { unspecified, ipv4, ipv6 };

// The family field of the address (the system's number, e.g. 2 for IPv4).
std::uint16_t family_number(const socket_address& address) noexcept;
bool is_ipv4(const socket_address& address) noexcept;
bool is_ipv6(const socket_address& address) noexcept;
// The port in host byte order; 0 for a family other than IPv4 and IPv6.
std::uint16_t port_of(const socket_address& address) noexcept;
// The numeric host text (dotted IPv4, IPv6 in the system's notation, no
// brackets) into `buffer` of `size` bytes, NUL-terminated; 0, or the
// resolver's code when the system cannot write it (EAI_FAMILY for an
// unknown family, EAI_OVERFLOW for a short buffer).
int numeric_host_text(const socket_address& address, char* buffer, std::size_t size) noexcept;
// The address of a numeric IPv4 or IPv6 host text (no brackets) and a
// port; EINVAL when the text is neither.
int numeric_address(const char* host, std::uint16_t port, socket_address* address) noexcept;

// ---- Name resolution ----

// Receives each resolved address in the resolver's order; returns false to
// stop (out of memory), which makes resolve_host return EAI_MEMORY.
using resolved_address_sink = bool (*)(void* context, const socket_address& address) noexcept;

// Resolves `host` with the service text `service` (a port in decimal) for
// stream sockets over TCP, restricted to `family`, and hands every address
// to `sink`. Returns 0 or the resolver's code (getaddrinfo); for EAI_SYSTEM
// `*system_error` receives the error number, else 0.
int resolve_host(const char* host, const char* service, address_family family,
                 resolved_address_sink sink, void* context, int* system_error) noexcept;

// The system's text for a resolver code into `buffer` (cut to size - 1
// bytes, NUL-terminated); for EAI_SYSTEM the text of `system_error`.
void resolver_error_text(int code, int system_error, char* buffer, std::size_t size) noexcept;

// ---- Stream sockets ----

// A new TCP stream socket of the family of `target`, close-on-exec.
int open_stream_socket(const socket_address& target, file_descriptor* socket) noexcept;
int bind_socket(const file_descriptor& socket, const socket_address& address) noexcept;
// SO_KEEPALIVE on.
int enable_keep_alive(const file_descriptor& socket) noexcept;
// The idle time before the first keep-alive probe, in seconds (TCP_KEEPIDLE).
int set_keep_alive_idle(const file_descriptor& socket, int seconds) noexcept;
// Switches O_NONBLOCK on or off.
int set_non_blocking(const file_descriptor& socket, bool on) noexcept;
// Starts connecting to `target`: 0 when connected at once, EINPROGRESS while
// a non-blocking connect goes on (wait_for_socket writable, then
// pending_socket_error), else the error.
int start_connect(const file_descriptor& socket, const socket_address& target) noexcept;

enum class socket_wait : std::uint8_t {
  readable,  // data, end of stream or an error (exceptional data too)
  writable,  // room to send, a finished connect or an error
};

// Waits until the socket is ready for `what` or `timeout_ms` milliseconds
// have passed (-1: no limit; 0: a look without waiting); `*ready` tells
// which. An error or hang-up on the socket counts as ready: the next call
// on it reports it.
int wait_for_socket(const file_descriptor& socket, socket_wait what, int timeout_ms,
                    bool* ready) noexcept;
// The socket's pending error (SO_ERROR) into `*error`, 0 when none.
int pending_socket_error(const file_descriptor& socket, int* error) noexcept;
// One send of at most `size` bytes; `*sent` receives the count. Never
// raises SIGPIPE: a closed peer gives EPIPE (or ECONNRESET). EAGAIN when a
// send time-out (or a non-blocking socket) left nothing sent.
int send_some(const file_descriptor& socket, const void* data, std::size_t size,
              std::size_t* sent) noexcept;
// One piece of bytes a gathered send takes.
struct send_piece {
  const void* data;
  std::size_t size;
};
// One send of the `count` pieces one after the other, as send_some sends
// one buffer: `*sent` receives the count of bytes, which may end inside
// any piece. A send takes at most the first 64 pieces.
int send_some_gathered(const file_descriptor& socket, const send_piece* pieces, std::size_t count,
                       std::size_t* sent) noexcept;
// One receive of at most `size` bytes; `*got` receives the count, 0 when the
// peer has closed its side.
int receive_some(const file_descriptor& socket, void* area, std::size_t size,
                 std::size_t* got) noexcept;
// One receive that never waits (MSG_DONTWAIT): EAGAIN when nothing is there.
int receive_now(const file_descriptor& socket, void* area, std::size_t size,
                std::size_t* got) noexcept;
// The time a blocking receive may wait (SO_RCVTIMEO) in milliseconds; 0:
// none. A receive that waited so long without data gives EAGAIN.
int set_receive_timeout(const file_descriptor& socket, int timeout_ms) noexcept;
// The time a blocking send may wait (SO_SNDTIMEO) in milliseconds; 0: none.
int set_send_timeout(const file_descriptor& socket, int timeout_ms) noexcept;
// The local address the socket is bound to (getsockname).
int local_address(const file_descriptor& socket, socket_address* address) noexcept;

}  // namespace platform
