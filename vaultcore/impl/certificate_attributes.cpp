// The named attributes of a certificate as text (tessansecu_cert_get_attribute):
// serial number, validity period, signature algorithm and fingerprint, each in
// the form the openssl command prints it, and the type of its public key.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>
#include <string_view>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

// Writes the attribute into `out`; false when OpenSSL fails.
bool printAttribute(std::string_view name, const X509* x509, BIO* out) {
  if (name == "SERIALNO") {
    return i2a_ASN1_INTEGER(out, X509_get0_serialNumber(x509)) > 0;
  }
  if (name == "VALIDITY") {
    return ASN1_TIME_print(out, X509_get0_notBefore(x509)) == 1 && BIO_puts(out, " - ") > 0 &&
           ASN1_TIME_print(out, X509_get0_notAfter(x509)) == 1;
  }
  if (name == "ALGID") {
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, x509);
    const ASN1_OBJECT* id = nullptr;
    if (algorithm != nullptr) X509_ALGOR_get0(&id, nullptr, nullptr, algorithm);
    return id != nullptr && i2a_ASN1_OBJECT(out, id) > 0;
  }
  if (name == "KEYTYPE") {
    const EVP_PKEY* key = X509_get0_pubkey(x509);
    const char* type = key != nullptr ? EVP_PKEY_get0_type_name(key) : nullptr;
    return type != nullptr && BIO_puts(out, type) > 0;
  }
  // FINGERPRINT
  const LibraryState* s = state();
  EVP_MD* sha1 = EVP_MD_fetch(s != nullptr ? s->context : nullptr, "SHA1", nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool made = sha1 != nullptr && X509_digest(x509, sha1, digest, &length) == 1;
  EVP_MD_free(sha1);
  for (unsigned int i = 0; made && i < length; ++i) {
    if (BIO_printf(out, i == 0 ? "%02X" : ":%02X", digest[i]) <= 0) return false;
  }
  return made;
}

}  // namespace

VC_EXPORT std::int32_t tessansecu_cert_get_attribute(const VcCertificate* certificate,
                                                     const char* name, std::uint32_t nameLength,
                                                     char* text, std::uint32_t* length) {
  const char* function = "tessansecu_cert_get_attribute";
  if (certificate == nullptr || name == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no certificate or no name");
  }
  const std::string_view attribute(name, nameLength);
  if (attribute != "SERIALNO" && attribute != "VALIDITY" && attribute != "ALGID" &&
      attribute != "FINGERPRINT" && attribute != "KEYTYPE") {
    return fail(function, VC_E_UNKNOWN_NAME, "unknown attribute");
  }
  BIO* out = BIO_new(BIO_s_mem());
  if (out == nullptr) return failWithLibrary(function, VC_E_NOMEM, "BIO_new");
  if (!printAttribute(attribute, x509Of(certificate), out)) {
    BIO_free(out);
    return failWithLibrary(function, VC_E_FAILURE, "cannot print the attribute");
  }
  char* printed = nullptr;
  const long printedLength = BIO_get_mem_data(out, &printed);
  const std::int32_t result =
      putText(function, printed, static_cast<std::size_t>(printedLength), text, length);
  BIO_free(out);
  ERR_clear_error();
  return result;
}
