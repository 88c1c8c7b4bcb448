#include "interfaces/orvex/impl/transport/web_socket.h"

#include <cstdio>
#include <cstring>

#include "basisclient/execution/thread.h"
#include "interfaces/orvex/impl/error_codes/network_errors.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/network_failure.h"
#include "interfaces/orvex/impl/transport/proxy.h"
#include "interfaces/orvex/impl/transport/proxy_exchange.h"
#include "interfaces/orvex/impl/transport/web_socket_frames.h"
#include "platform/system_random.h"
#include "zqt/base/allocator.h"
#include "zqt/base/msgarg.h"

namespace Network {

namespace Frames = WebSocketFrames;

namespace {

// Every wait of the receiving side lasts at most this long.
constexpr std::int64_t SLICE_MS = 1000;
// Payload is read and masked in pieces of this size.
constexpr std::size_t PIECE = 65536;
// How long close waits for the server's close frame before it stops the
// receiving thread.
constexpr std::int64_t CLOSE_WAIT_MS = 2000;

class Locked {
 public:
  explicit Locked(platform::Mutex& mutex) noexcept : mutex_(mutex) { mutex_.lock(); }
  ~Locked() { mutex_.unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  platform::Mutex& mutex_;
};

[[noreturn]] void raiseDisconnected(const char* mode) {
  zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT());
  e << zqtc::msgarg_text("mode", mode);
  zqtc::raise_exception(e);
}

[[noreturn]] void raiseWebSocketError(const char* message) {
  zqtc::exception e(__FILE__, __LINE__, ORVEX::ERR_NETWORK_WEBSOCKET_ERROR());
  e << zqtc::msgarg_text("msg", message);
  zqtc::raise_exception(e);
}

std::int32_t timeoutOf(const Deadline& deadline) noexcept { return deadline.streamTimeout(); }

// One debug line of `trace` at `level`: the pieces and a line end.
template <class... Pieces>
void debugLine(const ORVEX::MethodTraceScope& trace, std::uint32_t level,
               const Pieces&... pieces) noexcept {
  zqtc::ostream* out = trace.stream(ORVEX::TRACE_SHIFT_DEBUG, level);
  if (out == nullptr) return;
  try {
    (*out << ... << pieces) << '\n';
    out->flush();
  } catch (const zqtc::exception&) {
    // The line is lost; the socket goes on.
  }
}

constexpr std::uint32_t ERROR_LEVEL = ORVEX::TRACE_LEVEL_ERROR;
constexpr std::uint32_t INFO_LEVEL = ORVEX::TRACE_LEVEL_INFO;
constexpr std::uint32_t DEBUG_LEVEL = ORVEX::TRACE_LEVEL_DEBUG;

}  // namespace

class WebSocketRecvThread final : public Execution::Thread {
 public:
  explicit WebSocketRecvThread(SimpleClientWebSocket& socket) noexcept
      : Thread("WebSocketRecvThread"), socket_(socket) {}

 protected:
  bool run(std::uint32_t& exitCode) override {
    socket_.receiveFrames();
    exitCode = 0;
    return true;
  }

 private:
  SimpleClientWebSocket& socket_;
};

SimpleClientWebSocket::SimpleClientWebSocket(const ORVEX::RuntimeItem& item,
                                             std::uint64_t frameLimit,
                                             std::int32_t connectTimeoutMs,
                                             std::int32_t pingTimeoutMs, const char* url,
                                             const ProxySettings& proxy, const char* host,
                                             std::uint16_t port, ResolvePolicy policy)
    : item_(item),
      frameLimit_(frameLimit),
      pingTimeout_(pingTimeoutMs),
      queue_(*item.allocator),
      errorText_(*item.allocator) {
  ORVEX::MethodTraceScope trace(item.runtime->getTraceRuntime(),
                                "SimpleClientWebSocket::SimpleClientWebSocket");
  const std::int32_t budgetMs = connectTimeoutMs < 0 ? -1 : connectTimeoutMs;
  debugLine(trace, DEBUG_LEVEL, "timeout=", budgetMs < 0 ? 0 : budgetMs);
  const Deadline budget(budgetMs);
  try {
    const KeepAliveSettings keepAlive;
    if (proxy.hasProxy()) {
      // The proxy is always an HTTP proxy here; the WebSocket runs in its
      // CONNECT tunnel.
      debugLine(trace, INFO_LEVEL, "WebSocket::connect() - proxy configuration:");
      debugLine(trace, INFO_LEVEL, "  HTTP proxy host:     ", proxy.host);
      debugLine(trace, INFO_LEVEL,
                "  HTTP proxy port:     ", static_cast<std::uint32_t>(proxy.port));
      debugLine(trace, INFO_LEVEL, "  HTTP proxy username: ", proxy.userId);
      ProxySettings http(*item.allocator);
      http.httpProxy = true;
      http.host = proxy.host;
      http.port = proxy.port;
      http.userId = proxy.userId;
      http.password = proxy.password;
      zqtc::allocated_ptr<Address> proxyAddress(
          zqtc::new_object<Address>(*item.allocator, item, policy, proxy.host.c_str(), proxy.port),
          *item.allocator);
      tcp_ = zqtc::allocated_ptr<SimpleClientSocket>(
          zqtc::new_object<Proxy>(*item.allocator, item, std::move(proxyAddress),
                                  zqtc::allocated_ptr<Address>(), budgetMs, keepAlive, http, host,
                                  port),
          *item.allocator);
    } else {
      zqtc::allocated_ptr<Address> address(
          zqtc::new_object<Address>(*item.allocator, item, policy, host, port), *item.allocator);
      tcp_ = zqtc::allocated_ptr<SimpleClientSocket>(
          zqtc::new_object<SimpleClientSocket>(*item.allocator, item, std::move(address),
                                               zqtc::allocated_ptr<Address>(), budgetMs, keepAlive),
          *item.allocator);
    }
    handshake(url, host, port, budget);
  } catch (const zqtc::exception& e) {
    if (e.is(ORVEX::ERR_NETWORK_CONNECT_TIMEOUT())) {
      debugLine(trace, ERROR_LEVEL, "WebSocket::connect() - timeout exceeded");
      throw;
    }
    if (e.is(ORVEX::ERR_NETWORK_WEBSOCKET_ERROR())) throw;
    const zqtc::string message = messageOf(e, *item.allocator);
    e.caught();
    raiseWebSocketError(message.c_str());
  }
  debugLine(trace, DEBUG_LEVEL, "WebSocket::connect() - connected!");
  connected_.store(true, std::memory_order_release);
  debugLine(trace, DEBUG_LEVEL, "WebSocket::connect() - starting recv thread");
  thread_ = zqtc::allocated_ptr<WebSocketRecvThread>(
      zqtc::new_object<WebSocketRecvThread>(*item.allocator, *this), *item.allocator);
  if (!thread_->start()) {
    thread_.reset();
    connected_.store(false, std::memory_order_release);
    raiseWebSocketError("the receiving thread could not be started");
  }
}

SimpleClientWebSocket::~SimpleClientWebSocket() { close(); }

void SimpleClientWebSocket::handshake(const char* url, const char* host, std::uint16_t port,
                                      const Deadline& budget) {
  zqtc::allocator& allocator = *item_.allocator;
  std::uint8_t nonce[16];
  if (platform::current_system_random_source()(nonce, sizeof nonce) != 0) {
    raiseWebSocketError("no random bytes for the handshake key");
  }
  const zqtc::string key = base64Of(reinterpret_cast<const char*>(nonce), sizeof nonce, allocator);
  zqtc::string request(allocator);
  request.append("GET ");
  request.append(url);
  request.append(" HTTP/1.1\r\nHost: ");
  request.append(httpConnectTarget(host, port, allocator));
  request.append("\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ");
  request.append(key);
  request.append("\r\nSec-WebSocket-Version: 13\r\n\r\n");
  std::int64_t time = 0;
  tcp_->sendWithin(request.data(), request.size(), timeoutOf(budget), time);
  // The answer through its empty line, one byte at a time: the first frame
  // may follow in the same segment.
  zqtc::string answer(allocator);
  while (!answer.ends_with("\r\n\r\n", 4)) {
    if (answer.size() >= HTTP_CONNECT_HEADER_LIMIT) {
      raiseWebSocketError("handshake answer header longer than 8192 bytes");
    }
    char c;
    tcp_->recvWithin(&c, 1, false, timeoutOf(budget), time);
    answer.push_back(c);
  }
  const zqtc::string problem = Frames::checkHandshakeAnswer(answer, key.c_str(), allocator);
  if (!problem.empty()) raiseWebSocketError(problem.c_str());
}

void SimpleClientWebSocket::sendFrame(std::uint8_t opcode, const void* data, std::size_t length,
                                      std::int32_t timeoutMs) {
  const Deadline deadline(timeoutMs < 0 ? -1 : timeoutMs);
  std::uint8_t maskKey[4];
  if (platform::current_system_random_source()(maskKey, sizeof maskKey) != 0) {
    raiseWebSocketError("no random bytes for the frame mask");
  }
  std::uint8_t header[Frames::MAX_HEADER];
  const std::size_t headerLength = Frames::writeHeader(opcode, length, maskKey, header);
  const std::size_t pieceSize = length < PIECE ? length : PIECE;
  zqtc::vector<std::uint8_t> piece(*item_.allocator);
  piece.resize(pieceSize);
  const Locked sending(sendMutex_);
  std::int64_t time = 0;
  tcp_->sendWithin(header, headerLength, timeoutMs == 0 ? 0 : timeoutOf(deadline), time);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t done = 0; done < length;) {
    const std::size_t n = length - done < PIECE ? length - done : PIECE;
    std::memcpy(piece.data(), bytes + done, n);
    Frames::applyMask(piece.data(), n, maskKey, done);
    tcp_->sendWithin(piece.data(), n, timeoutMs == 0 ? 0 : timeoutOf(deadline), time);
    done += n;
  }
}

std::size_t SimpleClientWebSocket::send(const void* data, std::size_t length,
                                        std::int64_t& timeOut) {
  ORVEX::MethodTraceScope trace(item_.runtime->getTraceRuntime(), "SimpleClientWebSocket::send");
  debugLine(trace, DEBUG_LEVEL, "size=", length);
  timeOut = 0;
  const Stopwatch watch;
  if (!connected_.load(std::memory_order_acquire)) {
    debugLine(trace, ERROR_LEVEL, "WebSocket::send() - socket has been aborted, failing send");
    raiseDisconnected("send");
  }
  try {
    sendFrame(Frames::BINARY, data, length, receiveTimeout_.load(std::memory_order_acquire));
  } catch (const zqtc::exception& e) {
    if (e.is(ORVEX::ERR_NETWORK_CONNECT_TIMEOUT())) {
      debugLine(trace, ERROR_LEVEL, "WebSocket::send() - timeout exceeded");
    }
    throw;
  }
  timeOut = watch.elapsedMicros();
  debugLine(trace, DEBUG_LEVEL, "sendtime=", timeOut);
  return length;
}

std::size_t SimpleClientWebSocket::recv(void* data, std::size_t length, bool partial,
                                        std::int64_t& timeOut) {
  ORVEX::MethodTraceScope trace(item_.runtime->getTraceRuntime(), "SimpleClientWebSocket::recv");
  debugLine(trace, DEBUG_LEVEL, "size=", length, "\nallowPartial=", partial);
  timeOut = 0;
  aborted_.store(false, std::memory_order_release);
  if (!connected_.load(std::memory_order_acquire)) {
    debugLine(trace, ERROR_LEVEL, "WebSocket::recv() - socket has been aborted, failing receive");
    raiseDisconnected("recv");
  }
  if (length == 0) return 0;
  const Stopwatch watch;
  const std::int32_t timeout = receiveTimeout_.load(std::memory_order_acquire);
  const Deadline deadline(timeout > 0 ? timeout : -1);
  auto* out = static_cast<std::uint8_t*>(data);
  std::size_t got = 0;
  const Locked locked(mutex_);
  for (;;) {
    if (overflowed_) {
      debugLine(trace, ERROR_LEVEL, "WebSocket::recv() - recv got an error: ", errorText_);
      zqtc::raise_exception(
          zqtc::exception(__FILE__, __LINE__, ORVEX::ERR_ORVEX_REPLY_TOO_LARGE()));
    }
    const std::size_t available = queue_.size() - queueStart_;
    const std::size_t n = available < length - got ? available : length - got;
    if (n > 0) {
      debugLine(trace, INFO_LEVEL, "WebSocket::recv() - emptying ", n, " bytes, from ", available,
                " bytes available");
      std::memcpy(out + got, queue_.data() + queueStart_, n);
      queueStart_ += n;
      got += n;
      if (queueStart_ == queue_.size()) {
        queue_.clear();
        queueStart_ = 0;
      }
      debugLine(trace, INFO_LEVEL, "WebSocket::recv() - buffer emptied ", n, " bytes");
    }
    if (got == length || (partial && got > 0)) break;
    // The queue is empty now: the thread's end is reported once nothing
    // is left to deliver.
    if (threadStopped_) {
      if (threadError_) {
        debugLine(trace, ERROR_LEVEL, "WebSocket::recv() - recv got an error: ", errorText_);
      } else {
        debugLine(trace, ERROR_LEVEL, "WebSocket::recv() - recv thread stopped, failing receive");
      }
      raiseDisconnected("recv");
    }
    if (aborted_.load(std::memory_order_acquire)) raiseAborted();
    if (timeout == 0 || deadline.passed()) raiseTimeout(timeout);
    waitForData(trace, length - got, timeout, watch, deadline);
  }
  // Keep the queue from growing without end while the caller reads it.
  if (queueStart_ > 0 && queueStart_ >= queue_.size() / 2) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueStart_));
    queueStart_ = 0;
  }
  timeOut = watch.elapsedMicros();
  debugLine(trace, DEBUG_LEVEL, "receivetime=", timeOut, "\nretbytes=", got);
  return got;
}

void SimpleClientWebSocket::waitForData(const ORVEX::MethodTraceScope& trace, std::size_t left,
                                        std::int32_t timeout, const Stopwatch& watch,
                                        const Deadline& deadline) {
  if (deadline.hasBudget()) {
    debugLine(trace, INFO_LEVEL, "WebSocket::recv() - size left: ", left,
              " bytes - waiting on semaphore for: ",
              std::int64_t{timeout} * 1000 - watch.elapsedMicros());
  } else {
    debugLine(trace, INFO_LEVEL, "WebSocket::recv() - size left: ", left,
              " bytes - waiting on semaphore");
  }
  // Waits in slices, so that an abort is seen however its wake-up fell;
  // the receiving thread only ever appends to the queue.
  const std::size_t queued = queue_.size();
  for (;;) {
    std::int64_t wait = SLICE_MS;
    if (deadline.hasBudget() && deadline.remaining() < wait) wait = deadline.remaining();
    (void)hasData_.wait_until(mutex_, platform::deadline_after(static_cast<std::uint32_t>(wait)));
    if (queue_.size() != queued || threadStopped_ || aborted_.load(std::memory_order_acquire)) {
      break;
    }
    if (deadline.passed()) {
      debugLine(trace, ERROR_LEVEL, "WebSocket::recv() - semaphore returned after a timeout");
      raiseTimeout(timeout);
    }
  }
  debugLine(trace, DEBUG_LEVEL, "WebSocket::recv() - semaphore returned");
}

void SimpleClientWebSocket::abort() noexcept {
  aborted_.store(true, std::memory_order_release);
  hasData_.notify_all();
}

void SimpleClientWebSocket::getLocalAddress(zqtc::string& text) noexcept {
  ORVEX::MethodTraceScope trace(item_.runtime->getTraceRuntime(),
                                "SimpleClientWebSocket::getLocalAddress");
  if (tcp_) tcp_->getLocalAddress(text);
}

bool SimpleClientWebSocket::receivingEnded() const noexcept {
  const Locked locked(mutex_);
  return threadStopped_;
}

bool SimpleClientWebSocket::isConnected() const noexcept {
  ORVEX::MethodTraceScope trace(item_.runtime->getTraceRuntime(),
                                "SimpleClientWebSocket::isConnected");
  return trace.returns(connected_.load(std::memory_order_acquire));
}

void SimpleClientWebSocket::close() noexcept {
  ORVEX::MethodTraceScope trace(item_.runtime->getTraceRuntime(), "SimpleClientWebSocket::close");
  if (!connected_.exchange(false, std::memory_order_acq_rel)) return;
  try {
    if (!closeSent_.exchange(true)) {
      const std::uint8_t status[2] = {1000 >> 8, 1000 & 0xFF};
      sendFrame(Frames::CLOSE, status, sizeof status, static_cast<std::int32_t>(CLOSE_WAIT_MS));
    }
  } catch (const zqtc::exception& e) {
    e.caught();
  } catch (...) {
  }
  if (thread_) {
    // The server answers the close frame and the thread ends; a server
    // that does not is cut off after a short wait.
    {
      const Locked locked(mutex_);
      const Deadline wait(CLOSE_WAIT_MS);
      while (!threadStopped_ && !wait.passed()) {
        (void)hasData_.wait_until(
            mutex_, platform::deadline_after(static_cast<std::uint32_t>(wait.remaining())));
      }
    }
    stop_.store(true, std::memory_order_release);
    tcp_->abort();
    std::uint32_t exitCode = 0;
    thread_->join(exitCode);
    thread_.reset();
  }
  tcp_.reset();
}

void SimpleClientWebSocket::receiveFrames() noexcept {
  // The thread writes no trace for the single-threaded runtime.
  ORVEX::MethodTraceScope trace(
      item_.runtime->isSingleThreaded() ? nullptr : item_.runtime->getTraceRuntime(),
      "WebSocketRecvThread::run");
  bool error = false;
  bool overflow = false;
  zqtc::string text(*item_.allocator);
  try {
    readFrames(trace);
  } catch (const zqtc::exception& e) {
    error = true;
    overflow = e.is(ORVEX::ERR_ORVEX_REPLY_TOO_LARGE());
    try {
      text = messageOf(e, *item_.allocator);
    } catch (...) {
    }
    e.caught();
  } catch (...) {
    error = true;
  }
  const Locked locked(mutex_);
  threadError_ = error;
  overflowed_ = overflow;
  try {
    errorText_ = text;
  } catch (...) {
  }
  threadStopped_ = true;
  hasData_.notify_all();
}

void SimpleClientWebSocket::readFrames(const ORVEX::MethodTraceScope& trace) {
  std::int64_t lastFrame = monotonicMillis();
  std::int64_t time = 0;
  for (;;) {
    if (stop_.load(std::memory_order_acquire)) return;
    std::int64_t slice = SLICE_MS;
    if (pingTimeout_ > 0) {
      const std::int64_t untilPing = lastFrame + pingTimeout_ - monotonicMillis();
      if (untilPing <= 0) {
        debugLine(trace, INFO_LEVEL, "WebSocket::recv() - timed out (", pingTimeout_,
                  "ms), sending 1 byte ping #", pings_.load(std::memory_order_acquire) + 1);
        const std::uint8_t payload = 0;
        sendFrame(Frames::PING, &payload, 1, static_cast<std::int32_t>(SLICE_MS * 10));
        pings_.fetch_add(1, std::memory_order_acq_rel);
        lastFrame = monotonicMillis();
        continue;
      }
      if (untilPing < slice) slice = untilPing;
    }
    if (!tcp_->waitReadable(static_cast<std::int32_t>(slice))) continue;
    std::uint8_t header[Frames::MAX_HEADER];
    // The end of the connection between two frames ends the thread as a
    // close would; a frame that has begun is read to its end (close ends
    // the wait through the socket's abort flag).
    if (!readFrameStart(header, time)) {
      debugLine(trace, INFO_LEVEL, "WebSocket::recv() - closing connection - close flag: N");
      return;
    }
    lastFrame = monotonicMillis();
    if ((header[0] & 0x70) != 0) raiseWebSocketError("frame with reserved bits set");
    const std::uint8_t opcode = header[0] & 0x0F;
    std::uint64_t length = header[1] & 0x7F;
    if (length == 126) {
      tcp_->recvWithin(header + 2, 2, false, -1, time);
      length = static_cast<std::uint64_t>(header[2]) << 8 | header[3];
    } else if (length == 127) {
      tcp_->recvWithin(header + 2, 8, false, -1, time);
      length = 0;
      for (int i = 2; i < 10; ++i) length = length << 8 | header[i];
    }
    std::uint8_t maskKey[4];
    const bool masked = (header[1] & Frames::MASKED) != 0;
    if (masked) tcp_->recvWithin(maskKey, 4, false, -1, time);
    if (opcode >= 0x8) {
      if (length > Frames::MAX_CONTROL_PAYLOAD) raiseWebSocketError("control frame too long");
      std::uint8_t payload[Frames::MAX_CONTROL_PAYLOAD];
      readPayload(length, masked ? maskKey : nullptr, payload);
      if (opcode == Frames::PING) {
        debugLine(trace, INFO_LEVEL, "WebSocket::recv() - client ponging for ping (sending ",
                  length, " bytes), looping recv");
        sendFrame(Frames::PONG, payload, static_cast<std::size_t>(length),
                  static_cast<std::int32_t>(SLICE_MS * 10));
      } else if (opcode == Frames::CLOSE) {
        debugLine(trace, INFO_LEVEL, "WebSocket::recv() - closing connection - close flag: Y");
        if (!closeSent_.exchange(true)) {
          sendFrame(Frames::CLOSE, payload, length >= 2 ? 2 : 0,
                    static_cast<std::int32_t>(SLICE_MS));
        }
        return;
      } else if (opcode == Frames::PONG) {
        debugLine(trace, INFO_LEVEL, "WebSocket::recv() - server ponged (", length,
                  " bytes), looping recv");
      } else {
        raiseWebSocketError("frame with an unknown control opcode");
      }
      continue;
    }
    if (opcode > Frames::BINARY) raiseWebSocketError("frame with an unknown opcode");
    if (length > frameLimit_) {
      char text[96];
      std::snprintf(text, sizeof text, "frame of %llu bytes, more than the limit of %llu",
                    static_cast<unsigned long long>(length),
                    static_cast<unsigned long long>(frameLimit_));
      raiseWebSocketError(text);
    }
    {
      // Only the caller takes bytes out of the queue while this thread
      // reads the frame: what fits now fits to its end.
      const Locked locked(mutex_);
      if (length > frameLimit_ - (queue_.size() - queueStart_)) {
        zqtc::raise_exception(
            zqtc::exception(__FILE__, __LINE__, ORVEX::ERR_ORVEX_REPLY_TOO_LARGE()));
      }
    }
    readPayload(length, masked ? maskKey : nullptr, nullptr);
    debugLine(trace, INFO_LEVEL, "WebSocket::recv() - buffered ", length, " bytes");
    debugLine(trace, DEBUG_LEVEL, "WebSocket::recv() - signalled semaphore");
  }
}

bool SimpleClientWebSocket::readFrameStart(std::uint8_t* header, std::int64_t& time) {
  std::size_t got = 0;
  try {
    got = tcp_->recvWithin(header, 2, true, -1, time);
  } catch (const zqtc::exception& e) {
    if (!e.is(ORVEX::ERR_NETWORK_SOCKET_SHUTDOWN())) throw;
    e.caught();
    return false;
  }
  if (got < 2) tcp_->recvWithin(header + 1, 1, false, -1, time);
  return true;
}

void SimpleClientWebSocket::readPayload(std::uint64_t length, const std::uint8_t* maskKey,
                                        std::uint8_t* control) {
  std::int64_t time = 0;
  if (control != nullptr) {
    tcp_->recvWithin(control, static_cast<std::size_t>(length), false, -1, time);
    if (maskKey != nullptr)
      Frames::applyMask(control, static_cast<std::size_t>(length), maskKey, 0);
    return;
  }
  zqtc::vector<std::uint8_t> piece(*item_.allocator);
  piece.resize(length < PIECE ? static_cast<std::size_t>(length) : PIECE);
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t n = length - done < PIECE ? static_cast<std::size_t>(length - done) : PIECE;
    tcp_->recvWithin(piece.data(), n, false, -1, time);
    if (maskKey != nullptr) Frames::applyMask(piece.data(), n, maskKey, done);
    {
      const Locked locked(mutex_);
      queue_.insert(queue_.end(), piece.data(), piece.data() + n);
    }
    hasData_.notify_all();
    done += n;
  }
}

}  // namespace Network
