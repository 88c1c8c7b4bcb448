// Crypto::SSL::Filter: the TLS record layer as a raw stream. It sits between
// the socket channel and the lower stream (a socket, a proxy socket or a
// WebSocket): what is sent through it leaves as TLS records, what is read
// from it has been taken out of them. The filter knows the record header
// and nothing else of TLS: it reads from the lower stream what has arrived
// (up to 64 KB at a time, several records or part of one), cuts it into
// whole records, hands each to its engine (crypto/shared/ssl/engine.h) and
// sends whatever the engine makes.
//
// Rules it keeps:
// * The raw stream rules (transport/raw_stream.h): receive returns at least
//   one byte or raises; the peer's close notification and the end of the
//   lower stream are ERR_NETWORK_SOCKET_SHUTDOWN, never a count of 0; a
//   handshake the lower stream ends is ErrorSSLHandshake "Channel closed
//   during handshake.".
// * A record header whose content type is not 20 to 23, whose version is
//   not 3.x (or 2.0), or whose length is 0 ends the handshake or the read
//   with ErrorSSLCreateEngine "Received invalid SSL Record Header"; nothing
//   more is read.
// * Failures never fall back to plain text: every error of the engine or of
//   the lower stream passes through, and the caller closes the channel.
// * A send has the engine write the records of up to 1 MB of data into
//   one buffer (no copy between them) and writes that buffer at once, not
//   one write per record; a rest of less than one record (16 KB) after a
//   batch goes with it. The buffer is as large as the largest batch sent
//   yet and is kept for the next send. The records are those of one engine write of the
//   whole send: full records of 16 KB and a last one with the rest.
// * Plaintext the caller did not take yet is kept (wiped when released) and
//   served by the next receive without touching the network; plaintext of
//   a record a send had to read is kept too.
// * The lower stream is not owned and must outlive the filter; the filter
//   holds references to its configuration, context and engine. One thread
//   at a time.
// * Trace: the handshake steps of each role on TRACE_CRYPTO and
//   TRACE_CRYPTO_SSL_PACKET (the entry of each step and what it sent and
//   read at debug level, its failures at error level, exceptions of the
//   lower stream it passes on), the entry of each send and receive on
//   TRACE_CRYPTO_SSL_PACKET at debug level, the end of the lower stream on
//   TRACE_CRYPTO at info level. With the topics below those levels nothing
//   is formatted: each entry costs its topic's level test.
//
// The library orvex_tls (interfaces/orvex/impl/tls/) holds the TLS filter (Crypto::SSL::Filter): a
// raw stream that cuts what arrives into whole records for its engine and sends what the engine
// makes, installed as the transport's TLS filter factory in every program that links the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/context_type.h"
#include "crypto/shared/ssl/engine.h"
#include "interfaces/orvex/impl/transport/raw_stream.h"
#include "zqt/base/allocated_ptr.h"

namespace Crypto::SSL {

class Filter : public Communication::Raw::Stream {
 public:
  enum Role : std::int32_t { Initiator = 0, Acceptor = 1 };

  // A filter of `role` on `lower` taking its context of `type` from
  // `configuration`; null for another role. Context creation failures pass
  // through.
  static zqtc::allocated_ptr<Communication::Raw::Stream> create(
      Communication::Raw::Stream& lower, std::int32_t role, ContextType type,
      const Configuration::Handle& configuration, zqtc::allocator& a);

  Filter(Communication::Raw::Stream& lower, Role role, ContextType type,
         const Configuration::Handle& configuration, zqtc::allocator& a);
  // Sends the close notification (failures dropped).
  ~Filter() override;
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  // The client handshake (initiator); nothing on an acceptor.
  void connect() override;
  // The server handshake on what arrives (the `inputLength` bytes already
  // read from the lower stream first); nothing on an initiator.
  void accept(const std::uint8_t* input, std::size_t inputLength);
  std::size_t send(const void* data, std::size_t length, std::int64_t& timeOut) override;
  // The pieces as one send; 0 before the handshake has finished.
  std::size_t sendPieces(const Communication::Protocol::SendPiece* pieces, std::size_t count,
                         std::int64_t& timeOut) override;
  std::size_t receive(void* data, std::size_t length, std::int64_t& timeOut) override;
  // Only plaintext already kept; 0 when there is none.
  std::size_t receiveBuffered(void* data, std::size_t length) noexcept;
  void setTimeout(std::int32_t milliseconds) override { timeout_ = milliseconds; }
  // Sends the close notification once and refuses every later transfer.
  void shutdown();

  Engine::Handle getEngine() const { return engine_; }
  // The server name the client asked for (acceptor only).
  bool getSNIMatch(zqtc::string& name) const;

 private:
  void sendRaw(const std::uint8_t* data, std::size_t length, std::int64_t& timeOut);
  // At least `wanted` unread bytes in inbound_, read from the lower stream
  // as they come (as much as fits, not only what is wanted); the count
  // read. The lower stream's end (and a count it may not give) is
  // ERR_NETWORK_SOCKET_SHUTDOWN.
  std::size_t fillInbound(std::size_t wanted, std::int64_t& timeOut);
  // `inputLength` bytes the caller read, behind the unread ones.
  void takeInput(const std::uint8_t*& input, std::size_t& inputLength);
  // The record of `bodyLength` at the front of the unread bytes becomes
  // record_ (valid until the next read).
  void takeRecord(std::size_t bodyLength) noexcept;
  // The next whole record as record_, after the handshake.
  void receiveRecord(std::int64_t& timeOut);
  // The same within the handshake, with the role's trace entries;
  // `input`/`inputLength` (bytes the caller read) are taken first, and the
  // end of the lower stream is ErrorSSLHandshake.
  void receiveHandshakeRecord(std::int64_t& timeOut, const std::uint8_t*& input,
                              std::size_t& inputLength);
  // Reads the next record and hands it to the engine: OK with its
  // plaintext (possibly none), SHOULD_WRITE once its answer is sent,
  // SHOULD_READ; ERR_NETWORK_SOCKET_SHUTDOWN after the peer's close.
  Engine::HandshakeStatus readRecord(std::int64_t& timeOut, const std::uint8_t*& plain,
                                     std::size_t& plainLength);
  void makeEngine();
  // zqtc::runtime_error `text` once shut down.
  void refuseAfterShutdown(const char* text) const;
  // Keeps `length` bytes of plaintext behind what is kept already.
  void keep(const std::uint8_t* data, std::size_t length);

  Communication::Raw::Stream* lower_;  // not owned
  Configuration::Handle configuration_;
  Context::Handle context_;
  Engine::Handle engine_;
  DynamicBuffer plain_;  // kept plaintext, read from plainStart_
  std::size_t plainStart_ = 0;
  DynamicBuffer inbound_;  // bytes read from the lower stream, unread from inboundStart_
  std::size_t inboundStart_ = 0;
  const std::uint8_t* record_ = nullptr;  // the last record read, in inbound_
  std::size_t recordLength_ = 0;
  DynamicBuffer outgoing_;  // records of a send not written yet
  zqtc::allocator& allocator_;
  Role role_;
  ContextType type_;
  std::int32_t timeout_ = 3000;
  bool shutDown_ = false;
};

// Whether the 5 bytes at `header` are a TLS record header the filter takes;
// `bodyLength` is its length field.
bool isValidRecordHeader(const std::uint8_t* header, std::size_t& bodyLength) noexcept;

}  // namespace Crypto::SSL
