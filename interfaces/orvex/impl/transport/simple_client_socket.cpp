#include "interfaces/orvex/impl/transport/simple_client_socket.h"

#include <cerrno>
#include <cstdio>

#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/network_failure.h"
#include "platform/socket.h"
#include "zqt/base/ostream.h"

namespace Network {

namespace {

// Receives wait in slices of this many milliseconds, so that an abort is
// noticed without a wake-up mechanism.
constexpr std::int64_t RECEIVE_SLICE_MS = 1000;

}  // namespace

SimpleClientSocket::SimpleClientSocket(const ORVEX::RuntimeItem& item,
                                       zqtc::allocated_ptr<Address> address,
                                       zqtc::allocated_ptr<Address> bindAddress,
                                       std::int32_t connectTimeoutMs,
                                       const KeepAliveSettings& keepAlive)
    : item_(item), address_(std::move(address)) {
  ORVEX::MethodTraceScope trace(item.runtime->getTraceRuntime(),
                                "SimpleClientSocket::SimpleClientSocket");
  if (zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, 15)) {
    *out << "connectTimeout=" << connectTimeoutMs << '\n';
    out->flush();
  }
  // The attempts and their outcome go to the distribution trace, at any
  // of its levels.
  const ORVEX::ConnectionTrace distribution(item.runtime->getTraceRuntime(), this);
  const Deadline budget(connectTimeoutMs < 0 ? -1 : connectTimeoutMs);
  for (;;) {
    if (zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, 15)) {
      *out << "Trying to connect to " << address_->host() << ':' << address_->currentPort() << '\n';
      out->flush();
    }
    if (budget.passed()) raiseTimeout(connectTimeoutMs);
    try {
      connectOne(budget.remaining(), keepAlive, bindAddress.get());
      break;
    } catch (const zqtc::exception& e) {
      addHostToError(e);
      traceFailedAttempt(distribution, e);
      if (address_->resolveNext()) continue;
      throw;
    }
  }
  if (distribution.at(ORVEX::TRACE_SHIFT_DISTRIBUTION, ORVEX::TRACE_LEVEL_FATAL) != nullptr) {
    distribution.line(ORVEX::TRACE_SHIFT_DISTRIBUTION, ORVEX::TRACE_LEVEL_FATAL,
                      "System call 'connect' succeeded ", address_->host(), ':',
                      address_->currentPort(), "\nADDRESS RESOLVED TO: ", address_->currentText());
  }
}

void SimpleClientSocket::traceFailedAttempt(const ORVEX::ConnectionTrace& distribution,
                                            const zqtc::exception& e) const noexcept {
  if (distribution.at(ORVEX::TRACE_SHIFT_DISTRIBUTION, ORVEX::TRACE_LEVEL_FATAL) == nullptr) return;
  try {
    distribution.line(ORVEX::TRACE_SHIFT_DISTRIBUTION, ORVEX::TRACE_LEVEL_FATAL,
                      messageOf(e, *item_.allocator));
  } catch (const zqtc::exception& lost) {
    // Without memory for the text the line is lost; the attempt's own
    // error passes on.
    lost.caught();
  }
}

SimpleClientSocket::~SimpleClientSocket() = default;

void SimpleClientSocket::connectOne(std::int64_t remainingMs, const KeepAliveSettings& keepAlive,
                                    const Address* bindAddress) {
  const platform::socket_address& target = address_->current();
  platform::file_descriptor socket;
  if (const int rc = platform::open_stream_socket(target, &socket)) {
    raiseSystemCallError("socket", rc);
  }
  if (bindAddress != nullptr) {
    if (const int rc = platform::bind_socket(socket, bindAddress->current())) {
      raiseSystemCallError("bind", rc);
    }
  }
  if (const int rc = platform::enable_keep_alive(socket)) raiseSystemCallError("setsockopt", rc);
  if (keepAlive.idleSeconds != 0) {
    // The idle time is a refinement: a system that refuses it still connects.
    (void)platform::set_keep_alive_idle(socket, keepAlive.idleSeconds);
  }
  if (const int rc = platform::set_non_blocking(socket, true)) {
    raiseSystemCallError("fcntl(O_NONBLOCK=1)", rc);
  }
  const int started = platform::start_connect(socket, target);
  if (started != 0 && started != EINPROGRESS) raiseSystemCallError("connect", started);
  if (started == EINPROGRESS) {
    bool ready = false;
    const int wait = remainingMs < 0            ? -1
                     : remainingMs > 0x7FFFFFFF ? 0x7FFFFFFF
                                                : static_cast<int>(remainingMs);
    if (const int rc =
            platform::wait_for_socket(socket, platform::socket_wait::writable, wait, &ready)) {
      raiseSystemCallError("poll", rc);
    }
    if (!ready) raiseTimeout(remainingMs);
    int error = 0;
    if (const int rc = platform::pending_socket_error(socket, &error)) {
      raiseSystemCallError("getsockopt", rc);
    }
    if (error != 0) raiseSystemCallError("connect", error);
  }
  if (const int rc = platform::set_non_blocking(socket, false)) {
    raiseSystemCallError("fcntl(O_NONBLOCK=0)", rc);
  }
  socket_ = std::move(socket);
}

zqtc::string SimpleClientSocket::hostSuffix() const {
  zqtc::string suffix(*item_.allocator);
  suffix.append(" {");
  suffix.append(address_->currentText());
  char port[8];
  std::snprintf(port, sizeof port, ":%u", static_cast<unsigned>(address_->currentPort()));
  suffix.append(port);
  suffix.append("}");
  return suffix;
}

void SimpleClientSocket::addHostToError(const zqtc::exception& e) const {
  if (!e.is(ORVEX::ERR_NETWORK_SYSTEM_CALL_FAILED())) return;
  if (e.parameter_value("host")[0] != '\0') return;
  const zqtc::string suffix = hostSuffix();
  const_cast<zqtc::exception&>(e) << zqtc::msgarg_text("host", suffix.c_str());
}

std::size_t SimpleClientSocket::send(const void* data, std::size_t length, std::int64_t& timeOut) {
  return sendWithin(data, length, timeout_, timeOut);
}

std::size_t SimpleClientSocket::sendPieces(const Communication::Protocol::SendPiece* pieces,
                                           std::size_t count, std::int64_t& timeOut) {
  return sendPiecesWithin(pieces, count, timeout_, timeOut);
}

std::size_t SimpleClientSocket::sendWithin(const void* data, std::size_t length,
                                           std::int32_t timeout, std::int64_t& timeOut) {
  const Communication::Protocol::SendPiece whole{static_cast<const std::uint8_t*>(data), length};
  return sendPiecesWithin(&whole, 1, timeout, timeOut);
}

std::size_t SimpleClientSocket::sendPiecesWithin(const Communication::Protocol::SendPiece* pieces,
                                                 std::size_t count, std::int32_t timeout,
                                                 std::int64_t& timeOut) {
  timeOut = 0;
  if (count == 1 && timeout < 0) return sendWhole(pieces[0], timeOut);
  const Deadline deadline(timeout > 0 ? timeout : -1);
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += pieces[i].length;
  // The pieces not yet sent whole, from `first`, the first `into` bytes of
  // which went out already.
  std::size_t first = 0;
  std::size_t into = 0;
  platform::send_piece rest[Communication::Protocol::BorrowedBytes::MAX_SEND_PIECES];
  constexpr std::size_t kRestRoom = sizeof rest / sizeof rest[0];
  std::size_t done = 0;
  try {
    if (timeout == 0) raiseTimeout(0);
    while (done < total) {
      while (first < count && into == pieces[first].length) {
        ++first;
        into = 0;
      }
      if (deadline.hasBudget()) {
        if (deadline.passed()) raiseTimeout(timeout);
        if (const int rc = platform::set_send_timeout(socket_, deadline.streamTimeout())) {
          raiseSystemCallError("setsockopt", rc);
        }
      }
      const Stopwatch watch;
      std::size_t sent = 0;
      int rc = 0;
      if (count - first == 1) {
        rc = platform::send_some(socket_, pieces[first].data + into, pieces[first].length - into,
                                 &sent);
      } else {
        std::size_t n = 0;
        for (std::size_t i = first; i < count && n < kRestRoom; ++i, ++n) {
          const std::size_t skip = i == first ? into : 0;
          rest[n] = platform::send_piece{pieces[i].data + skip, pieces[i].length - skip};
        }
        rc = platform::send_some_gathered(socket_, rest, n, &sent);
      }
      timeOut += watch.elapsedMicros();
      if (rc == EAGAIN && deadline.hasBudget()) raiseTimeout(timeout);
      if (rc != 0) raiseSystemCallError("send", rc);
      done += sent;
      // Past the pieces the send took whole, into the one it ended in.
      for (std::size_t left = sent; left > 0;) {
        const std::size_t piece = pieces[first].length - into;
        if (left < piece) {
          into += left;
          break;
        }
        left -= piece;
        ++first;
        into = 0;
      }
    }
  } catch (const zqtc::exception& e) {
    if (deadline.hasBudget()) (void)platform::set_send_timeout(socket_, 0);
    addHostToError(e);
    throw;
  }
  if (deadline.hasBudget()) (void)platform::set_send_timeout(socket_, 0);
  return done;
}

std::size_t SimpleClientSocket::sendWhole(const Communication::Protocol::SendPiece& piece,
                                          std::int64_t& timeOut) {
  const std::uint8_t* at = piece.data;
  std::size_t left = piece.length;
  try {
    while (left > 0) {
      const Stopwatch watch;
      std::size_t sent = 0;
      const int rc = platform::send_some(socket_, at, left, &sent);
      timeOut += watch.elapsedMicros();
      if (rc != 0) raiseSystemCallError("send", rc);
      at += sent;
      left -= sent;
    }
  } catch (const zqtc::exception& e) {
    addHostToError(e);
    throw;
  }
  return piece.length;
}

std::size_t SimpleClientSocket::recv(void* data, std::size_t length, bool partial,
                                     std::int64_t& timeOut) {
  abort_.store(false, std::memory_order_release);
  return recvWithin(data, length, partial, timeout_, timeOut);
}

bool SimpleClientSocket::waitReadable(std::int32_t timeoutMs) {
  bool ready = false;
  if (const int rc =
          platform::wait_for_socket(socket_, platform::socket_wait::readable, timeoutMs, &ready)) {
    raiseSystemCallError("poll", rc, hostSuffix().c_str());
  }
  return ready;
}

std::size_t SimpleClientSocket::recvWithin(void* data, std::size_t length, bool partial,
                                           std::int32_t timeout, std::int64_t& timeOut) {
  timeOut = 0;
  if (length == 0) return 0;
  const Deadline deadline(timeout > 0 ? timeout : -1);
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t done = 0;
  try {
    if (!socket_.is_open()) raiseShutdown();
    while (done < length) {
      const Stopwatch watch;
      std::int64_t slice = RECEIVE_SLICE_MS;
      if (timeout == 0) {
        slice = 0;
      } else if (deadline.hasBudget() && deadline.remaining() < slice) {
        slice = deadline.remaining();
      }
      // A blocking receive that gives up after the slice (SO_RCVTIMEO, set
      // only when the slice changes): one system call when data comes.
      std::size_t got = 0;
      int rc;
      if (slice <= 0) {
        rc = platform::receive_now(socket_, bytes + done, length - done, &got);
      } else {
        if (slice != receiveSlice_) {
          if (const int set = platform::set_receive_timeout(socket_, static_cast<int>(slice))) {
            raiseSystemCallError("setsockopt", set);
          }
          receiveSlice_ = slice;
        }
        rc = platform::receive_some(socket_, bytes + done, length - done, &got);
      }
      timeOut += watch.elapsedMicros();
      if (rc == 0) {
        if (got == 0) raiseShutdown();
        done += got;
        if (partial) break;
        continue;
      }
      if (rc != EAGAIN) raiseSystemCallError("recv", rc);
      if (abort_.load(std::memory_order_acquire)) raiseAborted();
      if (timeout == 0 || deadline.passed()) raiseTimeout(timeout);
    }
  } catch (const zqtc::exception& e) {
    addHostToError(e);
    throw;
  }
  return done;
}

void SimpleClientSocket::getLocalAddress(zqtc::string& text) noexcept {
  try {
    text.clear();
    if (!socket_.is_open()) return;
    platform::socket_address local;
    if (platform::local_address(socket_, &local) != 0) return;
    text.append(Address::numericText(local, *item_.allocator));
  } catch (...) {
    text.clear();
  }
}

}  // namespace Network
