// ORVEX::SocketCommunication, the one channel implementation: a raw stream
// (plain socket, SOCKS5 or HTTP CONNECT proxy socket, or WebSocket;
// optionally under the TLS filter) carrying the initialization exchange and
// then request and reply packets, with LZ4 compression and capture and
// replay. docs/wire-protocol.md ("Transport") has the bytes.
//
// Settings, read from the URI's options when the channel is made, each by
// the reader of its kind with the default of its row
// (connect_property_table.h):
//   PACKETSIZE (1048576; below it or above 2147483647: 1048576),
//   PACKETSIZELIMIT (2147483647; below the packet size: the packet size),
//   proxyHttp, PROXY_HOST, PROXY_PORT (1080; outside 1-65535 an error),
//   PROXY_USERID, PROXY_PASSWORD, PROXY_NIMBO_ACCOUNT, WEBSOCKETURL,
//   WEBSOCKETPINGTIMEOUT (30000), resolveHostName, BINDADDRESS,
//   TCPKEEPALIVECOUNT/IDLE/INTERVAL (5, 200, 4), ENCRYPT and the ssl...
//   properties, CAPTUREREPLAYSTATE and CAPTUREREPLAYTESTNAME.
//
// Rules:
// * Every wait keeps to the operation's time budget (open: the connect
//   time-out, which also covers the proxy exchange and the WebSocket
//   handshake; send and receive: their time-out); a deadline that has
//   passed fails the next stream call at once.
// * A reply is checked before anything is allocated for it: a varpart
//   length below 24 (also the one announced inside a compressed reply) is
//   ERR_ORVEX_PROTOCOL_ERROR; a packet above PACKETSIZELIMIT, or a varpart
//   length of 2147483616 or more, is ERR_ORVEX_REPLY_TOO_LARGE. A
//   compressed body of 0 bytes, of no fewer bytes than it decompresses to,
//   above the limit, or announcing more than its block can decompress to
//   (255 bytes for each of its bytes, packet_compression.h) is
//   ERR_ORVEX_REPLY_TOO_LARGE before it is read; the buffer of the
//   decompressed packet is taken only once the block is in, so a reply of
//   a few bytes never costs the packet size it announces.
// * Trace: the method trace of open, connectSocket, send, receive,
//   compressRequest and receiveAndDecompressBody, with the debug lines of
//   a refused reply's sizes; the outcome of each compression in the packet
//   trace (the REQUEST COMPRESSED PACKET lines, or the warning for data
//   that does not compress).
// * On the plain socket (direct or through a proxy, no TLS, no capture) a
//   reply is read into the caller's buffer as the socket hands it over, in
//   one read when it is all there; one that is not a plain answer fitting
//   that buffer, and any bytes past the reply, are moved aside (and wiped
//   where they were) for the general path and the next receive, so that
//   no byte the server sent lies in two places; close wipes them.
// * The first reply must carry session id 0 and packet count 0
//   (ERR_ORVEX_CONNECT_NOT_CALDER_SERVER otherwise).
// * A reply packet of function code 17 is skipped, its body read and
//   dropped, and the next packet is read, all within the receive's one
//   time-out (ERR_NETWORK_CONNECT_TIMEOUT once it has passed, also while
//   skipped packets keep coming).
// * Any error of open, send or receive closes the channel (socket, TLS
//   filter, capture files); later sends and receives fail with
//   ERR_ORVEX_SESSION_NOT_CONNECTED, and open may be called again. A connect
//   time-out during open is reported as ERR_ORVEX_CONNECT_TIMEOUT.
// * With TLS asked for (ENCRYPT, sslDatabaseReplication) open builds the
//   crypto configuration and asks the TLS filter factory (tls_filter.h) for
//   the filter, whose handshake runs within the connect time-out; a program
//   without the TLS layer (orvex_tls) gets the factory that refuses, so
//   nothing ever goes out in the clear. The server counts as authenticated
//   once a handshake that verified its chain and a host name other than
//   "*" has finished (sslValidateCertificate on, sslHostNameInCertificate
//   not "*"), until the channel closes.
// * Threads: abort may come from another thread at any moment, also while
//   the channel's own thread closes or opens it. The socket is set and
//   dropped, and reached by abort, under socketMutex_; a socket being
//   closed is taken out under it and destroyed after, so an abort never
//   waits for a close. Send and receive take no lock: only the channel's
//   own thread sets the socket, so it reads its own pointers.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/annotated_mutex.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transport/address.h"
#include "interfaces/orvex/impl/transport/capture_replay.h"
#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/impl/transport/deadline.h"
#include "interfaces/orvex/impl/transport/proxy_settings.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"
#include "platform/thread_safety.h"
#include "zqt/base/allocated_ptr.h"
#include "zqt/base/vector.h"

namespace Network {
class SimpleClientSocket;
}

namespace ORVEX {

class SocketCommunication final : public ClientCommunication {
 public:
  // The 14 bytes of the initialization request.
  static const std::uint8_t INITIALIZATION_REQUEST[14];
  static constexpr std::size_t INITIALIZATION_REPLY_SIZE = 8;
  // Packet header and first segment header, read first.
  static constexpr std::size_t REPLY_HEADER_SIZE = 56;
  // The function code of a reply packet that is skipped.
  static constexpr std::int16_t SKIPPED_FUNCTION_CODE = 17;

  // Reads the settings of `uri` (see the top) and opens the capture files.
  SocketCommunication(const ConnectionURI& uri, CommunicationRuntime& runtime,
                      zqtc::allocator& allocator);
  ~SocketCommunication() override;

  void getLocalAddress(zqtc::string& text) override;
  std::uint64_t getPacketSize() const noexcept override { return packetSize_; }
  std::uint64_t getPacketSizeLimit() const noexcept override { return packetSizeLimit_; }
  void getInitializationReply(std::uint32_t values[4]) const noexcept override;
  void open(std::int32_t timeoutMs) override;
  void send(const void* data, std::size_t length, std::int32_t timeoutMs, std::int64_t& timeMicros,
            bool compress) override;
  // The buffer around the holes and the borrowed bytes in them go to a
  // stream that sends pieces whole (the plain socket) in one gathered
  // send; compression, capture, replay and any other stream take the
  // filled buffer.
  void sendBorrowing(const std::uint8_t* data, std::size_t length,
                     Communication::Protocol::BorrowedBytes& borrowed, std::int32_t timeoutMs,
                     std::int64_t& timeMicros, bool compress) override;
  void receive(std::uint8_t*& buffer, std::size_t capacity, std::size_t& length,
               std::int32_t timeoutMs, std::int64_t& timeMicros,
               zqtc::allocator& allocator) override;
  const ConnectionURI& getConnectionURI() const noexcept override { return uri_; }
  void abort() noexcept override;
  std::uint64_t getLastWireLength() const noexcept override { return lastWireLength_; }
  bool isServerAuthenticated() const noexcept override { return serverAuthenticated_; }

  // True while a stream is there (after a successful open, until close).
  bool isConnected() const noexcept { return current_ != nullptr; }
  // Deletes the TLS filter and the socket and closes the capture files.
  void close() noexcept;

  // The settings read from the URI.
  const zqtc::string& host() const noexcept { return host_; }
  std::uint16_t port() const noexcept { return port_; }
  const Network::ProxySettings& proxySettings() const noexcept { return proxy_; }
  CaptureReplay::Mode captureMode() const noexcept { return capture_.mode(); }

 private:
  // Makes the socket and keeps it (keepSocket); the socket.
  Communication::Raw::ClientSocket* connectSocket(std::int32_t timeoutMs);
  // `socket` becomes the channel's, under socketMutex_; the socket.
  Communication::Raw::ClientSocket* keepSocket(
      zqtc::allocated_ptr<Communication::Raw::ClientSocket> socket) noexcept;
  void setUpTls(const Network::Deadline& deadline);
  void sendInitializationRequest(const Network::Deadline& deadline);
  // The `count` pieces to the stream within `timeoutMs` (-1 or 0: none);
  // the stream's time into `timeMicros`.
  void sendToStream(const Communication::Protocol::SendPiece* pieces, std::size_t count,
                    std::int32_t timeoutMs, std::int64_t& timeMicros);
  // Reads exactly `n` bytes (replay: from the receive file; capture: then
  // recorded as one record); returns the stream's time.
  std::int64_t readFully(void* buffer, std::size_t n, const Network::Deadline& deadline);
  // Reads and drops `n` bytes (one read).
  std::int64_t drain(std::size_t n, const Network::Deadline& deadline);
  // Compresses a request into the compression buffer (packet_compression.h)
  // and writes the outcome into the packet trace; returns the length of the
  // compressed packet, or 0 when the request goes out as it is.
  std::size_t compressRequest(const std::uint8_t* packet, std::size_t length);
  class ReplyBuffer;
  // Refuses a compressed body of `compressedSize` bytes that is empty, not
  // smaller than `bodySize`, above the limit or announcing more than it can
  // decompress to (ERR_ORVEX_REPLY_TOO_LARGE), else reads it, and only then
  // takes `reply`'s buffer and decompresses it behind the header there.
  std::int64_t receiveAndDecompressBody(ReplyBuffer& reply, std::size_t compressedSize,
                                        std::size_t bodySize, const Network::Deadline& deadline);
  // Reads what the socket has of the reply, up to `capacity` bytes, into
  // the caller's `buffer` itself: true with the whole reply there (bytes
  // past it moved aside); false for any reply that is not a plain answer
  // that fits (a skipped, compressed, error, refused or larger one), its
  // bytes then moved aside for the general path.
  bool receiveInPlace(std::uint8_t* buffer, std::size_t capacity, std::size_t& length,
                      const Network::Deadline& deadline, std::int64_t& time);
  // One read of at least one byte from the plain socket within the
  // deadline.
  std::size_t receiveSome(std::uint8_t* data, std::size_t n, const Network::Deadline& deadline,
                          std::int64_t& time);
  // Bytes read past a reply: moved into `ahead_` (the source wiped), and
  // handed out first by the next reads (each handed-out byte wiped there).
  void putAhead(std::uint8_t* bytes, std::size_t n);
  std::size_t takeAhead(std::uint8_t* into, std::size_t n) noexcept;
  void dropAhead() noexcept;
  bool hasAhead() const noexcept { return aheadAt_ < ahead_.size(); }
  void receivePacket(MethodTraceScope& trace, std::uint8_t*& buffer, std::size_t capacity,
                     std::size_t& length, std::int32_t timeoutMs, std::int64_t& timeMicros,
                     zqtc::allocator& allocator);
  // ERR_ORVEX_REPLY_TOO_LARGE, after the debug lines of the sizes.
  [[noreturn]] void refuseReply(MethodTraceScope& trace, std::uint64_t varpart) const;
  bool replaying() const noexcept { return capture_.mode() == CaptureReplay::Mode::replay; }
  bool capturing() const noexcept { return capture_.mode() == CaptureReplay::Mode::capture; }

  Communication::Raw::Stream* current_ = nullptr;  // not owned: the socket or the TLS filter
  // The plain TCP socket (direct or through a proxy) while nothing is
  // layered on it: sends and receives go to it directly, without the
  // stream interface's per-call time-out settings. Null under TLS, for the
  // WebSocket and while closed.
  Network::SimpleClientSocket* plain_ = nullptr;
  // Guards the socket's lifetime against abort on another thread.
  mutable Synchronization::AnnotatedMutex socketMutex_;
  zqtc::allocated_ptr<Communication::Raw::ClientSocket> socket_ CALDER_GUARDED_BY(socketMutex_);
  zqtc::allocated_ptr<Communication::Raw::Stream> tls_;
  std::uint64_t packetSize_ = DEFAULT_PACKET_SIZE;
  std::uint64_t packetSizeLimit_ = DEFAULT_PACKET_SIZE_LIMIT;
  ConnectionURI uri_;
  zqtc::string host_;
  std::uint16_t port_ = 0;
  Network::ProxySettings proxy_;
  zqtc::string webSocketUrl_;
  std::uint32_t webSocketPingTimeout_ = 30000;
  Network::ResolvePolicy policy_ = Network::ResolvePolicy::IPv4First;
  std::uint8_t reply0_ = 0;
  std::uint16_t reply1_ = 0;
  std::uint8_t reply2_ = 0;
  std::uint16_t reply3_ = 0;
  bool firstReplyChecked_ = false;
  bool serverAuthenticated_ = false;  // see the top
  zqtc::vector<std::uint8_t> compression_;
  // Bytes the socket gave past the end of a reply, from aheadAt_ on; never
  // more than one copy of a byte: what is moved in is wiped where it was,
  // what is handed out is wiped here, and close wipes the rest.
  zqtc::vector<std::uint8_t> ahead_;
  std::size_t aheadAt_ = 0;
  std::uint64_t lastWireLength_ = 0;
  CaptureReplay capture_;
};

}  // namespace ORVEX
