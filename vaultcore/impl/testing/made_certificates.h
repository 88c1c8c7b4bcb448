// Test support: certificates made with OpenSSL in the test process, as DER,
// with the names, extensions and validity a test asks for (extensions as
// OpenSSL's configuration text, or their DER as they stand, broken ones
// among them), self-signed with a P-256 key; and one decoded by the
// library's entry.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vaultcore/impl/testing/entries.h"

namespace vaultcore::testing {

using Bytes = std::vector<std::uint8_t>;

struct CertificateRecipe {
  // Name entries in order, (short name, UTF-8 value).
  std::vector<std::pair<std::string, std::string>> subject{{"CN", "made.calder.test"}};
  // Extensions as OpenSSL's configuration text ("subjectAltName",
  // "DNS:a,IP:1.2.3.4").
  std::vector<std::pair<std::string, std::string>> extensions;
  // Extensions by their NID with their DER content as it stands.
  std::vector<std::pair<int, Bytes>> rawExtensions;
  // notBefore as an ASN.1 UTCTime's bytes as they stand (empty: now).
  std::string notBefore;
};

// The DER of a self-signed certificate of `recipe`; empty (and a failure
// of the test) when OpenSSL refused.
inline Bytes makeCertificate(const CertificateRecipe& recipe) {
  Bytes der;
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  X509_NAME* name = X509_NAME_new();
  bool ok = key != nullptr && x509 != nullptr && name != nullptr &&
            X509_set_version(x509, X509_VERSION_3) == 1 &&
            ASN1_INTEGER_set(X509_get_serialNumber(x509), 0x1234) == 1;
  for (const auto& [field, value] : recipe.subject) {
    ok = ok && X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char*>(value.data()),
                                          static_cast<int>(value.size()), -1, 0) == 1;
  }
  ok = ok && X509_set_subject_name(x509, name) == 1 && X509_set_issuer_name(x509, name) == 1 &&
       X509_gmtime_adj(X509_getm_notBefore(x509), 0) != nullptr &&
       X509_gmtime_adj(X509_getm_notAfter(x509), 86400) != nullptr &&
       X509_set_pubkey(x509, key) == 1;
  if (ok && !recipe.notBefore.empty()) {
    ok = ASN1_STRING_set(X509_getm_notBefore(x509), recipe.notBefore.data(),
                         static_cast<int>(recipe.notBefore.size())) == 1;
  }
  for (const auto& [extension, value] : recipe.extensions) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    X509_EXTENSION* made =
        X509V3_EXT_nconf(nullptr, &context, extension.c_str(), value.c_str());
    ok = ok && made != nullptr && X509_add_ext(x509, made, -1) == 1;
    X509_EXTENSION_free(made);
  }
  for (const auto& [nid, content] : recipe.rawExtensions) {
    ASN1_OCTET_STRING* octets = ASN1_OCTET_STRING_new();
    ok = ok && octets != nullptr &&
         ASN1_OCTET_STRING_set(octets, content.data(), static_cast<int>(content.size())) == 1;
    X509_EXTENSION* made =
        ok ? X509_EXTENSION_create_by_NID(nullptr, nid, 0, octets) : nullptr;
    ok = ok && made != nullptr && X509_add_ext(x509, made, -1) == 1;
    X509_EXTENSION_free(made);
    ASN1_OCTET_STRING_free(octets);
  }
  ok = ok && X509_sign(x509, key, EVP_sha256()) > 0;
  unsigned char* out = nullptr;
  const int length = ok ? i2d_X509(x509, &out) : -1;
  if (length > 0) der.assign(out, out + length);
  OPENSSL_free(out);
  X509_NAME_free(name);
  X509_free(x509);
  EVP_PKEY_free(key);
  EXPECT_FALSE(der.empty()) << "OpenSSL did not make the certificate";
  return der;
}

// A certificate decoded by the library, freed through it.
class DecodedCertificate {
 public:
  explicit DecodedCertificate(const Bytes& der) {
    EXPECT_EQ(tessansecu_decode_cert(der.data(), static_cast<std::uint32_t>(der.size()),
                                     &certificate_),
              VC_CERT_OK);
  }
  ~DecodedCertificate() {
    if (certificate_ != nullptr) tessansecu_free_cert(certificate_);
  }
  DecodedCertificate(const DecodedCertificate&) = delete;
  DecodedCertificate& operator=(const DecodedCertificate&) = delete;
  const VcCertificate* get() const noexcept { return certificate_; }

 private:
  VcCertificate* certificate_ = nullptr;
};

}  // namespace vaultcore::testing
