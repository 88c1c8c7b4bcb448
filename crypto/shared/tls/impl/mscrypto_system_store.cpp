#include "crypto/shared/tls/mscrypto_system_store.h"

#include "crypto/shared/tls/impl/openssl_certificate.h"

#include "crypto/shared/openssl/openssl_calls.h"

#include <cstdlib>

#include "basisclient/diagnose/trace_stream.h"
#include "basisclient/text.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/x509/mscrypto_certificate.h"
#include "zqt/base/exception.h"

namespace Crypto::X509::MSCrypto {
namespace {

// The system bundle: SSL_CERT_FILE when set, else OpenSSL's default file.
const char* bundleFile() noexcept {
  const char* named = std::getenv(X509_get_default_cert_file_env());
  return named != nullptr && *named != '\0' ? named : X509_get_default_cert_file();
}

[[noreturn]] void storeNameUnknown() {
  zqtc::exception e(__FILE__, __LINE__, ErrorX509StoreNameUnknown());
  zqtc::raise_exception(e);
}

// The reason of a failed chain check as the system's chain engine words
// it; null for a reason it has no single word for.
const char* chainFault(int error) noexcept {
  switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "Certificate or certificate chain not time-valid.";
    case X509_V_ERR_CERT_REVOKED:
      return "Certificate or certificate chain revoked.";
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return "Certificate or certificate chain has invalid signature.";
    case X509_V_ERR_INVALID_PURPOSE:
      return "Certificate or certificate chain not valid for usage.";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return "Certificate or certificate chain has untrusted root.";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
      return "Certificate chain is incomplete.";
    default:
      return nullptr;
  }
}

::X509* toX509(const X509::Certificate& certificate, zqtc::allocator& a) {
  DynamicBuffer der(a);
  certificate.getEncoded(der);
  const unsigned char* at = der.data();
  return d2i_X509(nullptr, &at, static_cast<long>(der.size()));
}

}  // namespace

Certificate::Handle certificateOf(::X509* x509, zqtc::allocator& a) {
  const Provider::MSCryptoAPI& table = Provider::MSCryptoAPI::getInstance();
  if (x509 == nullptr || !table.isLoaded()) return Certificate::Handle();
  unsigned char* der = nullptr;
  const int length = i2d_X509(x509, &der);
  CryptoApi::CertificateHandle context = nullptr;
  const bool made = length > 0 && table.entries().createCertificateContext(
                                      der, static_cast<std::uint32_t>(length), context);
  OPENSSL_free(der);
  if (!made) return Certificate::Handle();
  return Certificate::Handle::adopt(zqtc::new_object<MSCrypto::Certificate>(a, context, table, a));
}

Certificate::Handle CertificateStore::getOwnCertificate() {
  if (m_Location.empty()) storeNameUnknown();
  return Certificate::Handle();
}

bool CertificateStore::createSelfSignedCertificate(const char*) {
  if (m_Location.empty()) storeNameUnknown();
  return false;
}

bool CertificateStore::importPKCS12(const void*, std::uint64_t, const zqtc::string&) {
  if (m_Location.empty()) storeNameUnknown();
  return false;
}

bool CertificateStore::cleanup() {
  if (m_Location.empty()) storeNameUnknown();
  return !holdsTrust();
}

bool CertificateStore::holdsTrust() const noexcept {
  return Basis::strcasecmp(m_Location.c_str(), "ROOT") == 0 ||
         Basis::strcasecmp(m_Location.c_str(), "CA") == 0;
}

void CertificateStore::getTrustedCertificates(zqtc::vector<Certificate::Handle>& out) {
  if (!holdsTrust()) return;
  BIO* file = BIO_new_file(bundleFile(), "r");
  if (file == nullptr) return;
  while (::X509* x509 = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
    Certificate::Handle certificate = certificateOf(x509, get_allocator());
    X509_free(x509);
    if (certificate) out.push_back(certificate);
  }
  BIO_free(file);
}

Certificate::Handle CertificateStore::getCertificate(const char* subject) {
  zqtc::vector<Certificate::Handle> all(get_allocator());
  getTrustedCertificates(all);
  for (const Certificate::Handle& certificate : all) {
    const Principal::Handle name = certificate->getSubject();
    if (name && subject != nullptr && name->toString() == subject) return certificate;
  }
  return Certificate::Handle();
}

bool CertificateStore::verifyCertificate(const Certificate::Handle& certificate,
                                         const zqtc::vector<Certificate::Handle>& offered) {
  if (!certificate) return false;
  X509_STORE* trust = X509_STORE_new();
  STACK_OF(X509)* chain = sk_X509_new_null();
  X509_STORE_CTX* check = X509_STORE_CTX_new();
  ::X509* leaf = toX509(*certificate, get_allocator());
  bool verified = false;
  if (trust != nullptr && chain != nullptr && check != nullptr && leaf != nullptr &&
      X509_STORE_set_default_paths(trust) == 1) {
    for (const Certificate::Handle& more : offered) {
      if (::X509* x509 = more ? toX509(*more, get_allocator()) : nullptr) {
        if (sk_X509_push(chain, x509) == 0) X509_free(x509);
      }
    }
    verified = X509_STORE_CTX_init(check, trust, leaf, chain) == 1 && X509_verify_cert(check) == 1;
    if (!verified) {
      if (const char* fault = chainFault(X509_STORE_CTX_get_error(check))) {
        DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << fault;
      }
    }
  }
  X509_STORE_CTX_free(check);
  X509_free(leaf);
  sk_X509_pop_free(chain, OpenSsl::entries().X509_free);  // a function, not a call
  X509_STORE_free(trust);
  return verified;
}

X509::CertificateStore* makeSystemStore(const char* name, zqtc::allocator& a) {
  return zqtc::new_object<CertificateStore>(a, name, a);
}

}  // namespace Crypto::X509::MSCrypto
