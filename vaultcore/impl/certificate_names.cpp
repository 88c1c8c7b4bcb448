// The certificate name entries: the subject and issuer as one line of text
// and their common names, and the DNS names of the subject-alternative-name
// extension (tessansecu_cert_from_list).
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstring>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace vaultcore::impl {

std::int32_t putText(const char* function, const char* text, std::size_t length, char* out,
                     std::uint32_t* size) noexcept {
  if (size == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no length");
  if (out == nullptr || length >= *size) {
    *size = static_cast<std::uint32_t>(length);
    return VC_E_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
  *size = static_cast<std::uint32_t>(length);
  return VC_OK;
}

}  // namespace vaultcore::impl

namespace {

std::int32_t namePart(const char* function, const X509_NAME* name, std::int32_t part, char* text,
                      std::uint32_t* length) noexcept {
  if (name == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no certificate");
  if (part == VC_DN_TEXT) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr) return failWithLibrary(function, VC_E_NOMEM, "BIO_new");
    std::int32_t result = VC_E_FAILURE;
    if (X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
      char* data = nullptr;
      const long size = BIO_ctrl(out, BIO_CTRL_INFO, 0, static_cast<void*>(&data));
      result = putText(function, data, static_cast<std::size_t>(size), text, length);
    }
    BIO_free(out);
    return result;
  }
  if (part != VC_DN_COMMON_NAME) return fail(function, VC_E_INVALID_ARGUMENT, "unknown part");
  const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (at < 0) return VC_E_UNKNOWN_NAME;
  unsigned char* utf8 = nullptr;
  const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
  if (size < 0) return failWithLibrary(function, VC_E_BAD_DATA, "ASN1_STRING_to_UTF8");
  const std::int32_t result =
      putText(function, reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(size), text,
              length);
  OPENSSL_free(utf8);
  return result;
}

}  // namespace

VC_EXPORT std::int32_t tessansecu_dn_get_subject(const VcCertificate* certificate,
                                                 std::int32_t part, char* text,
                                                 std::uint32_t* length) {
  return namePart("tessansecu_dn_get_subject",
                  certificate != nullptr ? X509_get_subject_name(x509Of(certificate)) : nullptr,
                  part, text, length);
}

VC_EXPORT std::int32_t tessansecu_dn_get_issuer(const VcCertificate* certificate,
                                                std::int32_t part, char* text,
                                                std::uint32_t* length) {
  return namePart("tessansecu_dn_get_issuer",
                  certificate != nullptr ? X509_get_issuer_name(x509Of(certificate)) : nullptr,
                  part, text, length);
}

VC_EXPORT std::int32_t tessansecu_cert_from_list(const VcCertificate* certificate,
                                                 std::uint32_t index, char* text,
                                                 std::uint32_t* length) {
  const char* function = "tessansecu_cert_from_list";
  if (certificate == nullptr) return fail(function, VC_E_INVALID_ARGUMENT, "no certificate");
  int found = -1;  // -1 none, -2 more than one, else the extension's critical flag
  auto* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(x509Of(certificate), NID_subject_alt_name, &found, nullptr));
  // An extension that is there but cannot be read tells nothing of the
  // names: it is no certificate without them.
  if (names == nullptr && found != -1) {
    ERR_clear_error();
    return fail(function, VC_E_BAD_DATA,
                found == -2 ? "the subject alternative names stand in more than one extension"
                            : "the subject alternative name extension does not decode");
  }
  std::int32_t result = VC_E_UNKNOWN_NAME;
  std::uint32_t seen = 0;
  for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names, i);
    if (entry->type != GEN_DNS || seen++ != index) continue;
    const ASN1_STRING* dns = entry->d.dNSName;
    result = putText(function, reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                     static_cast<std::size_t>(ASN1_STRING_length(dns)), text, length);
    break;
  }
  GENERAL_NAMES_free(names);
  ERR_clear_error();
  return result;
}
