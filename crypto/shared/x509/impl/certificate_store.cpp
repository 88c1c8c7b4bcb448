#include "crypto/shared/x509/certificate_store.h"

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/provider_type_slots.h"

namespace Crypto::X509 {
namespace {

// The stores of both providers come with the TLS code; until then, none.
Provider::ProviderTypeSlots<CertificateStoreMaker> makers{nullptr, nullptr};

}  // namespace

CertificateStoreMaker getCertificateStoreMaker(Provider::Type provider) noexcept {
  return makers.get(provider);
}

CertificateStoreMaker setCertificateStoreMaker(Provider::Type provider,
                                               CertificateStoreMaker maker) noexcept {
  return makers.set(provider, maker);
}

CertificateStore::Handle CertificateStore::createInstance(Provider::Type provider, const char* name,
                                                          zqtc::allocator& a) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "ENTER CertificateStore::createInstance (type=" << static_cast<std::int32_t>(provider)
      << ", store=" << (name != nullptr ? name : "") << ")";
  const CertificateStoreMaker maker = makers.get(provider);
  if (maker == nullptr) return Handle();
  return Handle::adopt(maker(name, a));
}

CertificateStore::CertificateStore(const char* name, zqtc::allocator& a)
    : allocated_refcounted(a), m_Name(name != nullptr ? name : "", a),
      m_Location(name != nullptr ? name : "", a) {}

void CertificateStore::notImplemented(const char* file, std::int32_t line) {
  Diagnose::AssertError::triggerNotImplemented(file, line);
}

Certificate::Handle CertificateStore::getOwnCertificate() { notImplemented(); }
Certificate::Handle CertificateStore::getRootCertificate() { notImplemented(); }
bool CertificateStore::importPKCS12(const void*, std::uint64_t, const zqtc::string&) {
  notImplemented();
}
bool CertificateStore::importPKCS12(const void* data, std::uint64_t length) {
  return importPKCS12(data, length, zqtc::string(get_allocator()));
}
bool CertificateStore::exportPKCS12(const zqtc::string&, const zqtc::string&, const char*) {
  notImplemented();
}
bool CertificateStore::signCertificate(CertificateStore&, const zqtc::string&,
                                       const zqtc::vector<zqtc::string>&) {
  notImplemented();
}
bool CertificateStore::signCertificate(CertificateStore&) { notImplemented(); }
bool CertificateStore::verifyECDSASignature(const Buffer&, const Buffer&, const Buffer&,
                                            Provider::HashType) {
  notImplemented();
}
void CertificateStore::getTrustedCertificates(zqtc::vector<Certificate::Handle>&) {
  notImplemented();
}
bool CertificateStore::importCert(const void*, std::uint64_t) { notImplemented(); }
bool CertificateStore::createSelfSignedCertificate(const char*) { notImplemented(); }
bool CertificateStore::getCertificateAndKeyAsPEM(Buffer&) { notImplemented(); }
Certificate::Handle CertificateStore::getCertificate(const char*) { notImplemented(); }
bool CertificateStore::verifyCertificate(const Certificate::Handle&,
                                         const zqtc::vector<Certificate::Handle>&) {
  notImplemented();
}
bool CertificateStore::signData(const void*, std::uint64_t, zqtc::string&, Provider::HashType,
                                Provider::SignType) {
  notImplemented();
}
bool CertificateStore::verifySignature(const void*, std::uint64_t, const void*, std::uint64_t,
                                       const zqtc::string&, Provider::HashType,
                                       Provider::SignType) {
  notImplemented();
}
bool CertificateStore::cleanup() { notImplemented(); }
bool CertificateStore::open() { notImplemented(); }
void CertificateStore::close() { notImplemented(); }

}  // namespace Crypto::X509
