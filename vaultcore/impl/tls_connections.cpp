// The TLS entries: contexts made from a PSE, connections on two memory
// pipes, their handshake steps, record writes and reads, and what they
// learned (peer certificate, suite, version, verification).
//
// TLS 1.2 is the lowest version any context offers, whatever it is asked
// for. The cipher list takes the library's tokens (PFS, HIGH, EC_HIGH,
// !eAES_CBC; an empty token is skipped) and passes any other on to
// OpenSSL as it stands.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstring>
#include <string>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"
#include "vaultcore/impl/variant.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

int versionOf(std::int32_t version) noexcept {
  return version >= VC_TLS_1_3 ? TLS1_3_VERSION : TLS1_2_VERSION;
}

// The OpenSSL form of a cipher list of the library.
std::string opensslCiphers(const char* list) {
  std::string result = "HIGH";
  std::string rest(list);
  bool any = false;
  while (!rest.empty() || !any) {
    const std::size_t colon = rest.find(':');
    const std::string token = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    any = true;
    if (token.empty() || token == "HIGH" || token == "EC_HIGH") {
    } else if (token == "PFS") {
      result += ":!kRSA:!kPSK:!kSRP:!aNULL";
    } else if (token == "!eAES_CBC") {
      result += ":!SHA1:!SHA256:!SHA384";
    } else {
      result += ":" + token;
    }
    if (rest.empty()) break;
  }
  return result;
}

// A failed handshake step that a certificate check ended: the code of the
// failure (VC_TLS_CERT_...) with its reason as the last error, or 0 when
// the step failed for another reason. The errors OpenSSL queued stay.
std::int32_t certificateFailure(const SSL* ssl) noexcept {
  const char* function = "TLS";
  const unsigned long first = ERR_peek_error();
  const int reason = ERR_GET_LIB(first) == ERR_LIB_SSL ? ERR_GET_REASON(first) : 0;
  const long verified = SSL_get_verify_result(ssl);
  if (reason == SSL_R_CERTIFICATE_VERIFY_FAILED && verified != X509_V_OK) {
    std::int32_t code = VC_TLS_CERT_REJECTED;
    switch (verified) {
      case X509_V_ERR_CERT_HAS_EXPIRED:
      case X509_V_ERR_CERT_NOT_YET_VALID:
      case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
      case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        code = VC_TLS_CERT_EXPIRED;
        break;
      case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
      case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      case X509_V_ERR_CERT_UNTRUSTED:
        code = VC_TLS_CERT_UNTRUSTED;
        break;
      default:
        break;
    }
    return fail(function, code, "the peer's certificate chain does not verify: %s",
                X509_verify_cert_error_string(verified));
  }
  switch (reason) {
    case SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE:
    case SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED:
      return fail(function, VC_TLS_CERT_MISSING,
                  "a certificate is required and the peer sent none");
    case SSL_R_SSLV3_ALERT_BAD_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED:
    case SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN:
    case SSL_R_TLSV1_ALERT_UNKNOWN_CA:
      return fail(function, VC_TLS_CERT_REFUSED, "the peer refused our certificate: %s",
                  ERR_reason_error_string(first));
    default:
      return 0;
  }
}

}  // namespace

VC_EXPORT std::int32_t tessanssl_ctx_new(std::int32_t role, VcTlsContext** context) {
  const char* function = "tessanssl_ctx_new";
  if (context == nullptr || (role != VC_TLS_CLIENT && role != VC_TLS_SERVER && role != VC_TLS_EITHER)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no out parameter or an unknown role");
  }
  *context = nullptr;
  const LibraryState* s = state();
  if (s == nullptr) return fail(function, VC_E_NOT_INITIALIZED, "the library is not initialized");
  auto* made = new (std::nothrow) VcTlsContext;
  if (made == nullptr) return fail(function, VC_E_NOMEM, "out of memory");
  made->role = role;
  made->native = SSL_CTX_new_ex(s->context, nullptr,
                                role == VC_TLS_CLIENT   ? TLS_client_method()
                                : role == VC_TLS_SERVER ? TLS_server_method()
                                                        : TLS_method());
  if (made->native == nullptr || SSL_CTX_set_min_proto_version(made->native, TLS1_2_VERSION) != 1) {
    SSL_CTX_free(made->native);
    delete made;
    return failWithLibrary(function, VC_E_FAILURE, "SSL_CTX_new");
  }
  SSL_CTX_set_verify(made->native, SSL_VERIFY_NONE, nullptr);
  *context = made;
  return VC_OK;
}

VC_EXPORT void tessanssl_ctx_free(VcTlsContext* context) {
  if (checkedTls(context) == nullptr) return;
  SSL_CTX_free(context->native);
  context->marker = 0;
  delete context;
}

VC_EXPORT std::int32_t tessanssl_ctx_set_keystore(VcTlsContext* context, const VcPse* pse) {
  const char* function = "tessanssl_ctx_set_keystore";
  if (checkedTls(context) == nullptr || checkedTls(pse) == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no context or no PSE");
  }
  SSL_CTX* native = context->native;
  if (pse->own != nullptr && pse->key != nullptr) {
    if (SSL_CTX_use_certificate(native, pse->own) != 1 ||
        SSL_CTX_use_PrivateKey(native, pse->key) != 1) {
      return failWithLibrary(function, VC_E_FAILURE, "own certificate and key");
    }
    for (int i = 0; i < sk_X509_num(pse->chain); ++i) {
      if (SSL_CTX_ctrl(native, SSL_CTRL_CHAIN_CERT, 1, sk_X509_value(pse->chain, i)) != 1) {
        return failWithLibrary(function, VC_E_FAILURE, "chain certificate");
      }
    }
  }
  X509_STORE* trust = SSL_CTX_get_cert_store(native);
  for (int i = 0; i < sk_X509_num(pse->trusted); ++i) {
    if (X509_STORE_add_cert(trust, sk_X509_value(pse->trusted, i)) != 1) {
      const unsigned long code = ERR_peek_last_error();
      if (ERR_GET_REASON(code) != X509_R_CERT_ALREADY_IN_HASH_TABLE) {
        return failWithLibrary(function, VC_E_FAILURE, "trusted certificate");
      }
      ERR_clear_error();
    }
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_ctx_set_verify(VcTlsContext* context, std::int32_t mode) {
  if (checkedTls(context) == nullptr || (mode != VC_VERIFY_NONE && mode != VC_VERIFY_PEER)) {
    return fail("tessanssl_ctx_set_verify", VC_E_INVALID_ARGUMENT, "no context or unknown mode");
  }
  SSL_CTX_set_verify(context->native,
                     mode == VC_VERIFY_PEER ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT
                                            : SSL_VERIFY_NONE,
                     nullptr);
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_ctx_set_ciphers(VcTlsContext* context, const char* list) {
  const char* function = "tessanssl_ctx_set_ciphers";
  if (checkedTls(context) == nullptr || list == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no context or no list");
  }
  try {
    if (SSL_CTX_set_cipher_list(context->native, opensslCiphers(list).c_str()) != 1) {
      return failWithLibrary(function, VC_E_FAILURE, "SSL_CTX_set_cipher_list");
    }
  } catch (...) {
    return fail(function, VC_E_NOMEM, "out of memory");
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_ctx_set_protocols(VcTlsContext* context, std::int32_t minimum,
                                                   std::int32_t maximum) {
  const char* function = "tessanssl_ctx_set_protocols";
  if (checkedTls(context) == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no context");
  if (SSL_CTX_set_min_proto_version(context->native, versionOf(minimum)) != 1 ||
      SSL_CTX_set_max_proto_version(context->native,
                                    maximum >= VC_TLS_1_3 ? 0 : versionOf(maximum)) != 1) {
    return failWithLibrary(function, VC_E_FAILURE, "protocol versions");
  }
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_ctx_set_session_cache(VcTlsContext* context, std::int32_t mode,
                                                       std::uint32_t maxItems) {
  if (checkedTls(context) == nullptr || mode < 0 || mode > 3) {
    return fail("tessanssl_ctx_set_session_cache", VC_E_INVALID_ARGUMENT,
                "no context or unknown mode");
  }
  static constexpr long kModes[] = {SSL_SESS_CACHE_OFF, SSL_SESS_CACHE_CLIENT,
                                    SSL_SESS_CACHE_SERVER, SSL_SESS_CACHE_BOTH};
  SSL_CTX_set_session_cache_mode(context->native, kModes[mode]);
  if (maxItems > 0) SSL_CTX_sess_set_cache_size(context->native, static_cast<long>(maxItems));
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_ctx_get_ciphers(const VcTlsContext* context, char* text,
                                                 std::uint32_t size) {
  if (checkedTls(context) == nullptr || text == nullptr || size == 0) {
    return fail("tessanssl_ctx_get_ciphers", VC_E_INVALID_ARGUMENT, "no context or no space");
  }
  const STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(context->native);
  std::size_t used = 0;
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i) {
    const char* name = SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i));
    const std::size_t length = std::strlen(name);
    const std::size_t separator = used > 0 ? 1 : 0;
    if (used + separator + length >= size) break;
    if (separator != 0) text[used++] = ':';
    std::memcpy(text + used, name, length);
    used += length;
  }
  text[used] = '\0';
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_mem_new(VcMemPipe** pipe) {
  if (pipe == nullptr) return fail("tessanssl_mem_new", VC_E_INVALID_ARGUMENT, "no out parameter");
  auto* made = new (std::nothrow) VcMemPipe;
  if (made != nullptr) made->bio = BIO_new(BIO_s_mem());
  if (made == nullptr || made->bio == nullptr) {
    delete made;
    return fail("tessanssl_mem_new", VC_E_NOMEM, "out of memory");
  }
  // An empty pipe asks for more; it is not the end of the stream.
  BIO_set_mem_eof_return(made->bio, -1);
  *pipe = made;
  return VC_OK;
}

VC_EXPORT void tessanssl_mem_free(VcMemPipe* pipe) {
  if (checkedTls(pipe) == nullptr) return;
  BIO_free(pipe->bio);
  pipe->marker = 0;
  delete pipe;
}

VC_EXPORT std::int32_t tessanssl_mem_write(VcMemPipe* pipe, const void* data, std::uint32_t length) {
  if (checkedTls(pipe) == nullptr || (data == nullptr && length > 0) || length > INT_MAX) {
    return fail("tessanssl_mem_write", VC_E_INVALID_ARGUMENT, "no pipe or no data");
  }
  if (length == 0) return 0;
  const int n = BIO_write(pipe->bio, data, static_cast<int>(length));
  return n < 0 ? failWithLibrary("tessanssl_mem_write", VC_E_NOMEM, "BIO_write") : n;
}

VC_EXPORT std::int32_t tessanssl_mem_read(VcMemPipe* pipe, void* data, std::uint32_t length) {
  if (checkedTls(pipe) == nullptr || (data == nullptr && length > 0) || length > INT_MAX) {
    return fail("tessanssl_mem_read", VC_E_INVALID_ARGUMENT, "no pipe or no space");
  }
  if (length == 0) return 0;
  const int n = BIO_read(pipe->bio, data, static_cast<int>(length));
  return n < 0 ? 0 : n;
}

VC_EXPORT std::int32_t tessanssl_mem_pending(const VcMemPipe* pipe) {
  if (checkedTls(pipe) == nullptr) {
    return fail("tessanssl_mem_pending", VC_E_INVALID_ARGUMENT, "no pipe");
  }
  const std::size_t pending = BIO_ctrl_pending(pipe->bio);
  return pending > INT_MAX ? INT_MAX : static_cast<std::int32_t>(pending);
}

VC_EXPORT std::int32_t tessanssl_conn_new(VcTlsContext* context, VcTlsConnection** connection) {
  const char* function = "tessanssl_conn_new";
  if (checkedTls(context) == nullptr || connection == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no context or no out parameter");
  }
  *connection = nullptr;
  auto* made = new (std::nothrow) VcTlsConnection;
  if (made == nullptr) return fail(function, VC_E_NOMEM, "out of memory");
  made->native = SSL_new(context->native);
  if (made->native == nullptr) {
    delete made;
    return failWithLibrary(function, VC_E_FAILURE, "SSL_new");
  }
  SSL_set_app_data(made->native, made);  // for the virtual hosts' choice
  *connection = made;
  return VC_OK;
}

VC_EXPORT void tessanssl_conn_free(VcTlsConnection* connection) {
  if (checkedTls(connection) == nullptr) return;
  SSL_free(connection->native);
  connection->marker = 0;
  delete connection;
}

VC_EXPORT std::int32_t tessanssl_conn_set_io(VcTlsConnection* connection, VcMemPipe* input,
                                             VcMemPipe* output) {
  if (checkedTls(connection) == nullptr || checkedTls(input) == nullptr ||
      checkedTls(output) == nullptr) {
    return fail("tessanssl_conn_set_io", VC_E_INVALID_ARGUMENT, "no connection or no pipes");
  }
  // The connection holds a reference of its own to each pipe.
  BIO_up_ref(input->bio);
  BIO_up_ref(output->bio);
  SSL_set_bio(connection->native, input->bio, output->bio);
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_conn_set_sni(VcTlsConnection* connection, const char* name) {
  if (checkedTls(connection) == nullptr || name == nullptr || *name == '\0') {
    return fail("tessanssl_conn_set_sni", VC_E_INVALID_ARGUMENT, "no connection or no name");
  }
  if (SSL_ctrl(connection->native, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
               const_cast<char*>(name)) != 1) {
    return failWithLibrary("tessanssl_conn_set_sni", VC_E_INVALID_ARGUMENT, "server name");
  }
  return VC_OK;
}

// One handshake step.
VC_EXPORT std::int32_t tessanssl_conn_connect(VcTlsConnection* connection) {
  if (checkedTls(connection) == nullptr) {
    return fail("tessanssl_conn_connect", VC_E_INVALID_ARGUMENT, "no connection");
  }
  if (!connection->started) SSL_set_connect_state(connection->native);
  connection->started = true;
  return SSL_do_handshake(connection->native);
}

VC_EXPORT std::int32_t tessanssl_conn_accept(VcTlsConnection* connection) {
  if (checkedTls(connection) == nullptr) {
    return fail("tessanssl_conn_accept", VC_E_INVALID_ARGUMENT, "no connection");
  }
  if (!connection->started) SSL_set_accept_state(connection->native);
  connection->started = true;
  return SSL_do_handshake(connection->native);
}

#if !VAULTCORE_WITHOUT_CONN_READ
VC_EXPORT std::int32_t tessanssl_conn_read(VcTlsConnection* connection, void* data,
                                           std::uint32_t length) {
  if (checkedTls(connection) == nullptr || data == nullptr || length == 0 || length > INT_MAX) {
    return fail("tessanssl_conn_read", VC_E_INVALID_ARGUMENT, "no connection or no space");
  }
  return SSL_read(connection->native, data, static_cast<int>(length));
}
#endif

VC_EXPORT std::int32_t tessanssl_conn_write(VcTlsConnection* connection, const void* data,
                                            std::uint32_t length) {
  if (checkedTls(connection) == nullptr || data == nullptr || length == 0 || length > INT_MAX) {
    return fail("tessanssl_conn_write", VC_E_INVALID_ARGUMENT, "no connection or no data");
  }
  return SSL_write(connection->native, data, static_cast<int>(length));
}

VC_EXPORT std::int32_t tessanssl_conn_shutdown(VcTlsConnection* connection) {
  if (checkedTls(connection) == nullptr) {
    return fail("tessanssl_conn_shutdown", VC_E_INVALID_ARGUMENT, "no connection");
  }
  const int result = SSL_shutdown(connection->native);
  if (result < 0) ERR_clear_error();
  return result;
}

VC_EXPORT std::int32_t tessanssl_conn_get_state(const VcTlsConnection* connection,
                                                std::int32_t result) {
  if (checkedTls(connection) == nullptr) {
    return fail("tessanssl_conn_get_state", VC_E_INVALID_ARGUMENT, "no connection");
  }
  switch (SSL_get_error(connection->native, result)) {
    case SSL_ERROR_NONE:
      return VC_IO_NONE;
    case SSL_ERROR_ZERO_RETURN:
      return VC_IO_CLOSE_NOTIFY;
    case SSL_ERROR_WANT_READ:
      return VC_IO_WANT_READ;
    case SSL_ERROR_WANT_WRITE:
      return VC_IO_WANT_WRITE;
    case SSL_ERROR_SYSCALL:
      if (ERR_peek_error() == 0) return VC_IO_LOST;
      [[fallthrough]];
    default:
      if (certificateFailure(connection->native) != 0) {
        ERR_clear_error();
      } else {
        failWithLibrary("TLS", VC_E_FAILURE, "TLS step");
      }
      return VC_IO_FAILED;
  }
}

VC_EXPORT std::int32_t tessanssl_conn_get_peer_cert(const VcTlsConnection* connection,
                                                    VcCertificate** certificate) {
  if (checkedTls(connection) == nullptr || certificate == nullptr) {
    return fail("tessanssl_conn_get_peer_cert", VC_E_INVALID_ARGUMENT, "no connection");
  }
  *certificate = reinterpret_cast<VcCertificate*>(SSL_get1_peer_certificate(connection->native));
  return *certificate != nullptr ? VC_OK : VC_E_UNKNOWN_NAME;
}

VC_EXPORT std::int32_t tessanssl_conn_get_cipher(const VcTlsConnection* connection, char* text,
                                                 std::uint32_t size) {
  if (checkedTls(connection) == nullptr || text == nullptr || size == 0) {
    return fail("tessanssl_conn_get_cipher", VC_E_INVALID_ARGUMENT, "no connection or no space");
  }
  const SSL_CIPHER* cipher = SSL_get_current_cipher(connection->native);
  if (cipher == nullptr) return VC_E_UNKNOWN_NAME;
  std::uint32_t length = size;
  const char* name = SSL_CIPHER_get_name(cipher);
  const std::size_t n = std::strlen(name) < size ? std::strlen(name) : size - 1;
  (void)length;
  std::memcpy(text, name, n);
  text[n] = '\0';
  return VC_OK;
}

VC_EXPORT std::int32_t tessanssl_conn_get_protocol(const VcTlsConnection* connection,
                                                   std::int32_t* version) {
  if (checkedTls(connection) == nullptr || version == nullptr) {
    return fail("tessanssl_conn_get_protocol", VC_E_INVALID_ARGUMENT, "no connection");
  }
  switch (SSL_version(connection->native)) {
    case TLS1_2_VERSION:
      *version = VC_TLS_1_2;
      return VC_OK;
    case TLS1_3_VERSION:
      *version = VC_TLS_1_3;
      return VC_OK;
    default:
      return VC_E_UNKNOWN_NAME;
  }
}

VC_EXPORT std::int32_t tessanssl_conn_get_verify_result(const VcTlsConnection* connection,
                                                        char* text, std::uint32_t size) {
  if (checkedTls(connection) == nullptr || text == nullptr || size == 0) {
    return fail("tessanssl_conn_get_verify_result", VC_E_INVALID_ARGUMENT, "no connection");
  }
  const long result = SSL_get_verify_result(connection->native);
  const char* reason = result == X509_V_OK ? "" : X509_verify_cert_error_string(result);
  const std::size_t n = std::strlen(reason) < size ? std::strlen(reason) : size - 1;
  std::memcpy(text, reason, n);
  text[n] = '\0';
  return static_cast<std::int32_t>(result);
}

VC_EXPORT std::int32_t tessanssl_conn_get_session(const VcTlsConnection* connection, char* text,
                                              std::uint32_t size, std::int32_t* match) {
  if (checkedTls(connection) == nullptr || text == nullptr || size == 0) {
    return fail("tessanssl_conn_get_session", VC_E_INVALID_ARGUMENT, "no connection");
  }
  const char* name = SSL_get_servername(connection->native, TLSEXT_NAMETYPE_host_name);
  if (name == nullptr) name = "";
  if (match != nullptr) *match = connection->sniMatch;
  const std::size_t n = std::strlen(name) < size ? std::strlen(name) : size - 1;
  std::memcpy(text, name, n);
  text[n] = '\0';
  return VC_OK;
}
