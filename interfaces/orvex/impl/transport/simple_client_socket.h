// Network::SimpleClientSocket, the plain TCP client socket: connected when
// it is constructed, walking the addresses of its Address within one time
// budget, then a raw client socket (raw_stream.h).
//
// Connecting: each address gets a socket (bound to the bind address when
// one is given), SO_KEEPALIVE and the keep-alive idle time, a non-blocking
// connect, a wait for writability with the time still left, and SO_ERROR;
// the first success is kept. A failed attempt tries the next address with
// the same budget; a budget used up before an attempt fails with
// ERR_NETWORK_CONNECT_TIMEOUT naming the whole budget. A failed system call
// names the address tried (" {address:port}") at the end of its message.
//
// Sending never raises SIGPIPE; receiving waits in slices of at most one
// second (a blocking receive with SO_RCVTIMEO, so that data that comes is
// taken with one system call), so that abort (from any thread) ends it
// within about a second.
// A time-out of -1 is none; 0 means the caller's deadline has passed, and
// the next call fails at once with ERR_NETWORK_CONNECT_TIMEOUT (a receive
// still takes bytes that are already there).
//
// Trace: the constructor's method trace ("connectTimeout", "Trying to
// connect to " host:port before each attempt); while the DISTRIBUTION
// category is on, the message of each failed attempt and, on success,
// "System call 'connect' succeeded " host:port and "ADDRESS RESOLVED TO: "
// with the address connected.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/transport/address.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"
#include "platform/file.h"
#include "zqt/base/allocated_ptr.h"

namespace Network {

// The TCP keep-alive settings; only the idle time (seconds) is applied.
struct KeepAliveSettings {
  std::int32_t count = 5;
  std::int32_t idleSeconds = 200;
  std::int32_t interval = 4;
};

class SimpleClientSocket : public Communication::Raw::ClientSocket {
 public:
  // Connects to `address` (owned from now on, also when this fails) within
  // `connectTimeoutMs` (-1: no budget), bound to `bindAddress` (owned, may
  // be empty). Raises the errors above.
  SimpleClientSocket(const ORVEX::RuntimeItem& item, zqtc::allocated_ptr<Address> address,
                     zqtc::allocated_ptr<Address> bindAddress, std::int32_t connectTimeoutMs,
                     const KeepAliveSettings& keepAlive);
  ~SimpleClientSocket() override;
  SimpleClientSocket(const SimpleClientSocket&) = delete;
  SimpleClientSocket& operator=(const SimpleClientSocket&) = delete;

  std::size_t send(const void* data, std::size_t length, std::int64_t& timeOut) override;
  // The pieces leave in one system call as far as the socket takes them
  // (a gathered send), none copied.
  bool sendsPiecesWhole() const noexcept override { return true; }
  std::size_t sendPieces(const Communication::Protocol::SendPiece* pieces, std::size_t count,
                         std::int64_t& timeOut) override;
  std::size_t recv(void* data, std::size_t length, bool partial, std::int64_t& timeOut) override;
  void setTimeout(std::int32_t milliseconds) override { timeout_ = milliseconds; }
  void getLocalAddress(zqtc::string& text) noexcept override;
  void abort() noexcept override { abort_.store(true, std::memory_order_release); }

  // send and recv with the time-out `timeoutMs` instead of the socket's
  // own, so that two threads (the WebSocket's caller and its receiving
  // thread) can send and receive on one socket; recvWithin leaves the abort
  // flag as it is.
  std::size_t sendWithin(const void* data, std::size_t length, std::int32_t timeoutMs,
                         std::int64_t& timeOut);
  // sendPieces with the time-out `timeoutMs`; at most
  // BorrowedBytes::MAX_SEND_PIECES pieces go into one system call.
  std::size_t sendPiecesWithin(const Communication::Protocol::SendPiece* pieces, std::size_t count,
                               std::int32_t timeoutMs, std::int64_t& timeOut);
  std::size_t recvWithin(void* data, std::size_t length, bool partial, std::int32_t timeoutMs,
                         std::int64_t& timeOut);
  // recv with the time-out `timeoutMs` (-1: none) instead of the socket's
  // own; clears the abort flag as recv does.
  std::size_t recvFor(void* data, std::size_t length, bool partial, std::int32_t timeoutMs,
                      std::int64_t& timeOut) {
    abort_.store(false, std::memory_order_release);
    return recvWithin(data, length, partial, timeoutMs, timeOut);
  }
  // Waits at most `timeoutMs` (-1: no limit) until bytes (or the end of the
  // stream) can be received; false on time-out.
  bool waitReadable(std::int32_t timeoutMs);

  // The address connected to.
  const Address& address() const noexcept { return *address_; }
  // " {numeric address:port}" of the current address.
  zqtc::string hostSuffix() const;

 protected:
  const ORVEX::RuntimeItem& item() const noexcept { return item_; }
  std::int32_t timeout() const noexcept { return timeout_; }

 private:
  // sendPiecesWithin of one buffer without a time-out: the blocking send
  // until every byte is out.
  std::size_t sendWhole(const Communication::Protocol::SendPiece& piece, std::int64_t& timeOut);
  // One attempt on the current address within `remainingMs` (-1: none).
  void connectOne(std::int64_t remainingMs, const KeepAliveSettings& keepAlive,
                  const Address* bindAddress);
  // Adds the address suffix to a failed system call that names no host.
  void addHostToError(const zqtc::exception& e) const;
  // Writes the message of a failed attempt into the distribution trace.
  void traceFailedAttempt(const ORVEX::ConnectionTrace& distribution,
                          const zqtc::exception& e) const noexcept;

  ORVEX::RuntimeItem item_;
  zqtc::allocated_ptr<Address> address_;
  platform::file_descriptor socket_;
  std::int32_t timeout_ = -1;
  std::int64_t receiveSlice_ = 0;  // the SO_RCVTIMEO in force; 0: none set
  std::atomic<bool> abort_{false};
};

}  // namespace Network
