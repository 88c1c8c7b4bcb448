// Crypto::SSL::Engine: the TLS state of one connection, whatever provider
// runs it. It takes the bytes of whole records that arrived and hands out
// the bytes of records to send; its handshake status tells the TLS filter
// what to do next. It never touches the network.
//
// Rules every engine keeps:
// * An output (evaluate, encrypt, decrypt, shutdown) points into a buffer
//   of the engine; it stays valid until the next call on the same engine.
// * Only in the established statuses (NOT_HANDSHAKING, FINISHED) does wrap
//   encrypt and unwrap decrypt; otherwise both run a handshake step.
// * An engine belongs to one connection and one thread at a time; it holds
//   a reference to its context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/ssl/context.h"
#include "crypto/shared/x509/certificate.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace Crypto {
class Buffer;
class Configuration;
}

namespace Crypto::SSL {

class Engine : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<Engine>;

  enum HandshakeStatus : std::int32_t {
    OK = 0,
    INITIAL = 1,
    CLOSED = 2,
    NOT_HANDSHAKING = 5,
    FINISHED = 6,
    SHOULD_READ = 7,
    SHOULD_WRITE = 8,
  };

  // What is known of the connection once the handshake has finished.
  struct ConnectionInfo {
    explicit ConnectionInfo(zqtc::allocator& a) : protocolVersion(a), cipherSuite(a) {}
    zqtc::string protocolVersion;  // "TLS 1.2", "TLS 1.3", ...; empty before
    zqtc::string cipherSuite;
    bool peerCertificatePresent = false;
  };

  explicit Engine(zqtc::allocator& a) : allocated_refcounted(a), info_(a) {}

  virtual HandshakeStatus getHandshakeStatus() const noexcept = 0;
  // The most plaintext bytes one encrypt takes.
  virtual std::size_t getMaxRecordSize() const noexcept = 0;
  virtual Context::Handle getContext() const = 0;
  Configuration& getConfiguration() const;
  // The peer's certificate, or an empty handle.
  virtual X509::Certificate::Handle getPeerCertificate() const = 0;
  // Appends the negotiated suite's name; false when there is none.
  virtual bool getCipherSuite(zqtc::string& name) const = 0;
  // 0 initiator (client), 1 acceptor (server).
  virtual std::int32_t getRole() const noexcept = 0;
  // Appends the text of the last failure.
  virtual void getLastErrorText(zqtc::string& text) const = 0;
  virtual void clearLastError() noexcept {}
  // The close notification to send (empty output when none).
  virtual void shutdown(const std::uint8_t*& output, std::size_t& outputLength) = 0;
  // Server side: the server name the client asked for.
  virtual bool getSNIMatch(zqtc::string& name) const { (void)name; return false; }
  // 0 SSL 3.0, 1 TLS 1.0, 2 TLS 1.1, 3 TLS 1.2, 4 TLS 1.3; false when unknown.
  virtual bool getProtocolVersion(std::int32_t& version) const { (void)version; return false; }
  const ConnectionInfo& getConnectionInfo() const noexcept { return info_; }

  // One handshake step on one whole record (or nothing); the new status.
  virtual HandshakeStatus evaluate(const std::uint8_t* input, std::size_t inputLength,
                                   const std::uint8_t*& output, std::size_t& outputLength) = 0;
  // At most getMaxRecordSize bytes of application data into records.
  virtual HandshakeStatus encrypt(const std::uint8_t* input, std::size_t inputLength,
                                  const std::uint8_t*& output, std::size_t& outputLength) = 0;
  // One whole record into plaintext (possibly empty); CLOSED after the
  // peer's close notification.
  virtual HandshakeStatus decrypt(const std::uint8_t* input, std::size_t inputLength,
                                  const std::uint8_t*& output, std::size_t& outputLength) = 0;

  // Encrypts up to `inputLength` bytes of application data into records of
  // at most getMaxRecordSize bytes of data each, appended to `sink` (which
  // grows as needed); `consumed` tells how much of the input went in. OK
  // when all of it did; SHOULD_READ when the engine needs a record from the
  // peer before it takes the rest. Only in the established statuses. The
  // base runs encrypt for each piece and copies its output; an engine
  // that can write its records into the sink directly does so.
  virtual HandshakeStatus encryptInto(const std::uint8_t* input, std::size_t inputLength,
                                      Buffer& sink, std::size_t& consumed);

  HandshakeStatus wrap(const std::uint8_t* input, std::size_t inputLength,
                       const std::uint8_t*& output, std::size_t& outputLength);
  HandshakeStatus unwrap(const std::uint8_t* input, std::size_t inputLength,
                         const std::uint8_t*& output, std::size_t& outputLength);

  // Checks the peer certificate against the configuration's target
  // principal name (else its host name) by host_name_check.h; raises
  // ErrorSSLCertificateValidation when it does not match, when no name is
  // configured or when there is no peer certificate.
  void validateHostName() const;

  static bool isEstablished(HandshakeStatus status) noexcept {
    return status == NOT_HANDSHAKING || status == FINISHED;
  }

 protected:
  // Fills the connection information after a finished handshake.
  void updateConnectionInfo();
  // The server name a client sends: the configuration's SNI name, else its
  // target principal name unless that is empty or "*", else its host name;
  // empty (no server name sent) when that is empty or "*".
  static zqtc::string serverNameToSend(const Configuration& configuration);

 private:
  ConnectionInfo info_;
};

}  // namespace Crypto::SSL
