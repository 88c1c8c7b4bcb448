#include <climits>
#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/ssl/tls_errors.h"
#include "crypto/shared/tls/impl/vaultcore_library_entry.h"
#include "crypto/shared/tls/vaultcore_tls.h"
#include "crypto/shared/x509/vaultcore_certificate.h"

namespace Crypto::SSL::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;
using impl::entryOf;

constexpr std::int32_t kWriteFailed = 301141;
constexpr std::int32_t kReadFailed = 301142;

// Frees what an engine holds of the library.
void releaseAll(const Provider::VaultcoreLib& library, vaultcore::VcTlsConnection*& connection,
                vaultcore::VcMemPipe*& input, vaultcore::VcMemPipe*& output) noexcept {
  if (auto free = library.function<vaultcore::tessanssl_conn_free_fn>(Entry::tessanssl_conn_free)) {
    free(connection);
  }
  if (auto free = library.function<vaultcore::tessanssl_mem_free_fn>(Entry::tessanssl_mem_free)) {
    free(input);
    free(output);
  }
  connection = nullptr;
  input = nullptr;
  output = nullptr;
}

}  // namespace

Engine::Engine(Context& context, std::int32_t role, zqtc::allocator& a)
    : SSL::Engine(a),
      context_(&context),
      library_(context.getLibrary()),
      role_(role),
      out_(a),
      plain_(a) {
  bool ready =
      entryOf<vaultcore::tessanssl_conn_new_fn>(library_, Entry::tessanssl_conn_new)(
          context.native(), &connection_) == vaultcore::VC_OK &&
      entryOf<vaultcore::tessanssl_mem_new_fn>(library_, Entry::tessanssl_mem_new)(&input_) ==
          vaultcore::VC_OK &&
      entryOf<vaultcore::tessanssl_mem_new_fn>(library_, Entry::tessanssl_mem_new)(&output_) ==
          vaultcore::VC_OK &&
      entryOf<vaultcore::tessanssl_conn_set_io_fn>(library_, Entry::tessanssl_conn_set_io)(
          connection_, input_, output_) == vaultcore::VC_OK;
  if (ready && role == 0) {
    const Configuration& configuration = *context.getConfiguration();
    const zqtc::string name = serverNameToSend(configuration);
    if (name.empty()) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
          << "SSL no hostname given - disable SNI support";
    } else if (entryOf<vaultcore::tessanssl_conn_set_sni_fn>(library_, Entry::tessanssl_conn_set_sni)(
                   connection_, name.c_str()) == vaultcore::VC_OK) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "SSL SNI set to: " << name.c_str();
    } else {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "SSL SNI deactivated: " << name.c_str();
      // A server name configured as such must be sent; another one may be
      // left out.
      ready = configuration.getSNIName().empty();
    }
  }
  if (!ready) {
    zqtc::string text(a);
    getLastErrorText(text);
    releaseAll(library_, connection_, input_, output_);
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), text.c_str());
  }
  out_.resize(17408, false, false);
  plain_.resize(16384, false, false);
}

Engine::~Engine() { releaseAll(library_, connection_, input_, output_); }

bool Engine::feed(const std::uint8_t* input, std::size_t length) {
  if (length == 0) return true;
  if (input == nullptr || length > INT_MAX) return false;
  return entryOf<vaultcore::tessanssl_mem_write_fn>(library_, Entry::tessanssl_mem_write)(
             input_, input, static_cast<std::uint32_t>(length)) ==
         static_cast<std::int32_t>(length);
}

void Engine::drainOutput(const std::uint8_t*& output, std::size_t& outputLength) {
  const std::int32_t pending =
      entryOf<vaultcore::tessanssl_mem_pending_fn>(library_, Entry::tessanssl_mem_pending)(output_);
  output = nullptr;
  outputLength = 0;
  if (pending <= 0) return;
  const auto want = static_cast<std::size_t>(pending);
  if (out_.capacity() < want) out_.resize(want, false, false);
  auto read = entryOf<vaultcore::tessanssl_mem_read_fn>(library_, Entry::tessanssl_mem_read);
  std::size_t got = 0;
  while (got < want) {
    const std::int32_t n =
        read(output_, out_.data() + got, static_cast<std::uint32_t>(want - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out_.setSizeUsed(got);
  if (got > 0) {
    output = out_.data();
    outputLength = got;
  }
}

void Engine::getLastErrorText(zqtc::string& text) const {
  lastErrorCode_ = context_->appendLibraryError(text);
}

bool Engine::isCertificateFailure(std::int32_t code) noexcept {
  switch (code) {
    case 9:
    case 101:
    case vaultcore::VC_TLS_CERT_MISSING:
    case vaultcore::VC_TLS_CERT_REFUSED:
    case vaultcore::VC_TLS_CERT_UNTRUSTED:
    case vaultcore::VC_TLS_CERT_EXPIRED:
    case vaultcore::VC_TLS_CERT_REJECTED:
      return true;
    default:
      return false;
  }
}

const char* Engine::side() const noexcept { return role_ == 0 ? "Initiator" : "Acceptor"; }

void Engine::traceHandshake(const char* message) const {
  if (!TRACE_CRYPTO.isTraced(Diagnose::TraceTopic::Info)) return;
  const char* type = contextTypeToString(context_->getType());
  zqtc::smartptr_handle<X509::CertificateStore> store;
  context_->getCertificateStore(store);
  const char* keyStore = store && store->getName() != nullptr ? store->getName() : "";
  const X509::Certificate::Handle certificate =
      message == nullptr ? (store ? store->getOwnCertificate() : X509::Certificate::Handle())
                         : getPeerCertificate();
  const char* which = message == nullptr ? "own" : "peer";
  zqtc::string lead(type, get_allocator());
  lead.append(": ");
  if (message != nullptr) {
    lead.append(message);
    lead.append(" finished handshake (");
  } else {
    lead.append("Starting handshake (");
  }
  const X509::Principal::Handle subject =
      certificate ? certificate->getSubject() : X509::Principal::Handle();
  const X509::Principal::Handle issuer =
      certificate ? certificate->getIssuer() : X509::Principal::Handle();
  if (!certificate) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << lead.c_str() << "no " << which << " cert, keystore=" << keyStore << ")";
  } else if (!subject) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << lead.c_str() << which << " cert without subject, keystore=" << keyStore << ")";
  } else if (!issuer) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << lead.c_str() << which << " cert without issuer, keystore=" << keyStore << ")";
  } else {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << lead.c_str() << "DN=" << subject->toString().c_str()
        << ", issuer=" << issuer->toString().c_str() << ", keystore=" << keyStore << ")";
  }
}

Engine::HandshakeStatus Engine::evaluate(const std::uint8_t* input, std::size_t inputLength,
                                         const std::uint8_t*& output,
                                         std::size_t& outputLength) {
  const char* type = contextTypeToString(context_->getType());
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Engine::" << side() << "::evaluate " << type << ": inputLength=" << inputLength;
  if (status_ == INITIAL) traceHandshake(nullptr);
  output = nullptr;
  outputLength = 0;
  if (!feed(input, inputLength)) {
    status_ = NOT_HANDSHAKING;
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Engine::" << side() << "::evaluate " << type << ": NOT HANDSHAKING";
    return status_;
  }
  const std::int32_t result =
      role_ == 0
          ? entryOf<vaultcore::tessanssl_conn_step_fn>(library_, Entry::tessanssl_conn_connect)(
                connection_)
          : entryOf<vaultcore::tessanssl_conn_step_fn>(library_, Entry::tessanssl_conn_accept)(
                connection_);
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Engine::" << side() << "::evaluate " << type << ": called SSL_"
      << (role_ == 0 ? "connect" : "accept") << ", rc=" << result;
  if (result == 1) {
    // The host name is checked before the handshake counts as finished: a
    // failed check leaves the engine handshaking (nothing passes it as
    // data), and the last flight is taken out of the pipe so that not even
    // a close notification carries it to the peer.
    const std::uint8_t* flight = nullptr;
    std::size_t flightLength = 0;
    drainOutput(flight, flightLength);
    if (role_ == 0) {
      const bool verify = context_->verificationRequired();
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
          << "Engine::Initiator::evaluate: certificateVerificationRequired=" << verify;
      if (verify) validateHostName();
    }
    status_ = FINISHED;
    output = flight;
    outputLength = flightLength;
    traceHandshake("successfully finished");
    updateConnectionInfo();
    return status_;
  }
  const std::int32_t cause =
      entryOf<vaultcore::tessanssl_conn_get_state_fn>(library_, Entry::tessanssl_conn_get_state)(
          connection_, result);
  if (cause == vaultcore::VC_IO_NONE || cause == vaultcore::VC_IO_WANT_READ ||
      cause == vaultcore::VC_IO_WANT_WRITE) {
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "Engine::" << side() << "::evaluate " << type << ": handshake "
        << (cause == vaultcore::VC_IO_NONE
                ? (role_ == 0 ? "NO SSL ERROR" : "OK")
                : cause == vaultcore::VC_IO_WANT_READ ? "SHOULD READ" : "SHOULD WRITE");
    status_ = SHOULD_WRITE;
    drainOutput(output, outputLength);
    DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
        << "LEAVE Engine::" << side() << "::evaluate " << type << ": inputLength=" << inputLength
        << ", outputLength=" << outputLength;
    return status_;
  }
  status_ = NOT_HANDSHAKING;
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Engine::" << side() << "::evaluate " << type << ": NOT HANDSHAKING";
  zqtc::string text(get_allocator());
  getLastErrorText(text);
  traceHandshake("failed to finish");
  // The library's code tells a certificate that failed its check from any
  // other failure.
  if (isCertificateFailure(lastErrorCode_)) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << (role_ == 0 ? "" : "Engine::") << side() << "::evaluate " << type
        << ": certificate verification failed in SSL " << (role_ == 0 ? "connect" : "accept")
        << " - " << text.c_str();
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCertificateValidation(), text.c_str());
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << (role_ == 0 ? "" : "Engine::") << side() << "::evaluate " << type << ": SSL "
      << (role_ == 0 ? "connect" : "accept") << " failed - " << text.c_str();
  raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), text.c_str());
}

Engine::HandshakeStatus Engine::checkLastIO(std::int32_t code, const char* function,
                                            std::int32_t result, const std::uint8_t*& output,
                                            std::size_t& outputLength) {
  const std::int32_t cause =
      entryOf<vaultcore::tessanssl_conn_get_state_fn>(library_, Entry::tessanssl_conn_get_state)(
          connection_, result);
  const char* type = contextTypeToString(context_->getType());
  switch (cause) {
    case vaultcore::VC_IO_LOST:
    case vaultcore::VC_IO_CLOSE_NOTIFY:
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
          << function
          << (cause == vaultcore::VC_IO_LOST ? " connection lost" : " connection close notify");
      return CLOSED;
    case vaultcore::VC_IO_WANT_READ:
    case vaultcore::VC_IO_WANT_WRITE:
      drainOutput(output, outputLength);
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
          << function << " " << type << (outputLength > 0 ? ": SHOULD WRITE" : ": SHOULD READ");
      return outputLength > 0 ? SHOULD_WRITE : SHOULD_READ;
    case vaultcore::VC_IO_NONE:
      DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
          << function << " " << type << " cause=" << cause;
      return OK;
    default: {
      zqtc::string text(function, get_allocator());
      text.append(" failed: ");
      getLastErrorText(text);
      SSLException e(text.c_str(), code, __FILE__, __LINE__, cause);
      zqtc::raise_exception(e);
    }
  }
}

Engine::HandshakeStatus Engine::encrypt(const std::uint8_t* input, std::size_t inputLength,
                                        const std::uint8_t*& output, std::size_t& outputLength) {
  const char* type = contextTypeToString(context_->getType());
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Engine::encrypt " << type << ": inputLength=" << inputLength
      << ", outputLength=" << outputLength;
  output = nullptr;
  outputLength = 0;
  if (inputLength == 0) return OK;
  if (input == nullptr || inputLength > getMaxRecordSize()) {
    SSLException e("Engine::encrypt SSL_write failed: record too long", kWriteFailed, __FILE__,
                   __LINE__, 0);
    zqtc::raise_exception(e);
  }
  const std::int32_t written =
      entryOf<vaultcore::tessanssl_conn_write_fn>(library_, Entry::tessanssl_conn_write)(
          connection_, input, static_cast<std::uint32_t>(inputLength));
  if (written < 1) {
    const HandshakeStatus status =
        checkLastIO(kWriteFailed, "Engine::encrypt SSL_write", written, output, outputLength);
    if (status != OK) return status;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Engine::encrypt " << type << " called SSL_write, got=" << written;
  drainOutput(output, outputLength);
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "LEAVE Engine::encrypt " << type << ": inputLength=" << inputLength
      << ", outputLength=" << outputLength;
  return OK;
}

Engine::HandshakeStatus Engine::encryptInto(const std::uint8_t* input, std::size_t inputLength,
                                            Buffer& sink, std::size_t& consumed) {
  consumed = 0;
  if (inputLength == 0) return OK;
  if (input == nullptr || inputLength > INT_MAX) {
    SSLException e("Engine::encrypt SSL_write failed: no data or too much at once", kWriteFailed,
                   __FILE__, __LINE__, 0);
    zqtc::raise_exception(e);
  }
  // Room for the records: the data and, for each record, more than its
  // header, type and tag take.
  const std::size_t records = inputLength / getMaxRecordSize() + 1;
  const std::size_t room = inputLength + records * 64 + 512;
  const std::size_t used = sink.size();
  if (sink.capacity() - used < room) sink.resize(used + room, true, false);
  std::uint32_t written = 0;
  const std::size_t space = sink.capacity() - used;
  const std::int32_t result =
      entryOf<vaultcore::tessanssl_conn_write_into_fn>(library_, Entry::tessanssl_conn_write_into)(
          connection_, input, static_cast<std::uint32_t>(inputLength), sink.data() + used,
          static_cast<std::uint32_t>(space > 0xFFFFFFFFu ? 0xFFFFFFFFu : space), &written);
  sink.setSizeUsed(used + written);
  const std::uint8_t* rest = nullptr;
  std::size_t restLength = 0;
  HandshakeStatus status = OK;
  if (result < 1) {
    status = checkLastIO(kWriteFailed, "Engine::encrypt SSL_write", result, rest, restLength);
  } else {
    consumed = inputLength;
    drainOutput(rest, restLength);  // what did not fit
  }
  if (restLength > 0) {
    const std::size_t at = sink.size();
    if (sink.capacity() - at < restLength) sink.resize(at + restLength, true, false);
    std::memcpy(sink.data() + at, rest, restLength);
    sink.setSizeUsed(at + restLength);
  }
  return status == SHOULD_WRITE ? SHOULD_READ : status;
}

Engine::HandshakeStatus Engine::decrypt(const std::uint8_t* input, std::size_t inputLength,
                                        const std::uint8_t*& output, std::size_t& outputLength) {
  const char* type = contextTypeToString(context_->getType());
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "ENTER Engine::decrypt " << type << ": inputLength=" << inputLength
      << ", outputLength=" << outputLength;
  output = nullptr;
  outputLength = 0;
  if (!feed(input, inputLength)) {
    SSLException e("Engine::decrypt BIO_write failed", kReadFailed, __FILE__, __LINE__, 0);
    zqtc::raise_exception(e);
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Engine::decrypt " << type << " called BIO_write, got=" << inputLength;
  auto read = entryOf<vaultcore::tessanssl_conn_io_fn>(library_, Entry::tessanssl_conn_read);
  plain_.setSizeUsed(0);
  std::int32_t result = 0;
  for (;;) {
    if (plain_.size() == plain_.capacity()) plain_.resize(plain_.capacity() * 2, true, false);
    const std::size_t room = plain_.capacity() - plain_.size();
    result = read(connection_, plain_.data() + plain_.size(),
                  static_cast<std::uint32_t>(room > INT_MAX ? INT_MAX : room));
    if (result <= 0) break;
    plain_.setSizeUsed(plain_.size() + static_cast<std::size_t>(result));
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "Engine::decrypt " << type << " called SSL_read, got="
      << (plain_.size() > 0 ? static_cast<std::int64_t>(plain_.size()) : result);
  if (plain_.size() > 0) {
    // What ended the reads comes again with the next record.
    output = plain_.data();
    outputLength = plain_.size();
  } else {
    const HandshakeStatus status =
        checkLastIO(kReadFailed, "Engine::decrypt SSL_read", result, output, outputLength);
    if (status != OK) return status;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO_SSL_PACKET, Diagnose::TraceTopic::Debug)
      << "LEAVE Engine::decrypt " << type << ": inputLength=" << inputLength
      << ", outputLength=" << outputLength;
  return OK;
}

void Engine::shutdown(const std::uint8_t*& output, std::size_t& outputLength) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "Engine::shutdown start";
  output = nullptr;
  outputLength = 0;
  if (connection_ == nullptr || !isEstablished(status_)) return;
  const std::int32_t result = entryOf<vaultcore::tessanssl_conn_step_fn>(
      library_, Entry::tessanssl_conn_shutdown)(connection_);
  if (result < 0) {
    zqtc::string text(get_allocator());
    getLastErrorText(text);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Engine::shutdown closing connection failed. (" << result << ") " << text.c_str();
  }
  drainOutput(output, outputLength);
  if (result >= 0) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "Engine::shutdown closed SSL connection successful (" << result << ") - "
        << (outputLength > 0 ? "need to send data" : "no data to send");
  }
}

X509::Certificate::Handle Engine::getPeerCertificate() const {
  vaultcore::VcCertificate* peer = nullptr;
  if (connection_ == nullptr ||
      entryOf<vaultcore::tessanssl_conn_get_peer_cert_fn>(
          library_, Entry::tessanssl_conn_get_peer_cert)(connection_, &peer) != vaultcore::VC_OK) {
    return X509::Certificate::Handle();
  }
  return X509::Certificate::Handle::adopt(zqtc::new_object<X509::Vaultcore::Certificate>(
      get_allocator(), peer, library_, get_allocator()));
}

bool Engine::getCipherSuite(zqtc::string& name) const {
  char text[128];
  if (entryOf<vaultcore::tessanssl_conn_get_cipher_fn>(library_, Entry::tessanssl_conn_get_cipher)(
          connection_, text, sizeof text) != vaultcore::VC_OK) {
    return false;
  }
  name.append(text);
  return true;
}

bool Engine::getSNIMatch(zqtc::string& name) const {
  char text[256];
  std::int32_t match = vaultcore::VC_SNI_OFF;
  if (connection_ == nullptr ||
      entryOf<vaultcore::tessanssl_conn_get_session_fn>(library_, Entry::tessanssl_conn_get_session)(
          connection_, text, sizeof text, &match) != vaultcore::VC_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "Engine::getSNIMatch no SNI infos";
    return false;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "Engine::getSNIMatch found H_SSL";
  if (text[0] != '\0') name.assign(text);
  static const char* const kStates[] = {"SNI support off", "no valid server names received",
                                        "found match", "no match", "no match, using default"};
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "SSL_get_sni_match_info - " << (match >= 0 && match <= 4 ? kStates[match] : "error");
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "Engine::getSNIMatch SNI infos: \"" << text << "\"(" << match << ")";
  return true;
}

bool Engine::getProtocolVersion(std::int32_t& version) const {
  std::int32_t got = 0;
  if (entryOf<vaultcore::tessanssl_conn_get_protocol_fn>(library_, Entry::tessanssl_conn_get_protocol)(
          connection_, &got) != vaultcore::VC_OK) {
    zqtc::string text(get_allocator());
    getLastErrorText(text);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Error during SSL Engine getProtocolVersion: " << text.c_str();
    return false;
  }
  // Only the versions up to TLS 1.2 have a number of their own; a later
  // one is known but leaves the number as it was.
  if (got == vaultcore::VC_TLS_1_2) version = Configuration::TLS12;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "TLS Version used: " << (got == vaultcore::VC_TLS_1_2 ? "TLS 1.2" : "TLS 1.3");
  return true;
}

}  // namespace Crypto::SSL::Vaultcore
