// The raw stream interface of every transport: the plain socket, the proxy
// socket, the WebSocket and the TLS filter (which wraps another raw stream)
// all carry the bytes of the wire protocol through these operations, and the
// socket communication above sees nothing else.
//
// Rules every raw stream keeps:
// * send sends every byte or raises; receive returns at least one byte and
//   at most the length asked for, or raises (a closed peer is
//   ERR_NETWORK_SOCKET_SHUTDOWN, never a count of 0).
// * Times reported through `timeOut` are microseconds spent in the call,
//   added to what the caller passes in.
// * setTimeout(ms) sets the time-out of the following calls; -1 is none. A
//   time-out of 0 means the caller's deadline has passed: the next call
//   fails at once with ERR_NETWORK_CONNECT_TIMEOUT instead of waiting.
// * A stream belongs to one thread at a time, except abort, which any
//   thread may call while a receive waits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"
#include "zqt/base/string.h"

namespace Communication::Raw {

class Stream {
 public:
  virtual ~Stream() = default;

  // Runs the connection handshake (the TLS filter's client handshake); a
  // socket is connected when it is created and does nothing here.
  virtual void connect() {}
  // Sends all `length` bytes; returns `length`.
  virtual std::size_t send(const void* data, std::size_t length, std::int64_t& timeOut) = 0;
  // Sends the `count` pieces one after the other as one stream of bytes;
  // returns their total. This one sends them one at a time.
  virtual std::size_t sendPieces(const Communication::Protocol::SendPiece* pieces,
                                 std::size_t count, std::int64_t& timeOut) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::int64_t time = 0;
      total += send(pieces[i].data, pieces[i].length, time);
      timeOut += time;
    }
    return total;
  }
  // Whether sendPieces sends them as they are, with no copy and in as few
  // writes as one buffer takes; a stream that copies or frames its bytes
  // (TLS, the WebSocket) wants one buffer instead.
  virtual bool sendsPiecesWhole() const noexcept { return false; }
  // Receives at least one and at most `length` bytes; returns the count.
  virtual std::size_t receive(void* data, std::size_t length, std::int64_t& timeOut) = 0;
  // The time-out of the following calls in milliseconds; -1: none.
  virtual void setTimeout(std::int32_t milliseconds) { (void)milliseconds; }

 protected:
  Stream() = default;
  Stream(const Stream&) = default;
  Stream& operator=(const Stream&) = default;
};

class ClientSocket : public Stream {
 public:
  // receive with partial set.
  std::size_t receive(void* data, std::size_t length, std::int64_t& timeOut) override {
    return recv(data, length, true, timeOut);
  }
  // Receives exactly `length` bytes, or with `partial` at least one.
  virtual std::size_t recv(void* data, std::size_t length, bool partial, std::int64_t& timeOut) = 0;
  // The numeric text of the local address into `text` (emptied first);
  // left empty when it cannot be had.
  virtual void getLocalAddress(zqtc::string& text) noexcept = 0;
  // Makes a waiting receive give up with ERR_NETWORK_SOCKET_ABORTED within
  // about one second; any thread may call it. A flag set while no receive
  // waits is cleared by the next receive.
  virtual void abort() noexcept = 0;
};

}  // namespace Communication::Raw
