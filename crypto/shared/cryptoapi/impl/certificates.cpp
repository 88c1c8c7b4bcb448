#include "crypto/shared/cryptoapi/certificates.h"

#include "crypto/shared/openssl/openssl_calls.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "crypto/shared/cryptoapi/impl/certificate_data.h"
#include "crypto/shared/cryptoapi/last_error.h"

namespace Crypto::CryptoApi {

namespace {

constexpr std::uint32_t kMarker = kCertificateMarker;

// The DNS entries of the certificate's subject-alternative-name extension.
std::vector<std::string> dnsNamesOf(X509* certificate) {
  std::vector<std::string> result;
  auto* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* entry = sk_GENERAL_NAME_value(names, i);
    if (entry->type != GEN_DNS) continue;
    const ASN1_STRING* dns = entry->d.dNSName;
    result.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                        static_cast<std::size_t>(ASN1_STRING_length(dns)));
  }
  GENERAL_NAMES_free(names);
  return result;
}

}  // namespace

bool createCertificateContext(const void* der, std::uint32_t length,
                              CertificateHandle& certificate) noexcept {
  certificate = nullptr;
  if (der == nullptr || length == 0 || length > INT_MAX) return failWith(Error::InvalidParameter);
  const auto* at = static_cast<const unsigned char*>(der);
  X509* decoded = d2i_X509(nullptr, &at, static_cast<long>(length));
  if (decoded == nullptr || at != static_cast<const unsigned char*>(der) + length) {
    X509_free(decoded);
    return failWith(Error::BadData);
  }
  unsigned char* encoded = nullptr;
  const int encodedLength = i2d_X509(decoded, &encoded);
  CertificateData* made = nullptr;
  try {
    if (encodedLength > 0) {
      made = new CertificateData{kMarker, decoded, encoded,
                                 static_cast<std::uint32_t>(encodedLength), dnsNamesOf(decoded)};
    }
  } catch (const std::bad_alloc&) {
    made = nullptr;
  }
  if (made == nullptr) {
    OPENSSL_free(encoded);
    X509_free(decoded);
    return failWith(Error::NoMemory);
  }
  certificate = made;
  return true;
}

bool freeCertificateContext(CertificateHandle certificate) noexcept {
  if (certificate == nullptr || certificate->marker != kMarker) {
    return failWith(Error::InvalidHandle);
  }
  certificate->marker = 0;
  OPENSSL_free(certificate->der);
  X509_free(certificate->certificate);
  delete certificate;
  return true;
}

bool certificateEncoded(CertificateHandle certificate, const std::uint8_t*& der,
                        std::uint32_t& length) noexcept {
  if (certificate == nullptr || certificate->marker != kMarker) {
    return failWith(Error::InvalidHandle);
  }
  der = certificate->der;
  length = certificate->length;
  return true;
}

bool certificateName(CertificateHandle certificate, bool issuer, char* text, std::uint32_t size,
                     char* commonName, std::uint32_t commonNameSize,
                     std::uint32_t& commonNameLength, bool& hasCommonName) noexcept {
  hasCommonName = false;
  commonNameLength = 0;
  if (certificate == nullptr || certificate->marker != kMarker || text == nullptr || size == 0 ||
      commonName == nullptr || commonNameSize == 0) {
    return failWith(Error::InvalidParameter);
  }
  text[0] = '\0';
  commonName[0] = '\0';
  const X509_NAME* name = issuer ? X509_get_issuer_name(certificate->certificate)
                                 : X509_get_subject_name(certificate->certificate);
  BIO* out = BIO_new(BIO_s_mem());
  if (out == nullptr) return failWith(Error::NoMemory);
  if (X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
    const int got = BIO_read(out, text, static_cast<int>(size - 1));
    text[got > 0 ? got : 0] = '\0';
  }
  BIO_free(out);
  // The relative names from the last to the first, each by its first
  // attribute: the first of those that is a common name.
  for (int at = X509_NAME_entry_count(name) - 1; at >= 0; --at) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, at);
    if (at > 0 && X509_NAME_ENTRY_set(X509_NAME_get_entry(name, at - 1)) ==
                      X509_NAME_ENTRY_set(entry)) {
      continue;  // not the first attribute of its relative name
    }
    if (OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)) != NID_commonName) continue;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(entry);
    const auto length = static_cast<std::uint32_t>(ASN1_STRING_length(value));
    const std::uint32_t kept = length < commonNameSize ? length : commonNameSize - 1;
    std::memcpy(commonName, ASN1_STRING_get0_data(value), kept);
    commonName[kept] = '\0';
    commonNameLength = kept;
    hasCommonName = true;
    break;
  }
  return true;
}

bool certificateDnsName(CertificateHandle certificate, std::uint32_t index, const char*& name,
                        std::uint32_t& length) noexcept {
  name = nullptr;
  length = 0;
  if (certificate == nullptr || certificate->marker != kMarker) {
    return failWith(Error::InvalidHandle);
  }
  if (index >= certificate->dnsNames.size()) return false;
  name = certificate->dnsNames[index].data();
  length = static_cast<std::uint32_t>(certificate->dnsNames[index].size());
  return true;
}

}  // namespace Crypto::CryptoApi
