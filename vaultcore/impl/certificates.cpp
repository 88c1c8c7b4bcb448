// The certificate entries: DER decoding (the whole input must be one
// certificate), references, and DER or base64 encoding.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"


using namespace vaultcore;
using namespace vaultcore::impl;

VC_EXPORT std::int32_t tessansecu_decode_cert(const std::uint8_t* der, std::uint32_t length,
                                              VcCertificate** certificate) {
  if (certificate == nullptr || der == nullptr || length == 0 || length > INT_MAX) {
    fail("tessansecu_decode_cert", VC_E_INVALID_ARGUMENT, "no certificate bytes");
    return VC_CERT_INVALID_ARGUMENT;
  }
  *certificate = nullptr;
  const LibraryState* s = state();
  X509* decoded = X509_new_ex(s != nullptr ? s->context : nullptr, nullptr);
  if (decoded == nullptr) {
    ERR_clear_error();
    fail("tessansecu_decode_cert", VC_E_NOMEM, "no memory for a certificate");
    return VC_CERT_NOMEM;
  }
  const unsigned char* at = der;
  if (d2i_X509(&decoded, &at, static_cast<long>(length)) == nullptr) {
    X509_free(decoded);
    const bool outOfMemory = ERR_GET_REASON(ERR_peek_error()) == ERR_R_MALLOC_FAILURE;
    failWithLibrary("tessansecu_decode_cert", VC_E_BAD_DATA, "DER certificate decoding");
    return outOfMemory ? VC_CERT_NOMEM : VC_CERT_BAD_ENCODING;
  }
  if (at != der + length) {
    X509_free(decoded);
    fail("tessansecu_decode_cert", VC_E_BAD_DATA, "%ld bytes follow the certificate",
         static_cast<long>(der + length - at));
    return VC_CERT_BAD_ENCODING;
  }
  *certificate = reinterpret_cast<VcCertificate*>(decoded);
  return VC_CERT_OK;
}

VC_EXPORT void tessansecu_free_cert(VcCertificate* certificate) { X509_free(x509Of(certificate)); }

VC_EXPORT VcCertificate* tessansecu_ref_cert(VcCertificate* certificate) {
  if (certificate != nullptr) X509_up_ref(x509Of(certificate));
  return certificate;
}

VC_EXPORT std::int32_t tessansecu_encode_cert(const VcCertificate* certificate, std::int32_t format,
                                              std::uint8_t* output, std::uint32_t* length) {
  if (certificate == nullptr || length == nullptr ||
      (format != VC_CERT_FORMAT_DER && format != VC_CERT_FORMAT_BASE64)) {
    return fail("tessansecu_encode_cert", VC_E_INVALID_ARGUMENT, "certificate, format or length");
  }
  unsigned char* der = nullptr;
  const int derLength = i2d_X509(x509Of(certificate), &der);
  if (derLength <= 0) return failWithLibrary("tessansecu_encode_cert", VC_E_FAILURE, "i2d_X509");
  std::int32_t result = VC_OK;
  if (format == VC_CERT_FORMAT_DER) {
    if (output == nullptr || !fits(static_cast<std::uint32_t>(derLength), *length)) {
      result = fail("tessansecu_encode_cert", VC_E_BUFFER_TOO_SMALL, "%d bytes needed", derLength);
      *length = static_cast<std::uint32_t>(derLength);
    } else {
      std::memcpy(output, der, static_cast<std::size_t>(derLength));
      *length = static_cast<std::uint32_t>(derLength);
    }
  } else {
    const std::uint32_t needed = static_cast<std::uint32_t>((derLength + 2) / 3 * 4);
    // EVP_EncodeBlock writes a NUL after the text: one byte more.
    if (output == nullptr || !fits(needed + 1, *length)) {
      result = fail("tessansecu_encode_cert", VC_E_BUFFER_TOO_SMALL, "%u bytes needed", needed + 1);
      *length = needed + 1;
    } else {
      *length = static_cast<std::uint32_t>(EVP_EncodeBlock(output, der, derLength));
    }
  }
  OPENSSL_free(der);
  return result;
}
