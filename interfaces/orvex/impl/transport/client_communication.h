// ORVEX::CommunicationHandle, the channel of one physical connection as the
// client runtime sees it, and ORVEX::ClientCommunication, its base class
// with the logon user name and the factory ClientCommunication::create,
// which parses a communication URI and makes the socket channel
// (socket_communication.h), the only kind of channel there is.
//
// A channel is shared by counted reference: create hands out one, the
// last release destroys it on the allocator it was made on. One thread at
// a time opens, sends and receives (under the physical connection's
// lock); abort may come from any thread.
//
// The library orvex_transport (interfaces/orvex/impl/transport/) holds how packets reach a server:
// server address text, the communication URI and client communication factory, name resolution, the
// raw stream interface, the client socket, the SOCKS5 and HTTP CONNECT proxies, the WebSocket, the
// socket channel with LZ4 compression and capture and replay, the hook of the TLS filter, the
// idle-ping worker (uses crypto_provider for the TLS configuration, crypto_primitive for Base64 and
// SHA-1, Debian's liblz4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/transport/communication_runtime.h"
#include "interfaces/orvex/impl/transport/connection_uri.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"

namespace ORVEX {

class CommunicationHandle : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<CommunicationHandle>;

  // The numeric text of the socket's local address (not the TLS filter's);
  // empty when there is no socket.
  virtual void getLocalAddress(zqtc::string& text) = 0;
  virtual std::uint64_t getPacketSize() const noexcept = 0;
  virtual std::uint64_t getPacketSizeLimit() const noexcept = 0;
  // The four values of the server's initialization reply.
  virtual void getInitializationReply(std::uint32_t values[4]) const noexcept = 0;
  // Connects within `timeoutMs` (-1: no limit, 0: an error) and runs the
  // initialization exchange.
  virtual void open(std::int32_t timeoutMs) = 0;
  // Sends one request packet within `timeoutMs` (-1 or 0: no limit),
  // compressed when `compress` is set and it pays; `timeMicros` receives
  // the stream's time.
  virtual void send(const void* data, std::size_t length, std::int32_t timeoutMs,
                    std::int64_t& timeMicros, bool compress) = 0;
  // send of the first `length` bytes of a request buffer with holes for
  // `borrowed` bytes (protocol/borrowed_bytes.h); the same bytes leave as
  // if they were in place. This one fills the holes and sends the buffer.
  // Holes not filled stay borrowed: the caller drops them once the request
  // is sent, or fills them to keep the request whole.
  virtual void sendBorrowing(const std::uint8_t* data, std::size_t length,
                             Communication::Protocol::BorrowedBytes& borrowed,
                             std::int32_t timeoutMs, std::int64_t& timeMicros, bool compress) {
    borrowed.fill();
    send(data, length, timeoutMs, timeMicros, compress);
  }
  // Receives one reply packet into `buffer` (of `capacity` bytes), or into
  // a new buffer from `allocator` that then replaces `buffer` and belongs
  // to the caller; `length` receives the packet length.
  virtual void receive(std::uint8_t*& buffer, std::size_t capacity, std::size_t& length,
                       std::int32_t timeoutMs, std::int64_t& timeMicros,
                       zqtc::allocator& allocator) = 0;
  virtual const ConnectionURI& getConnectionURI() const noexcept = 0;
  // Makes a waiting receive give up (within about a second).
  virtual void abort() noexcept = 0;
  // Bytes on the wire of the last compressed packet; 0 otherwise.
  virtual std::uint64_t getLastWireLength() const noexcept = 0;
  // Whether the channel knows who the server is: it runs over TLS whose
  // handshake verified the server's certificate chain and host name
  // (crypto/shared/ssl/server_identity.h). False for every other channel.
  virtual bool isServerAuthenticated() const noexcept { return false; }

 protected:
  explicit CommunicationHandle(zqtc::allocator& allocator) noexcept
      : zqtc::allocated_refcounted(allocator) {}
};

class ClientCommunication : public CommunicationHandle {
 public:
  static constexpr std::uint64_t DEFAULT_PACKET_SIZE = 1048576;
  static constexpr std::uint64_t DEFAULT_PACKET_SIZE_LIMIT = 2147483647;

  // Parses `uri`; its scheme must be exactly "vexa" and its subscheme
  // exactly "remote" (else ERR_ORVEX_INVALID_COMMUNICATIONURI), and makes
  // a socket channel on `allocator` that reads its settings from the URI's
  // options now. Errors of the construction pass through.
  static Handle create(const char* uri, CommunicationRuntime& runtime, zqtc::allocator& allocator);

  std::uint64_t getPacketSize() const noexcept override { return DEFAULT_PACKET_SIZE; }
  std::uint64_t getPacketSizeLimit() const noexcept override { return DEFAULT_PACKET_SIZE_LIMIT; }

  // Replaces the logon user name.
  void setUserName(const void* text, std::int64_t byteLength, EncodedString::Encoding encoding);
  const EncodedString& getUserName() const noexcept { return userName_; }

 protected:
  ClientCommunication(CommunicationRuntime& runtime, zqtc::allocator& allocator) noexcept
      : CommunicationHandle(allocator), item_{&runtime, &allocator}, userName_(allocator) {}

  const RuntimeItem& item() const noexcept { return item_; }

 private:
  RuntimeItem item_;
  EncodedString userName_;
};

}  // namespace ORVEX
