#include "crypto/shared/tls/vaultcore_pse_store.h"

#include <unistd.h>

#include <cstring>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/tls/certificate_validator.h"
#include "crypto/shared/tls/ecdsa_signature.h"
#include "crypto/shared/tls/impl/vaultcore_library_entry.h"
#include "crypto/shared/tls/pem_text.h"
#include "crypto/shared/x509/vaultcore_certificate.h"
#include "crypto/shared/x509/vaultcore_hash_name.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;

using SSL::impl::entryOf;

[[noreturn]] void refuse(const char* text) {
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  zqtc::raise_exception(e);
}

// The hashes of the store's signatures (MD5 is not one of them).
const char* hashName(Provider::HashType hash) noexcept {
  return hash == Provider::HashType::MD5 ? nullptr : libraryHashName(hash);
}

}  // namespace

PseCertificateStore::PseCertificateStore(const char* name, zqtc::allocator& a)
    : CertificateStore(name, a), library_(Provider::VaultcoreLib::getInstance()) {}

PseCertificateStore::~PseCertificateStore() {
  if (pse_ != nullptr) {
    if (auto release =
            library_.function<vaultcore::tessanpse_mem_free_fn>(Entry::tessanpse_mem_free)) {
      release(pse_);
    }
  }
}

bool PseCertificateStore::ensurePse() {
  if (pse_ != nullptr) return true;
  return entryOf<vaultcore::tessanpse_mem_new_fn>(library_, Entry::tessanpse_mem_new)(&pse_) ==
         vaultcore::VC_OK;
}

bool PseCertificateStore::hasPrivateKey() const {
  return pse_ != nullptr &&
         entryOf<vaultcore::tessanpse_mem_list_fn>(library_, Entry::tessanpse_mem_list)(pse_) == 1;
}

void PseCertificateStore::certificatesOf(std::int32_t kind,
                                         zqtc::vector<Certificate::Handle>& out) const {
  if (pse_ == nullptr) return;
  auto find = entryOf<vaultcore::tessanpse_mem_find_cert_fn>(library_, Entry::tessanpse_mem_find_cert);
  vaultcore::VcCertificate* found = nullptr;
  for (std::uint32_t i = 0; find(pse_, kind, i, &found) == vaultcore::VC_OK; ++i) {
    out.push_back(Certificate::Handle::adopt(zqtc::new_object<Vaultcore::Certificate>(
        get_allocator(), found, library_, get_allocator())));
  }
}

Certificate::Handle PseCertificateStore::getOwnCertificate() {
  if (!ensurePse()) return Certificate::Handle();
  zqtc::vector<Certificate::Handle> own(get_allocator());
  certificatesOf(vaultcore::VC_PSE_OWN, own);
  return own.empty() ? Certificate::Handle() : own[0];
}

void PseCertificateStore::getTrustedCertificates(zqtc::vector<Certificate::Handle>& out) {
  if (ensurePse()) certificatesOf(vaultcore::VC_PSE_TRUSTED, out);
}

bool PseCertificateStore::importCert(const void* der, std::uint64_t length) {
  if (der == nullptr || length == 0 || length > 0xFFFFFFFFu || !ensurePse()) return false;
  auto add = entryOf<vaultcore::tessanpse_mem_add_cert_fn>(library_, Entry::tessanpse_mem_add_cert);
  if (add(pse_, vaultcore::VC_PSE_TRUSTED, static_cast<const std::uint8_t*>(der),
          static_cast<std::uint32_t>(length)) != vaultcore::VC_OK) {
    return false;
  }
  return persist();
}

namespace {

// The length of the DER SEQUENCE `data` starts with (its header included);
// 0 when it does not start with one of a definite length.
std::uint64_t derSequenceLength(const std::uint8_t* data) {
  if (data[0] != 0x30) return 0;
  if (data[1] < 0x80) return data[1] + 2u;
  const unsigned count = data[1] - 0x80u;
  if (count == 0 || count > 4) return 0;
  std::uint64_t length = 0;
  for (unsigned i = 0; i < count; ++i) length = (length << 8) | data[2 + i];
  return length + 2 + count;
}

}  // namespace

bool PseCertificateStore::importPKCS12(const void* data, std::uint64_t length,
                                       const zqtc::string& password) {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  if (data == nullptr) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (length == 0) length = derSequenceLength(bytes);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "length: " << length;
  if (length == 0 || length > 0xFFFFFFFFu || !ensurePse()) return false;
  auto import =
      entryOf<vaultcore::tessanssf_pkcs12_import_fn>(library_, Entry::tessanssf_pkcs12_import);
  if (import(pse_, bytes, static_cast<std::uint32_t>(length), password.c_str()) !=
      vaultcore::VC_OK) {
    zqtc::string reason(get_allocator());
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "import certificate failed: " << reason.c_str();
    return false;
  }
  return persist();
}

bool PseCertificateStore::exportPKCS12(const zqtc::string& pin, const zqtc::string& password,
                                       const char* path) {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "PSE file path: " << (getName() != nullptr ? getName() : "");
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "PKCS12 file path: " << (path != nullptr ? path : "");
  if (!pin.empty() || path == nullptr || !ensurePse()) return false;
  auto exportFile =
      entryOf<vaultcore::tessanssf_pkcs12_export_fn>(library_, Entry::tessanssf_pkcs12_export);
  const std::int32_t result = exportFile(pse_, password.c_str(), path);
  if (result == vaultcore::VC_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Successfully exported PKCS12 store.";
    return true;
  }
  if (result == vaultcore::VC_E_STATE) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Export PKCS12 failed (FILE_ALREADY_EXISTS)";
  } else {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Export PKCS12 failed with ret: " << result;
  }
  return false;
}

bool PseCertificateStore::createSelfSignedCertificate(const char* subject) {
  if (subject == nullptr || !ensurePse()) return false;
  auto create =
      entryOf<vaultcore::tessanssf_request_create_fn>(library_, Entry::tessanssf_request_create);
  if (create(pse_, subject, 2048, 3650) != vaultcore::VC_OK) return false;
  return persist();
}

bool PseCertificateStore::getCertificateAndKeyAsPEM(Buffer&) {
  // The private key stays inside the library.
  return false;
}

Certificate::Handle PseCertificateStore::getCertificate(const char* subject) {
  if (subject == nullptr || !ensurePse()) return Certificate::Handle();
  zqtc::vector<Certificate::Handle> all(get_allocator());
  certificatesOf(vaultcore::VC_PSE_OWN, all);
  certificatesOf(vaultcore::VC_PSE_CHAIN, all);
  certificatesOf(vaultcore::VC_PSE_TRUSTED, all);
  for (const Certificate::Handle& certificate : all) {
    const Principal::Handle name = certificate->getSubject();
    if (name && name->toString() == subject) return certificate;
  }
  return Certificate::Handle();
}

Certificate::Handle PseCertificateStore::getRootCertificate() {
  if (!ensurePse()) return Certificate::Handle();
  zqtc::vector<Certificate::Handle> chain(get_allocator());
  certificatesOf(vaultcore::VC_PSE_OWN, chain);
  certificatesOf(vaultcore::VC_PSE_CHAIN, chain);
  for (const Certificate::Handle& certificate : chain) {
    const Principal::Handle subject = certificate->getSubject();
    const Principal::Handle issuer = certificate->getIssuer();
    if (subject && issuer && subject->equals(*issuer)) return certificate;
  }
  return Certificate::Handle();
}

bool PseCertificateStore::verifyCertificate(const Certificate::Handle& certificate,
                                            const zqtc::vector<Certificate::Handle>& offered) {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  if (certificate) ensurePse();
  return CertificateValidator(get_allocator(), pse_, verification_, library_)
      .verify(certificate, offered);
}

bool PseCertificateStore::signData(const void* data, std::uint64_t length,
                                   zqtc::string& signature, Provider::HashType hash) {
  const char* name = hashName(hash);
  if (name == nullptr || length > 0xFFFFFFFFu || !ensurePse()) return false;
  auto sign = entryOf<vaultcore::tessanssf_sign_data_fn>(library_, Entry::tessanssf_sign_data);
  std::uint32_t size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (sign(pse_, name, bytes, static_cast<std::uint32_t>(length), nullptr, &size) !=
          vaultcore::VC_E_BUFFER_TOO_SMALL ||
      size == 0) {
    return false;
  }
  signature.resize(size);
  if (sign(pse_, name, bytes, static_cast<std::uint32_t>(length),
           reinterpret_cast<std::uint8_t*>(signature.begin()), &size) != vaultcore::VC_OK) {
    signature.clear();
    return false;
  }
  signature.resize(size);
  return true;
}

bool PseCertificateStore::verifySignature(const void* data, std::uint64_t length,
                                          const void* signature, std::uint64_t signatureLength,
                                          const zqtc::string& signer, Provider::HashType hash) {
  const char* name = hashName(hash);
  if (name == nullptr || length > 0xFFFFFFFFu || signatureLength > 0xFFFFFFFFu) return false;
  const Certificate::Handle certificate =
      signer.empty() ? getOwnCertificate() : getCertificate(signer.c_str());
  auto* own = dynamic_cast<const Vaultcore::Certificate*>(certificate.get());
  if (own == nullptr) return false;
  return entryOf<vaultcore::tessanssf_verify_data_fn>(library_, Entry::tessanssf_verify_data)(
             own->getNativeHandle(), name, static_cast<const std::uint8_t*>(data),
             static_cast<std::uint32_t>(length), static_cast<const std::uint8_t*>(signature),
             static_cast<std::uint32_t>(signatureLength)) == vaultcore::VC_OK;
}

bool PseCertificateStore::verifyECDSASignature(const Buffer& r, const Buffer& s, const Buffer& data,
                                               Provider::HashType hash) {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  DynamicBuffer der(get_allocator());
  if (!SSL::encodeEcdsaSignature(r.data(), r.size(), s.data(), s.size(), der)) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "wrong ECDSA signature: len(r)=" << static_cast<std::uint64_t>(r.size())
        << " len(s)=" << static_cast<std::uint64_t>(s.size());
    return false;
  }
  zqtc::vector<Certificate::Handle> candidates(get_allocator());
  if (ensurePse()) {
    certificatesOf(vaultcore::VC_PSE_CHAIN, candidates);
    certificatesOf(vaultcore::VC_PSE_TRUSTED, candidates);
    certificatesOf(vaultcore::VC_PSE_OWN, candidates);
  }
  if (candidates.empty()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "no certificates found to verify the signature";
    return false;
  }
  const zqtc::vector<Certificate::Handle> noOffered(get_allocator());
  for (const Certificate::Handle& candidate : candidates) {
    const PublicKey::Handle key = candidate->getPublicKey();
    if (!key) continue;
    PublicKey::HashContext* context = nullptr;
    key->createHashContext(context, hash);
    if (context == nullptr) {
      zqtc::bad_alloc e(__FILE__, __LINE__, "hash context");
      zqtc::raise_exception(e);
    }
    bool verified = false;
    try {
      key->updateHash(context, data.data(), data.size());
      verified = key->verifyHash(context, der.data(), der.size());
    } catch (...) {
      key->releaseHashContext(context);
      throw;
    }
    key->releaseHashContext(context);
    if (verified && verifyCertificate(candidate, noOffered)) return true;
  }
  return false;
}

bool PseCertificateStore::signCertificate(CertificateStore& toSign, const zqtc::string& validUntil,
                                          const zqtc::vector<zqtc::string>& dnsNames) {
  return sign(toSign, validUntil.c_str(), dnsNames);
}

bool PseCertificateStore::signCertificate(CertificateStore& toSign) {
  return sign(toSign, "20380101020001Z", zqtc::vector<zqtc::string>(get_allocator()));
}

bool PseCertificateStore::sign(CertificateStore& toSign, const char* validUntil,
                               const zqtc::vector<zqtc::string>& dnsNames) {
  auto signProfile =
      entryOf<vaultcore::tessanssf_profile_sign_fn>(library_, Entry::tessanssf_profile_sign);
  const Certificate::Handle issuer = getOwnCertificate();
  const char* target = toSign.getName() != nullptr ? toSign.getName() : "";
  const char* self = getName() != nullptr ? getName() : "";
  if (!issuer) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Can't sign " << target << " without an own certificate in " << self;
    return false;
  }
  auto* other = dynamic_cast<PseCertificateStore*>(&toSign);
  if (other == nullptr || !other->ensurePse()) return false;
  zqtc::string names(get_allocator());
  for (const zqtc::string& name : dnsNames) {
    if (!names.empty()) names.append(",");
    names.append(name);
  }
  if (!names.empty()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "Signing " << target << " with SANs=" << names.c_str();
  }
  const std::int32_t result = signProfile(other->pse_, pse_, validUntil, names.c_str());
  if (result != vaultcore::VC_OK || !other->persist()) {
    zqtc::string reason(get_allocator());
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Error signing " << target << " with " << self << " (rc=" << result
        << "): " << reason.c_str();
    return false;
  }
  // The signed store trusts its issuer.
  DynamicBuffer der(get_allocator());
  issuer->getEncoded(der);
  other->importCert(der.data(), der.size());
  return true;
}

// ---- The file-based store ----

FileBasedCertificateStore::FileBasedCertificateStore(const char* name, zqtc::allocator& a)
    : PseCertificateStore(name, a) {
  if (!m_Location.empty() && m_Location[0] == '/') return;
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  if (const char* directory = library_.getKeyFileDirectory()) {
    zqtc::string path(directory, a);
    path.append("/");
    path.append(m_Location);
    m_Location = path;
  }
}

bool FileBasedCertificateStore::openFile() {
  if (pse_ != nullptr) return true;
  if (m_Location.empty()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "open: Empty store name";
    return false;
  }
  auto openProfile =
      entryOf<vaultcore::tessanssf_profile_open_fn>(library_, Entry::tessanssf_profile_open);
  if (openProfile(m_Location.c_str(), nullptr, &pse_) != vaultcore::VC_OK) {
    zqtc::string reason(get_allocator());
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Could not load PSE file " << m_Location.c_str() << " " << reason.c_str();
    pse_ = nullptr;
    return false;
  }
  return true;
}

void FileBasedCertificateStore::open() { openFile(); }

bool FileBasedCertificateStore::ensurePse() { return openFile(); }

bool FileBasedCertificateStore::persist() {
  auto create =
      entryOf<vaultcore::tessanssf_profile_create_fn>(library_, Entry::tessanssf_profile_create);
  return create(m_Location.c_str(), nullptr, pse_) == vaultcore::VC_OK;
}

bool FileBasedCertificateStore::createSelfSignedCertificate(const char* subject) {
  // A missing file starts as an empty PSE.
  if (pse_ == nullptr && access(m_Location.c_str(), F_OK) != 0 &&
      !PseCertificateStore::ensurePse()) {
    return false;
  }
  return PseCertificateStore::createSelfSignedCertificate(subject);
}

bool FileBasedCertificateStore::signCertificate(CertificateStore&, const zqtc::string&,
                                                const zqtc::vector<zqtc::string>&) {
  notImplemented();
}

bool FileBasedCertificateStore::cleanup() {
  return !m_Location.empty() && unlink(m_Location.c_str()) == 0;
}

X509::CertificateStore* makeFileBasedStore(const char* name, zqtc::allocator& a) {
  return zqtc::new_object<FileBasedCertificateStore>(a, name, a);
}

// ---- The in-memory store ----

CertificateStore::Handle InMemCertificateStore::createInstance(const char* name,
                                                               zqtc::allocator& a) {
  return Handle::adopt(zqtc::new_object<InMemCertificateStore>(a, name, a));
}

CertificateStore::Handle InMemCertificateStore::createInstanceFromPEM(const char* name,
                                                                      std::string_view pem,
                                                                      zqtc::allocator& a) {
  zqtc::smartptr_handle<InMemCertificateStore> store =
      zqtc::smartptr_handle<InMemCertificateStore>::adopt(
          zqtc::new_object<InMemCertificateStore>(a, name, a));
  if (!store->ensurePse()) refuse("cannot create an in-memory PSE");
  zqtc::vector<PEM::Block> blocks(a);
  PEM::splitBlocks(pem, blocks);
  auto addCert =
      entryOf<vaultcore::tessanpse_mem_add_cert_fn>(store->library_, Entry::tessanpse_mem_add_cert);
  auto addKey =
      entryOf<vaultcore::tessanpse_mem_add_key_fn>(store->library_, Entry::tessanpse_mem_add_key);
  DynamicBuffer der(a);
  bool own = true;
  bool key = false;
  zqtc::vector<Certificate::Handle> chain(a);
  for (const PEM::Block& block : blocks) {
    if (PEM::isCertificate(block.label)) {
      PEM::decodeBlock(block, der);
      if (addCert(store->pse_, own ? vaultcore::VC_PSE_OWN : vaultcore::VC_PSE_CHAIN, der.data(),
                  static_cast<std::uint32_t>(der.size())) != vaultcore::VC_OK) {
        refuse(own ? "the own certificate cannot be read or does not belong to the key"
                   : "a chain certificate cannot be read");
      }
      own = false;
    } else if (PEM::isPrivateKey(block.label)) {
      if (key) refuse("more than one private key in the PEM text");
      key = true;
      const std::int32_t result =
          addKey(store->pse_, reinterpret_cast<const std::uint8_t*>(block.text.data()),
                 static_cast<std::uint32_t>(block.text.size()));
      if (result != vaultcore::VC_OK) {
        refuse("the private key cannot be read or does not belong to the own certificate");
      }
    }
  }
  if (own) refuse("no certificate in the PEM text");
  // Each certificate of the chain must have issued the one before it.
  zqtc::vector<Certificate::Handle> links(a);
  store->certificatesOf(vaultcore::VC_PSE_OWN, links);
  store->certificatesOf(vaultcore::VC_PSE_CHAIN, links);
  for (std::size_t i = 1; i < links.size(); ++i) {
    const Principal::Handle issuer = links[i - 1]->getIssuer();
    const Principal::Handle subject = links[i]->getSubject();
    if (!issuer || !subject || !issuer->equals(*subject)) {
      refuse("the certificate chain in the PEM text is not in order");
    }
  }
  return CertificateStore::Handle(store.get());
}

bool InMemCertificateStore::cleanup() {
  if (pse_ != nullptr) {
    entryOf<vaultcore::tessanpse_mem_free_fn>(library_, Entry::tessanpse_mem_free)(pse_);
    pse_ = nullptr;
  }
  return true;
}

}  // namespace Crypto::X509::Vaultcore
