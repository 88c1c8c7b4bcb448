#include "crypto/shared/ssl/engine.h"

#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/host_name_check.h"
#include "crypto/shared/ssl/server_identity.h"
#include "crypto/shared/ssl/tls_errors.h"

namespace Crypto::SSL {

Configuration& Engine::getConfiguration() const { return *getContext()->getConfiguration(); }

Engine::HandshakeStatus Engine::wrap(const std::uint8_t* input, std::size_t inputLength,
                                     const std::uint8_t*& output, std::size_t& outputLength) {
  const HandshakeStatus status = getHandshakeStatus();
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Engine::wrap: handshake status=" << static_cast<std::int32_t>(status);
  if (isEstablished(status)) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "ENTER Engine::wrap: calling encrypt";
    return encrypt(input, inputLength, output, outputLength);
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Engine::wrap: calling evaluate";
  return evaluate(input, inputLength, output, outputLength);
}

namespace {

// Makes room for `more` bytes behind the content of `sink`, at least
// doubling its capacity when it grows.
std::uint8_t* roomFor(Buffer& sink, std::size_t more) {
  const std::size_t used = sink.size();
  if (sink.capacity() - used < more) {
    const std::size_t twice = 2 * sink.capacity();
    sink.resize(used + more > twice ? used + more : twice, true, false);
  }
  return sink.data() + used;
}

}  // namespace

Engine::HandshakeStatus Engine::encryptInto(const std::uint8_t* input, std::size_t inputLength,
                                            Buffer& sink, std::size_t& consumed) {
  consumed = 0;
  const std::size_t piece = getMaxRecordSize();
  while (consumed < inputLength) {
    const std::size_t n = inputLength - consumed < piece ? inputLength - consumed : piece;
    const std::uint8_t* output = nullptr;
    std::size_t outputLength = 0;
    const HandshakeStatus status = encrypt(input + consumed, n, output, outputLength);
    if (outputLength > 0) {
      std::memcpy(roomFor(sink, outputLength), output, outputLength);
      sink.setSizeUsed(sink.size() + outputLength);
    }
    if (status != OK) return status;  // the piece goes again
    consumed += n;
  }
  return OK;
}

Engine::HandshakeStatus Engine::unwrap(const std::uint8_t* input, std::size_t inputLength,
                                       const std::uint8_t*& output, std::size_t& outputLength) {
  const HandshakeStatus status = getHandshakeStatus();
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Engine::unwrap: handshake status=" << static_cast<std::int32_t>(status);
  if (isEstablished(status)) {
    return decrypt(input, inputLength, output, outputLength);
  }
  return evaluate(input, inputLength, output, outputLength);
}

void Engine::validateHostName() const {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "ENTER Engine::validateHostName";
  const zqtc::string& name = hostNameToCheck(getConfiguration());
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "validateHostName: target principal name=" << name.c_str();
  if (name.empty()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "Engine::validateHostName: no host name provided!";
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCertificateValidation(), "no host name provided");
  }
  if (name == "*") return;
  const X509::Certificate::Handle peer = getPeerCertificate();
  if (!peer) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCertificateValidation(),
                  "could not access peer certificate");
  }
  zqtc::vector<zqtc::string> dnsNames(get_allocator());
  peer->getDNSNames(dnsNames);
  const X509::Principal::Handle subject = peer->getSubject();
  const zqtc::string* commonName = subject ? subject->getCommonName() : nullptr;
  for (const zqtc::string& dnsName : dnsNames) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "validateHostName: DNS name in cert=" << dnsName.c_str();
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "validateHostName: common name in cert="
      << (commonName != nullptr ? commonName->c_str() : "");
  zqtc::string message(get_allocator());
  if (checkHostName(std::string_view(name.data(), name.size()), dnsNames.data(), dnsNames.size(),
                    commonName, message)) {
    return;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << message.c_str();
  raiseTlsError(__FILE__, __LINE__, ErrorSSLCertificateValidation(), message.c_str());
}

zqtc::string Engine::serverNameToSend(const Configuration& configuration) {
  const zqtc::string& sni = configuration.getSNIName();
  const zqtc::string& target = configuration.getTargetPrincipalName();
  const zqtc::string& chosen = !sni.empty()                        ? sni
                               : !target.empty() && target != "*" ? target
                                                                  : configuration.getHostname();
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "SSL SNI - hostname: " << configuration.getHostname().c_str()
      << " targethost: " << target.c_str() << " - sniname: " << sni.c_str()
      << "  choosen: " << chosen.c_str();
  if (chosen.empty() || chosen == "*") {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "SSL no hostname given - disable SNI support";
    return zqtc::string(chosen.get_allocator());
  }
  return chosen;
}

void Engine::updateConnectionInfo() {
  info_.peerCertificatePresent = static_cast<bool>(getPeerCertificate());
  info_.cipherSuite.clear();
  getCipherSuite(info_.cipherSuite);
  std::int32_t version = -1;
  const char* name = "unknown";
  if (getProtocolVersion(version)) {
    static const char* const names[] = {"SSL 3.0", "TLS 1.0", "TLS 1.1", "TLS 1.2", "TLS 1.3"};
    if (version >= 0 && version <= 4) name = names[version];
  }
  info_.protocolVersion.assign(name);
}

}  // namespace Crypto::SSL
