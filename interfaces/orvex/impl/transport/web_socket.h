// Network::SimpleClientWebSocket: the raw client socket whose bytes travel
// as binary WebSocket frames (RFC 6455; docs/wire-protocol.md). Its
// constructor opens a TCP connection to the database server's host and
// port (through an HTTP CONNECT tunnel of the proxy when one is set, also
// when the proxy is configured for SOCKS5), sends the opening handshake,
// checks the answer (status 101 and the Sec-WebSocket-Accept of its key)
// and starts a receiving thread.
//
// The receiving thread reads every incoming frame: data frames (binary,
// text, continuation) append their payload to a queue, an empty one
// included (it carries nothing and ends nothing); a ping is answered with a
// pong of the same payload; after pingTimeout milliseconds without a frame
// it sends a 1-byte ping of its own; a close frame or the end of the
// connection between two frames end it, and so do a data frame larger than
// the frame limit and any other error (recorded as the thread's error). It
// waits in slices of at most one second, so close ends it within about a
// second.
//
// Rules:
// * Bytes already queued are always delivered, also after the thread
//   ended; a receive on an empty queue after the end fails with
//   ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT (mode "recv").
// * The queue holds at most the frame limit (the channel's packet size
//   limit, the largest reply it takes): a data frame that would take it
//   beyond is not read, the thread ends, and every receive from then on
//   fails at once with ERR_ORVEX_REPLY_TOO_LARGE. A peer that sends faster
//   than the client reads thus never grows the client's memory beyond one
//   reply.
// * A time-out of -1 is none; 0 means the caller's deadline has passed
//   (fail at once, as every raw stream). A receive waits in slices of at
//   most one second: abort ends it with ERR_NETWORK_SOCKET_ABORTED within
//   about a second.
// * close sends a close frame (1000), stops and joins the thread (bounded)
//   and closes the connection; isConnected is false from then on, and
//   send and receive fail with ERR_NETWORK_WEBSOCKET_FAIL_DISCONNECT.
// * The connect and the handshake keep within the connect time-out;
//   running out of it is ERR_NETWORK_CONNECT_TIMEOUT, any other failure
//   ERR_NETWORK_WEBSOCKET_ERROR with msg telling what failed.
// * Frames of the caller (data, close) and of the thread (pong, ping)
//   never interleave: one mutex serialises every frame sent.
//
// Trace: each public operation has its method trace
// ("SimpleClientWebSocket::recv", ...), the receiving thread one for its
// whole run ("WebSocketRecvThread::run"; none for a single-threaded
// runtime). Their debug lines ("WebSocket::connect() - ...",
// "WebSocket::send() - ...", "WebSocket::recv() - ...") are written at
// ERROR (failures), INFO (the proxy configuration, bytes taken and queued,
// waits, pings, pongs, the end of the connection) and DEBUG (sizes, times,
// the connect steps).
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/address.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/proxy_settings.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"
#include "interfaces/orvex/impl/transport/simple_client_socket.h"
#include "platform/mutex.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/vector.h"

namespace Network {

class WebSocketRecvThread;

class SimpleClientWebSocket final : public Communication::Raw::ClientSocket {
 public:
  // `frameLimit`: the largest data frame accepted and the most bytes
  // queued (the packet size limit);
  // `pingTimeoutMs`: quiet time before a ping, 0 none; `url`: the request
  // target of the handshake, as given.
  SimpleClientWebSocket(const ORVEX::RuntimeItem& item, std::uint64_t frameLimit,
                        std::int32_t connectTimeoutMs, std::int32_t pingTimeoutMs, const char* url,
                        const ProxySettings& proxy, const char* host, std::uint16_t port,
                        ResolvePolicy policy);
  ~SimpleClientWebSocket() override;
  SimpleClientWebSocket(const SimpleClientWebSocket&) = delete;
  SimpleClientWebSocket& operator=(const SimpleClientWebSocket&) = delete;

  // One binary frame of `length` bytes.
  std::size_t send(const void* data, std::size_t length, std::int64_t& timeOut) override;
  std::size_t recv(void* data, std::size_t length, bool partial, std::int64_t& timeOut) override;
  void setTimeout(std::int32_t milliseconds) override {
    receiveTimeout_.store(milliseconds, std::memory_order_release);
  }
  // The host part of the TCP connection's local address.
  void getLocalAddress(zqtc::string& text) noexcept override;
  void abort() noexcept override;

  void close() noexcept;
  bool isConnected() const noexcept;
  // Pings the receiving thread has sent.
  std::uint32_t pingsSent() const noexcept { return pings_.load(std::memory_order_acquire); }
  // True once the receiving thread has ended.
  bool receivingEnded() const noexcept;

 private:
  friend class WebSocketRecvThread;

  void handshake(const char* url, const char* host, std::uint16_t port, const Deadline& budget);
  // One final frame, masked; waits at most `timeoutMs` in all (-1: none).
  void sendFrame(std::uint8_t opcode, const void* data, std::size_t length, std::int32_t timeoutMs);
  // Waits (mutex_ held) until a frame is queued, the thread ends, the
  // socket is aborted or `deadline` passes (ERR_NETWORK_CONNECT_TIMEOUT
  // naming `timeout`); `left` bytes are still wanted.
  void waitForData(const ORVEX::MethodTraceScope& trace, std::size_t left, std::int32_t timeout,
                   const Stopwatch& watch, const Deadline& deadline);
  // The receiving thread's body: reads frames until the end, then records
  // why it ended.
  void receiveFrames() noexcept;
  void readFrames(const ORVEX::MethodTraceScope& trace);
  // The first two bytes of a frame; false when the connection ended
  // before its first byte.
  bool readFrameStart(std::uint8_t* header, std::int64_t& time);
  void readPayload(std::uint64_t length, const std::uint8_t* maskKey, std::uint8_t* control);

  ORVEX::RuntimeItem item_;
  zqtc::allocated_ptr<SimpleClientSocket> tcp_;
  std::uint64_t frameLimit_;
  std::int32_t pingTimeout_;
  std::atomic<std::int32_t> receiveTimeout_{-1};
  std::atomic<bool> connected_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> closeSent_{false};
  std::atomic<std::uint32_t> pings_{0};

  platform::Mutex sendMutex_;      // one frame at a time on the connection
  mutable platform::Mutex mutex_;  // guards what follows
  platform::ConditionVariable hasData_;
  zqtc::vector<std::uint8_t> queue_;
  std::size_t queueStart_ = 0;  // the first byte of queue_ not yet taken
  bool threadError_ = false;
  bool threadStopped_ = false;
  bool overflowed_ = false;  // the thread ended on a frame the queue could not take
  zqtc::string errorText_;

  zqtc::allocated_ptr<WebSocketRecvThread> thread_;
};

}  // namespace Network
