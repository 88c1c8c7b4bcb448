// The signing of a PSE's own certificate by another PSE
// (tessanssf_profile_sign): a server certificate for the same subject and
// key, issued by the signer's own certificate.
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <string>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/tls_objects.h"

using namespace vaultcore;
using namespace vaultcore::impl;

namespace {

// Adds the extension `nid` with the configuration text `value`.
bool addExtension(X509* x509, const X509* issuer, int nid, const std::string& value) {
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, const_cast<X509*>(issuer), x509, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value.c_str());
  const bool added = extension != nullptr && X509_add_ext(x509, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// "a,b" as "DNS:a,DNS:b"; false for an empty name or one with a character
// that would change the extension's text.
bool dnsList(const char* names, std::string& out) {
  std::string rest(names);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string name = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    if (name.empty() || name.find_first_of(":= \t\r\n") != std::string::npos) return false;
    if (!out.empty()) out += ',';
    out += "DNS:" + name;
  }
  return true;
}

}  // namespace

VC_EXPORT std::int32_t tessanssf_profile_sign(VcPse* pse, const VcPse* signer,
                                              const char* validUntil, const char* dnsNames) {
  const char* function = "tessanssf_profile_sign";
  if (checkedTls(pse) == nullptr || checkedTls(signer) == nullptr || validUntil == nullptr) {
    return fail(function, VC_E_INVALID_ARGUMENT, "no PSE, no signer or no end of validity");
  }
  if (pse->own == nullptr || pse->key == nullptr) {
    return fail(function, VC_E_NO_KEY, "the PSE to sign has no own certificate and key");
  }
  if (signer->own == nullptr || signer->key == nullptr) {
    return fail(function, VC_E_NO_KEY, "the signer has no own certificate and key");
  }
  std::string names;
  if (dnsNames != nullptr && !dnsList(dnsNames, names)) {
    return fail(function, VC_E_INVALID_ARGUMENT, "a DNS name that cannot be used");
  }
  ASN1_TIME* end = ASN1_TIME_new();
  if (end == nullptr || ASN1_TIME_set_string_X509(end, validUntil) != 1) {
    ASN1_TIME_free(end);
    return fail(function, VC_E_INVALID_ARGUMENT, "the end of validity is no time");
  }
  const LibraryState* s = state();
  OSSL_LIB_CTX* context = s != nullptr ? s->context : nullptr;
  X509* x509 = X509_new_ex(context, nullptr);
  bool ok = x509 != nullptr && setRandomSerial(x509, context) &&
            X509_set_version(x509, X509_VERSION_3) == 1 &&
            X509_set_subject_name(x509, X509_get_subject_name(pse->own)) == 1 &&
            X509_set_issuer_name(x509, X509_get_subject_name(signer->own)) == 1 &&
            X509_gmtime_adj(X509_getm_notBefore(x509), 0) != nullptr &&
            X509_set1_notAfter(x509, end) == 1 && X509_set_pubkey(x509, pse->key) == 1 &&
            addExtension(x509, signer->own, NID_basic_constraints, "critical,CA:FALSE") &&
            addExtension(x509, signer->own, NID_ext_key_usage, "serverAuth") &&
            addExtension(x509, signer->own, NID_authority_key_identifier, "keyid") &&
            (names.empty() || addExtension(x509, signer->own, NID_subject_alt_name, names));
  ok = ok && X509_sign(x509, signer->key, EVP_sha256()) > 0;
  ASN1_TIME_free(end);
  if (!ok) {
    X509_free(x509);
    return failWithLibrary(function, VC_E_FAILURE, "signing the certificate");
  }
  X509_free(pse->own);
  pse->own = x509;
  ERR_clear_error();
  return VC_OK;
}
