#include "crypto/shared/openssl/openssl_calls.h"

#include <climits>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/ssl/tls_errors.h"
#include "crypto/shared/tls/impl/openssl_certificate.h"
#include "crypto/shared/tls/impl/openssl_error_text.h"
#include "crypto/shared/tls/impl/sink_bio.h"
#include "crypto/shared/tls/mscrypto_tls.h"
#include "crypto/shared/x509/mscrypto_certificate.h"

namespace Crypto::SSL::MSCrypto {

Engine::Engine(Context& context, std::int32_t role, zqtc::allocator& a)
    : SSL::Engine(a), context_(&context), role_(role), out_(a), plain_(a), lastError_(a) {
  ssl_ = SSL_new(context.native());
  input_ = BIO_new(BIO_s_mem());
  output_ = impl::newSinkBio(&out_);
  if (ssl_ == nullptr || input_ == nullptr || output_ == nullptr) {
    BIO_free(input_);
    BIO_free(output_);
    SSL_free(ssl_);
    ssl_ = nullptr;
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCreateEngine(), "SSL_new");
  }
  BIO_set_mem_eof_return(input_, -1);
  SSL_set_bio(ssl_, input_, output_);
  if (role == 0) {
    SSL_set_connect_state(ssl_);
    const zqtc::string name = serverNameToSend(*context.getConfiguration());
    if (!name.empty() && SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                                              const_cast<char*>(name.c_str())) != 1) {
      ERR_clear_error();
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
          << "SSL SNI deactivated: " << name.c_str();
    }
  } else {
    SSL_set_accept_state(ssl_);
  }
  out_.resize(17408, false, false);
  plain_.resize(16384, false, false);
}

Engine::~Engine() {
  X509_free(peerMadeOf_);
  SSL_free(ssl_);
}

bool Engine::feed(const std::uint8_t* input, std::size_t length) {
  if (length == 0) return true;
  if (input == nullptr || length > INT_MAX) return false;
  return BIO_write(input_, input, static_cast<int>(length)) == static_cast<int>(length);
}

void Engine::drainOutput(const std::uint8_t*& output, std::size_t& outputLength) {
  output = out_.size() > 0 ? out_.data() : nullptr;
  outputLength = out_.size();
}

void Engine::takeErrorText(const char* what) {
  lastError_.assign(what);
  lastError_.append(": ");
  impl::appendOpenSslErrors(lastError_);
}

Engine::HandshakeStatus Engine::evaluate(const std::uint8_t* input, std::size_t inputLength,
                                         const std::uint8_t*& output,
                                         std::size_t& outputLength) {
  output = nullptr;
  outputLength = 0;
  out_.setSizeUsed(0);
  if (!feed(input, inputLength)) {
    status_ = NOT_HANDSHAKING;
    lastError_.assign("the record could not be taken");
    return status_;
  }
  const int result = SSL_do_handshake(ssl_);
  if (result == 1) {
    status_ = FINISHED;
    drainOutput(output, outputLength);
    if (role_ == 0 && context_->verificationRequired()) validateHostName();
    updateConnectionInfo();
    return status_;
  }
  const int cause = SSL_get_error(ssl_, result);
  if (cause == SSL_ERROR_WANT_READ || cause == SSL_ERROR_WANT_WRITE) {
    status_ = SHOULD_WRITE;
    drainOutput(output, outputLength);
    return status_;
  }
  const long verified = SSL_get_verify_result(ssl_);
  if (verified != X509_V_OK) {
    ERR_clear_error();
    lastError_.assign(X509_verify_cert_error_string(verified));
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "certificate verification failed: " << lastError_.c_str();
    raiseTlsError(__FILE__, __LINE__, ErrorSSLCertificateValidation(), lastError_.c_str());
  }
  takeErrorText(role_ == 0 ? "SSL connect failed" : "SSL accept failed");
  // The alert that tells the peer why goes out before the failure.
  drainOutput(output, outputLength);
  status_ = NOT_HANDSHAKING;
  return status_;
}

Engine::HandshakeStatus Engine::encrypt(const std::uint8_t* input, std::size_t inputLength,
                                        const std::uint8_t*& output, std::size_t& outputLength) {
  output = nullptr;
  outputLength = 0;
  out_.setSizeUsed(0);
  if (inputLength == 0) return OK;
  if (inputLength > getMaxRecordSize() || input == nullptr) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), "record too long");
  }
  const int written = SSL_write(ssl_, input, static_cast<int>(inputLength));
  if (written != static_cast<int>(inputLength)) {
    takeErrorText("SSL_write");
    raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), lastError_.c_str());
  }
  drainOutput(output, outputLength);
  return OK;
}

Engine::HandshakeStatus Engine::encryptInto(const std::uint8_t* input, std::size_t inputLength,
                                            Buffer& sink, std::size_t& consumed) {
  consumed = 0;
  out_.setSizeUsed(0);
  if (inputLength == 0) return OK;
  if (input == nullptr || inputLength > INT_MAX) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), "no data or too much at once");
  }
  // One write: OpenSSL cuts the data into records of its maximum fragment
  // (getMaxRecordSize) and writes them into the sink.
  const int length = static_cast<int>(inputLength);
  impl::setSinkTarget(output_, &sink);
  const int written = SSL_write(ssl_, input, length);
  impl::setSinkTarget(output_, &out_);
  if (written == length) {
    consumed = inputLength;
    return OK;
  }
  const int cause = SSL_get_error(ssl_, written);
  if (cause == SSL_ERROR_WANT_READ) {
    ERR_clear_error();
    return SHOULD_READ;
  }
  takeErrorText("SSL_write");
  raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), lastError_.c_str());
}

Engine::HandshakeStatus Engine::decrypt(const std::uint8_t* input, std::size_t inputLength,
                                        const std::uint8_t*& output, std::size_t& outputLength) {
  output = nullptr;
  outputLength = 0;
  out_.setSizeUsed(0);
  if (!feed(input, inputLength)) {
    raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), "the record could not be taken");
  }
  plain_.setSizeUsed(0);
  for (;;) {
    if (plain_.size() == plain_.capacity()) plain_.resize(plain_.capacity() * 2, true, false);
    const std::size_t room = plain_.capacity() - plain_.size();
    const int got = SSL_read(ssl_, plain_.data() + plain_.size(),
                             static_cast<int>(room > INT_MAX ? INT_MAX : room));
    if (got > 0) {
      plain_.setSizeUsed(plain_.size() + static_cast<std::size_t>(got));
      continue;
    }
    const int cause = SSL_get_error(ssl_, got);
    if (cause == SSL_ERROR_WANT_READ || cause == SSL_ERROR_WANT_WRITE) break;
    if (plain_.size() > 0) break;  // the end comes with the next call
    if (cause == SSL_ERROR_ZERO_RETURN) return CLOSED;
    takeErrorText("SSL_read");
    raiseTlsError(__FILE__, __LINE__, ErrorSSLHandshake(), lastError_.c_str());
  }
  if (plain_.size() > 0) {
    output = plain_.data();
    outputLength = plain_.size();
    return OK;
  }
  // A record without application data (a session ticket, a key update):
  // whatever it asks to answer goes out, and the next record is needed.
  const std::uint8_t* answer = nullptr;
  std::size_t answerLength = 0;
  drainOutput(answer, answerLength);
  if (answerLength > 0) {
    output = answer;
    outputLength = answerLength;
    return SHOULD_WRITE;
  }
  return SHOULD_READ;
}

void Engine::shutdown(const std::uint8_t*& output, std::size_t& outputLength) {
  output = nullptr;
  outputLength = 0;
  if (ssl_ == nullptr || !isEstablished(status_)) return;
  out_.setSizeUsed(0);
  if (SSL_shutdown(ssl_) < 0) ERR_clear_error();
  drainOutput(output, outputLength);
}

X509::Certificate::Handle Engine::getPeerCertificate() const {
  ::X509* presented = SSL_get0_peer_certificate(ssl_);
  if (presented == nullptr) return X509::Certificate::Handle();
  if (presented != peerMadeOf_ || !peer_) {
    X509::Certificate::Handle made = X509::MSCrypto::certificateOf(presented, get_allocator());
    if (!made) return made;
    X509_up_ref(presented);
    X509_free(peerMadeOf_);
    peerMadeOf_ = presented;
    peer_ = made;
  }
  return peer_;
}

bool Engine::getCipherSuite(zqtc::string& name) const {
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_);
  if (cipher == nullptr) return false;
  name.append(SSL_CIPHER_get_name(cipher));
  return true;
}

void Engine::getLastErrorText(zqtc::string& text) const {
  text = lastError_;
  lastError_.clear();
}

bool Engine::getSNIMatch(zqtc::string& name) const {
  if (role_ != 1) return false;
  const char* asked = SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name);
  if (asked == nullptr) return false;
  name.assign(asked);
  return true;
}

bool Engine::getProtocolVersion(std::int32_t& version) const {
  switch (SSL_version(ssl_)) {
    case TLS1_2_VERSION:
      version = 3;
      return true;
    case TLS1_3_VERSION:
      version = 4;
      return true;
    default:
      return false;
  }
}

}  // namespace Crypto::SSL::MSCrypto
