#include "crypto/shared/tls/vaultcore_pse_store.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/tls/certificate_validator.h"
#include "crypto/shared/tls/ecdsa_signature.h"
#include "crypto/shared/tls/impl/key_convert_context.h"
#include "crypto/shared/tls/impl/store_trace_scope.h"
#include "crypto/shared/tls/impl/vaultcore_library_entry.h"
#include "crypto/shared/tls/pem_loading.h"
#include "crypto/shared/x509/vaultcore_certificate.h"
#include "crypto/shared/x509/vaultcore_hash_name.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::X509::Vaultcore {
namespace {

using Entry = Provider::VaultcoreLib::Entry;

using SSL::impl::entryOf;

[[noreturn]] void refuse(const char* text) {
  zqtc::runtime_error e(__FILE__, __LINE__, text);
  zqtc::raise_exception(e);
}

// The hash of the store's signatures: SHA-256, SHA-384 and SHA-512 as
// named, any other value (MD5 included) SHA-1.
const char* hashName(Provider::HashType hash) noexcept {
  switch (hash) {
    case Provider::HashType::SHA256:
    case Provider::HashType::SHA384:
    case Provider::HashType::SHA512:
      return libraryHashName(hash);
    default:
      return "SHA1";
  }
}

[[noreturn]] void storeNameUnknown() {
  zqtc::exception e(__FILE__, __LINE__, ErrorX509StoreNameUnknown());
  zqtc::raise_exception(e);
}

const char* schemeName(Provider::SignType sign) noexcept {
  return sign == Provider::SignType::PKCS1_V15 ? vaultcore::VC_SCHEME_PKCS1
                                               : vaultcore::VC_SCHEME_DSA;
}

}  // namespace

PseCertificateStore::PseCertificateStore(const char* name, zqtc::allocator& a)
    : CertificateStore(name, a), library_(Provider::VaultcoreLib::getInstance()) {}

PseCertificateStore::~PseCertificateStore() {
  // A PSE of a file is released; a memory PSE goes back to the library.
  if (pse_ != nullptr) {
    if (auto close = library_.function<vaultcore::tessanssf_profile_close_fn>(
            Entry::tessanssf_profile_close)) {
      close(pse_);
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

std::int32_t PseCertificateStore::addTrustedCertificate(const void* der, std::uint64_t length) {
  if (der == nullptr || length == 0 || length > 0xFFFFFFFFu || !ensurePse()) {
    return vaultcore::VC_E_INVALID_ARGUMENT;
  }
  auto add = entryOf<vaultcore::tessanpse_mem_add_cert_fn>(library_, Entry::tessanpse_mem_add_cert);
  const std::int32_t result =
      add(pse_, vaultcore::VC_PSE_TRUSTED, static_cast<const std::uint8_t*>(der),
          static_cast<std::uint32_t>(length));
  if (result != vaultcore::VC_OK) return result;
  return persist() ? vaultcore::VC_OK : vaultcore::VC_E_FAILURE;
}

bool PseCertificateStore::importCert(const void* der, std::uint64_t length) {
  return addTrustedCertificate(der, length) == vaultcore::VC_OK;
}

std::int32_t PseCertificateStore::runCommand(Command command,
                                             std::initializer_list<const char*> arguments,
                                             const std::uint8_t* data, std::uint32_t length,
                                             DynamicBuffer* pem) {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  const char* argv[12] = {};
  std::int32_t argc = 0;
  for (const char* argument : arguments) argv[argc++] = argument;
  switch (command) {
    case Command::CreateSelfSigned:
      return entryOf<vaultcore::tessanssf_request_create_fn>(
          library_, Entry::tessanssf_request_create)(argc, argv);
    case Command::CreateVerifyPse:
      return entryOf<vaultcore::tessanssf_verify_pse_create_fn>(
          library_, Entry::tessanssf_verify_pse_create)(argc, argv);
    case Command::ImportPkcs12:
      return entryOf<vaultcore::tessanssf_pkcs12_import_fn>(
          library_, Entry::tessanssf_pkcs12_import)(argc, argv, data, length);
    case Command::ExportPkcs12:
      return entryOf<vaultcore::tessanssf_pkcs12_export_fn>(
          library_, Entry::tessanssf_pkcs12_export)(argc, argv);
    case Command::ExportPem: {
      // The text grows until it fits: 6000 bytes, then twice as many each
      // time the library asks for more room.
      auto exportPem = entryOf<vaultcore::tessanssf_pse_export_pem_fn>(
          library_, Entry::tessanssf_pse_export_pem);
      std::size_t size = 6000;
      for (;;) {
        pem->resize(size, false, true);
        std::uint32_t written = 0;
        const std::int32_t result = exportPem(argc, argv, reinterpret_cast<char*>(pem->data()),
                                              static_cast<std::uint32_t>(size), &written);
        if ((result & 0xFF00) != 0x500 || size > 0x40000000u) {
          pem->setSizeUsed(result == vaultcore::VC_CMD_OK ? written : 0);
          return result;
        }
        size *= 2;
      }
    }
  }
  return vaultcore::VC_CMD_USAGE;
}

bool PseCertificateStore::createSelfSigned(const char* subject) {
  const char* name = getName();
  close();
  const std::int32_t result =
      runCommand(Command::CreateSelfSigned, {"-noreq", "-s4096", "-p", name, "-x", "", subject});
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "createSelfSignedCertificate: ret=" << result;
  reopen();
  return result == vaultcore::VC_CMD_OK;
}

bool PseCertificateStore::createValidatePSE() {
  const char* name = getName();
  close();
  const std::int32_t result = runCommand(Command::CreateVerifyPse, {"-p", name, "-x", "", "-S"});
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "createValidatePSE: ret=" << result;
  if (result != vaultcore::VC_CMD_OK) return false;
  reopen();
  return true;
}

bool PseCertificateStore::createSelfSignedCertificate(const char* subject) {
  if (pseName() == nullptr) storeNameUnknown();
  if (subject == nullptr) return false;
  return createSelfSigned(subject);
}

bool PseCertificateStore::getCertificateAndKeyAsPEM(Buffer& pem) {
  const char* name = pseName();
  if (name == nullptr) storeNameUnknown();
  close();
  DynamicBuffer text(get_allocator());
  const std::int32_t result =
      runCommand(Command::ExportPem, {"-p", name, "-x", "", "-z", ""}, nullptr, 0, &text);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "getCertificateAndKeyAsPEM: ret=" << result;
  reopen();
  if (result != vaultcore::VC_CMD_OK) return false;
  pem.assign(std::as_const(text).data(), text.size());
  return true;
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
  if (length == 0 || length > 0xFFFFFFFFu) return false;
  const char* name = pseName();
  const auto size = static_cast<std::uint32_t>(length);
  const char* secret = password.c_str();
  std::int32_t result =
      runCommand(Command::ImportPkcs12, {"-p", name, "-z", secret, "-x", "", "-S"}, bytes, size);
  if (result != vaultcore::VC_CMD_OK) {
    if ((result & 0xC00) == 0xC00) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
          << "importing invalid certificate (or chain)!";
      result = runCommand(Command::ImportPkcs12, {"-p", name, "-z", secret, "-x", "", "-S", "-a"},
                          bytes, size);
    } else if ((result & 0x27) == 0x27) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
          << "importing certificate without private key!";
      result = runCommand(Command::ImportPkcs12,
                          {"-p", name, "-z", secret, "-x", "", "-S", "-n", "0"}, bytes, size);
    } else {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
          << "import certificate failed: " << result;
      return false;
    }
  }
  // A file store reads its file again: the command wrote it.
  if (result == vaultcore::VC_CMD_OK) reload();
  return result == vaultcore::VC_CMD_OK;
}

bool PseCertificateStore::exportPKCS12(const zqtc::string& pin, const zqtc::string& password,
                                       const char* path) {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "PSE file path: " << (getName() != nullptr ? getName() : "");
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "PKCS12 file path: " << (path != nullptr ? path : "");
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  const std::int32_t result =
      runCommand(Command::ExportPkcs12,
                 {"-p", pseName(), "-x", pin.c_str(), "-z", password.c_str(), "-S", path});
  if (result == vaultcore::VC_CMD_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "Successfully exported PKCS12 store.";
    return true;
  }
  if (result == vaultcore::VC_CMD_FILE_WRITE) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Export PKCS12 failed (FILE_WRITE)";
  } else if (result == vaultcore::VC_CMD_FILE_EXISTS) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Export PKCS12 failed (FILE_ALREADY_EXISTS)";
  } else {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "Export PKCS12 failed with ret: " << result;
  }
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

namespace {

bool selfSigned(const X509::Certificate& certificate) {
  const Principal::Handle subject = certificate.getSubject();
  const Principal::Handle issuer = certificate.getIssuer();
  return subject && issuer && subject->equals(*issuer);
}

}  // namespace

void PseCertificateStore::chainOf(Certificate::Handle first,
                                  zqtc::vector<Certificate::Handle>& out) const {
  zqtc::vector<Certificate::Handle> all(get_allocator());
  certificatesOf(vaultcore::VC_PSE_OWN, all);
  const bool own = !first;
  if (own) {
    if (all.empty()) return;
    first = all[0];
  }
  certificatesOf(vaultcore::VC_PSE_CHAIN, all);
  certificatesOf(vaultcore::VC_PSE_TRUSTED, all);
  // Each certificate of the store is taken at most once, so a loop of
  // issuers ends.
  zqtc::vector<bool> taken(all.size(), false, get_allocator());
  Certificate::Handle current = first;
  while (current) {
    out.push_back(current);
    if (selfSigned(*current)) return;
    const Principal::Handle issuer = current->getIssuer();
    current = Certificate::Handle();
    for (std::size_t i = 0; issuer && i < all.size(); ++i) {
      const Principal::Handle subject = all[i]->getSubject();
      if (!taken[i] && !(own && i == 0) && subject && subject->equals(*issuer)) {
        taken[i] = true;
        current = all[i];
        break;
      }
    }
  }
}

Certificate::Handle PseCertificateStore::getRootCertificate() {
  if (!ensurePse()) return Certificate::Handle();
  zqtc::vector<Certificate::Handle> chain(get_allocator());
  certificatesOf(vaultcore::VC_PSE_OWN, chain);
  certificatesOf(vaultcore::VC_PSE_CHAIN, chain);
  for (const Certificate::Handle& certificate : chain) {
    if (selfSigned(*certificate)) return certificate;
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

namespace {

[[noreturn]] void noMemory(const char* what) {
  zqtc::bad_alloc e(__FILE__, __LINE__, what);
  zqtc::raise_exception(e);
}

// The trace of a signing result other than success: its text and level.
void traceSigningResult(std::int32_t result) {
  const char* text = "Creation failed!";
  std::int8_t level = Diagnose::TraceTopic::Warning;
  switch (result) {
    case 2:
      text = "invalid or unknown format!";
      break;
    case 3:
      text = "no data!";
      break;
    case 5:
      text = "signer error!";
      break;
    case 10:
      text = "Invalid or unknown signature algorithm!";
      level = Diagnose::TraceTopic::Error;
      break;
    case 11:
      text = "encode failed!";
      level = Diagnose::TraceTopic::Error;
      break;
    case 12:
      text = "decode failed!";
      level = Diagnose::TraceTopic::Error;
      break;
    case 13:
      text = "internal error of the cryptographic library!";
      level = Diagnose::TraceTopic::Error;
      break;
    case 27:
      text = "Signature creation failed!";
      level = Diagnose::TraceTopic::Info;
      break;
    default:
      break;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, level) << text;
}

std::uint32_t lengthOf(const char* text) noexcept {
  return text != nullptr ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
}

}  // namespace

bool PseCertificateStore::signData(const void* data, std::uint64_t length, zqtc::string& signature,
                                   Provider::HashType hash, Provider::SignType sign) {
  const char* name = pseName();
  impl::StoreTraceScope scope(
      "bool __cdecl Crypto::X509::Vaultcore::CertificateStoreImpl::signData(const char *,const "
      "void *,unsigned __int64,class zqtc::string &,enum Crypto::Provider::HashType,enum "
      "Crypto::Provider::SignType)",
      this, pse_);
  scope.argument("pseName", name != nullptr ? name : "");
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  signature.clear();
  if ((data == nullptr && length > 0) || length > 0xFFFFFFFFu) return false;
  vaultcore::VcSigner* signer = nullptr;
  std::int32_t result =
      entryOf<vaultcore::tessanssf_signer_new_fn>(library_, Entry::tessanssf_signer_new)(
          "<implicit>", 10, nullptr, 0, name, lengthOf(name), nullptr, 0, 28, &signer);
  if (result == vaultcore::VC_SSF_NOMEM) noMemory("signer");
  vaultcore::VcSignerList* signers = nullptr;
  if (result == vaultcore::VC_SSF_OK) {
    result = entryOf<vaultcore::tessanssf_signer_list_insert_fn>(
        library_, Entry::tessanssf_signer_list_insert)(&signers, signer);
    if (result != vaultcore::VC_SSF_OK) {
      // The list did not take the signer: it goes with a list of its own.
      vaultcore::VcSignerList* alone = nullptr;
      if (entryOf<vaultcore::tessanssf_signer_list_insert_fn>(
              library_, Entry::tessanssf_signer_list_insert)(&alone, signer) == vaultcore::VC_OK) {
        entryOf<vaultcore::tessanssf_signer_list_free_fn>(library_,
                                                          Entry::tessanssf_signer_list_free)(alone);
      }
      if (result == vaultcore::VC_SSF_NOMEM) noMemory("signer list");
    }
  }
  std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  if (result == vaultcore::VC_SSF_OK) {
    const char* scheme = schemeName(sign);
    result = entryOf<vaultcore::tessanssf_sign_fn>(library_, Entry::tessanssf_sign)(
        scheme, lengthOf(scheme), hashName(hash), 0, 1, static_cast<const std::uint8_t*>(data),
        static_cast<std::uint32_t>(length), signers, &bytes, &size);
  }
  try {
    if (result == vaultcore::VC_SSF_OK) {
      signature.assign(reinterpret_cast<const char*>(bytes), size);
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "Signature creation successful!";
    } else {
      traceSigningResult(result);
    }
  } catch (...) {
    entryOf<vaultcore::tessanssf_free_buffer_fn>(library_, Entry::tessanssf_free_buffer)(bytes);
    entryOf<vaultcore::tessanssf_signer_list_free_fn>(library_, Entry::tessanssf_signer_list_free)(
        signers);
    throw;
  }
  entryOf<vaultcore::tessanssf_free_buffer_fn>(library_, Entry::tessanssf_free_buffer)(bytes);
  entryOf<vaultcore::tessanssf_signer_list_free_fn>(library_, Entry::tessanssf_signer_list_free)(
      signers);
  if (result == vaultcore::VC_SSF_NOMEM) noMemory("signature");
  return result == vaultcore::VC_SSF_OK;
}

bool PseCertificateStore::verifySignature(const void* data, std::uint64_t length,
                                          const void* signature, std::uint64_t signatureLength,
                                          const zqtc::string& signer, Provider::HashType hash,
                                          Provider::SignType sign) {
  const char* name = pseName();
  impl::StoreTraceScope scope(
      "bool __cdecl Crypto::X509::Vaultcore::CertificateStoreImpl::verifySignature(const char "
      "*,const void *,unsigned __int64,const void *,unsigned __int64,const class zqtc::string "
      "&,enum Crypto::Provider::HashType,enum Crypto::Provider::SignType)",
      this, pse_);
  scope.argument("pseName", name != nullptr ? name : "");
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  if ((data == nullptr && length > 0) || signature == nullptr || length > 0xFFFFFFFFu ||
      signatureLength > 0xFFFFFFFFu) {
    return false;
  }
  const char* scheme = schemeName(sign);
  vaultcore::VcSignerList* results = nullptr;
  const std::int32_t result = entryOf<vaultcore::tessanssf_verify_fn>(
      library_, Entry::tessanssf_verify)(
      scheme, lengthOf(scheme), hashName(hash), 0, static_cast<const std::uint8_t*>(data),
      static_cast<std::uint32_t>(length), static_cast<const std::uint8_t*>(signature),
      static_cast<std::uint32_t>(signatureLength), name, lengthOf(name),
      signer.empty() ? nullptr : signer.c_str(), static_cast<std::uint32_t>(signer.size()),
      &results);
  if (result == vaultcore::VC_SSF_NOMEM) noMemory("signature check");
  if (result != vaultcore::VC_SSF_OK) {
    zqtc::string reason(get_allocator());
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "verifySignature: an error occurred (" << reason.c_str()
        << ") while verifying signature (rc=" << result << ")";
    entryOf<vaultcore::tessanssf_signer_list_free_fn>(library_, Entry::tessanssf_signer_list_free)(
        results);
    return false;
  }
  std::int32_t verdict = -1;
  const bool listed = results != nullptr &&
                      entryOf<vaultcore::tessanssf_signer_list_result_fn>(
                          library_, Entry::tessanssf_signer_list_result)(results, 0, &verdict) ==
                          vaultcore::VC_OK;
  entryOf<vaultcore::tessanssf_signer_list_free_fn>(library_, Entry::tessanssf_signer_list_free)(
      results);
  if (!listed) return false;
  switch (verdict) {
    case vaultcore::VC_SSF_OK:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
          << "verifySignature: Signature is valid";
      return true;
    case vaultcore::VC_SSF_UNKNOWN_SIGNER:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << "verifySignature: Unknown Signer";
      break;
    case vaultcore::VC_SSF_NO_CERTIFICATE:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << "verifySignature: No Certificate";
      break;
    case vaultcore::VC_SSF_SIGNER_NOT_OK:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning) << "verifySignature: Signer not OK";
      break;
    case 28:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
          << "verifySignature: Undefined result";
      break;
    default:
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
          << "verifySignature: Undefined error: " << verdict;
      break;
  }
  return false;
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

namespace {

using impl::StoreTraceScope;

// Holds the own-certificate lock of a file store, shared or exclusive.
class OwnLockHold {
 public:
  OwnLockHold(Synchronization::ReadWriteLock& lock, bool exclusive) noexcept
      : lock_(lock), exclusive_(exclusive) {
    if (exclusive_) {
      lock_.lockExclusive();
    } else {
      lock_.lockShared();
    }
  }
  ~OwnLockHold() {
    if (exclusive_) {
      lock_.unlockExclusive();
    } else {
      lock_.unlockShared();
    }
  }
  OwnLockHold(const OwnLockHold&) = delete;
  OwnLockHold& operator=(const OwnLockHold&) = delete;

 private:
  Synchronization::ReadWriteLock& lock_;
  bool exclusive_;
};

}  // namespace

FileBasedCertificateStore::FileBasedCertificateStore(const char* name, zqtc::allocator& a)
    : PseCertificateStore(name, a), own_(), ownLock_() {
  StoreTraceScope scope(
      "__cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::FileBasedCertificateStore("
      "const char *,class zqtc::allocator &)",
      this, pse_);
  if (!m_Location.empty() && (m_Location[0] == '/' || m_Location[0] == '#')) return;
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  if (const char* directory = library_.getKeyFileDirectory()) {
    zqtc::string path(directory, a);
    path.append("/");
    path.append(m_Location);
    m_Location = path;
  }
}

Certificate::Handle FileBasedCertificateStore::getOwnCertificate() {
  {
    OwnLockHold shared(ownLock_, false);
    if (own_) return own_;
  }
  OwnLockHold exclusive(ownLock_, true);
  if (!own_) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "Getting own certificate";
    if (!openFile()) return Certificate::Handle();
    own_ = PseCertificateStore::getOwnCertificate();
  }
  return own_;
}

void FileBasedCertificateStore::forgetOwnCertificate() {
  OwnLockHold exclusive(ownLock_, true);
  own_ = Certificate::Handle();
}

bool FileBasedCertificateStore::openFile() {
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  if (m_Location.empty()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error) << "open: Empty store name";
    return false;
  }
  if (pse_ != nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "PSE already loaded";
    return true;
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "open: Loading PSE " << m_Location.c_str();
  auto openProfile =
      entryOf<vaultcore::tessanssf_profile_open_fn>(library_, Entry::tessanssf_profile_open);
  const std::int32_t result = openProfile(m_Location.c_str(), nullptr, &pse_);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "open: ret=" << result;
  if (result == vaultcore::VC_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "open: successfully loaded PSE " << m_Location.c_str();
    return true;
  }
  pse_ = nullptr;
  const char* reason = result == vaultcore::VC_E_NOMEM          ? "(no memory)"
                       : result == vaultcore::VC_E_UNKNOWN_NAME ? "(security profile not found)"
                       : result == vaultcore::VC_E_NO_KEY
                           ? "(invalid password - Calder does not support PSE with password)"
                           : "(security profile not usable)";
  zqtc::string detail(get_allocator());
  library_.getLastErrorText(detail);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
      << "Could not load PSE file " << m_Location.c_str() << " " << reason << ": "
      << detail.c_str();
  return false;
}

bool FileBasedCertificateStore::open() {
  StoreTraceScope scope("bool __cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::open(void)",
                        this, pse_);
  return openFile();
}

void FileBasedCertificateStore::close() {
  StoreTraceScope scope(
      "void __cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::close(void)", this, pse_);
  if (pse_ == nullptr) return;
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  entryOf<vaultcore::tessanssf_profile_close_fn>(library_, Entry::tessanssf_profile_close)(pse_);
  pse_ = nullptr;
}

void FileBasedCertificateStore::reload() {
  close();
  forgetOwnCertificate();
  openFile();
}

bool FileBasedCertificateStore::ensurePse() { return openFile(); }

bool FileBasedCertificateStore::persist() {
  forgetOwnCertificate();
  auto create =
      entryOf<vaultcore::tessanssf_profile_create_fn>(library_, Entry::tessanssf_profile_create);
  return create(m_Location.c_str(), nullptr, pse_) == vaultcore::VC_OK;
}

bool FileBasedCertificateStore::importCert(const void* der, std::uint64_t length) {
  StoreTraceScope scope(
      "bool __cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::importCert(const void "
      "*,unsigned __int64)",
      this, pse_);
  scope.argument("length", length);
  // The store is not opened here: without an open PSE the import fails.
  const std::int32_t result =
      pse_ == nullptr ? vaultcore::VC_E_STATE : addTrustedCertificate(der, length);
  if (result != vaultcore::VC_OK) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
        << "could not import certificate! (rc=" << result << ")";
    return false;
  }
  return true;
}

bool FileBasedCertificateStore::createSelfSignedCertificate(const char* subject) {
  StoreTraceScope scope(
      "bool __cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::"
      "createSelfSignedCertificate(const char *)",
      this, pse_);
  scope.argument("subjectName", subject != nullptr ? subject : "");
  if (pse_ != nullptr) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "createSelfSignedCertificate: store already opened";
    return false;
  }
  if (m_Location.empty()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "createSelfSignedCertificate: No PSE store name";
    storeNameUnknown();
  }
  if (openFile()) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "createSelfSignedCertificate: PSE store " << m_Location.c_str() << " already exists";
    return false;
  }
  if (subject == nullptr) return false;
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "createSelfSignedCertificate: PSE store " << m_Location.c_str()
      << " doesn't exist, creating PSE " << m_Location.c_str() << " with subject name " << subject;
  forgetOwnCertificate();
  return createSelfSigned(subject);
}

bool FileBasedCertificateStore::signCertificate(CertificateStore&, const zqtc::string&,
                                                const zqtc::vector<zqtc::string>&) {
  notImplemented();
}

bool FileBasedCertificateStore::cleanup() {
  StoreTraceScope scope("bool __cdecl Crypto::X509::Vaultcore::FileBasedCertificateStore::cleanup(void)",
                        this, pse_);
  return !m_Location.empty() && (unlink(m_Location.c_str()) == 0 || errno == ENOENT);
}

X509::CertificateStore* makeFileBasedStore(const char* name, zqtc::allocator& a) {
  return zqtc::new_object<FileBasedCertificateStore>(a, name, a);
}

// ---- The in-memory store ----

void InMemCertificateStore::requireVaultcoreProvider() {
  if (Configuration::getConfiguration()->getProviderType() != Provider::Type::Vaultcore) {
    notImplemented();
  }
}

CertificateStore::Handle InMemCertificateStore::createInstance(const char* name,
                                                               zqtc::allocator& a) {
  requireVaultcoreProvider();
  zqtc::smartptr_handle<InMemCertificateStore> store =
      zqtc::smartptr_handle<InMemCertificateStore>::adopt(
          zqtc::new_object<InMemCertificateStore>(a, name, a));
  if (!store->createMemoryPse()) refuse("Error during creation of memory PSE");
  if (!store->createValidatePSE()) refuse("Error during creation of verify PSE");
  return CertificateStore::Handle(store.get());
}

bool InMemCertificateStore::createMemoryPse() {
  vaultcore::VcPse* made = nullptr;
  std::int32_t rc = entryOf<vaultcore::tessanpse_mem_new_fn>(library_, Entry::tessanpse_mem_new)(&made);
  char name[64];
  std::uint32_t length = sizeof name;
  if (rc == vaultcore::VC_OK) {
    rc = entryOf<vaultcore::tessanpse_mem_name_fn>(library_, Entry::tessanpse_mem_name)(made, name,
                                                                                       &length);
    if (rc == vaultcore::VC_OK) m_Location.assign(name, length);
    // The library keeps the new PSE by its name (and frees it when it
    // cannot).
    const std::int32_t given =
        entryOf<vaultcore::tessanssf_profile_close_fn>(library_, Entry::tessanssf_profile_close)(made);
    if (rc == vaultcore::VC_OK) rc = given;
  }
  if (rc == vaultcore::VC_E_NOMEM) {
    m_Location.clear();
    zqtc::bad_alloc e(__FILE__, __LINE__, "memory PSE");
    zqtc::raise_exception(e);
  }
  if (rc != vaultcore::VC_OK) {
    m_Location.clear();
    zqtc::string reason(get_allocator());
    library_.getLastErrorText(reason);
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
        << "Error during creation of memory PSE (rc=" << rc << "): " << reason.c_str();
    return false;
  }
  return true;
}

InMemCertificateStore::~InMemCertificateStore() {
  impl::StoreTraceScope scope(
      "virtual __cdecl Crypto::X509::Vaultcore::InMemCertificateStore::~InMemCertificateStore(void)",
      this, pse_);
  try {
    close();
  } catch (...) {
    // The library went away: nothing of it is left to give back.
  }
  if (!m_Location.empty() && library_.isLoaded()) {
    entryOf<vaultcore::tessanssf_profile_delete_fn>(library_, Entry::tessanssf_profile_delete)(
        m_Location.c_str(), static_cast<std::uint32_t>(m_Location.size()));
  }
}

bool InMemCertificateStore::open() {
  impl::StoreTraceScope scope(
      "bool __cdecl Crypto::X509::Vaultcore::InMemCertificateStore::open(void)", this, pse_);
  if (pse_ != nullptr) return true;
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  const std::int32_t rc =
      entryOf<vaultcore::tessanssf_profile_open_fn>(library_, Entry::tessanssf_profile_open)(
          m_Location.c_str(), nullptr, &pse_);
  if (rc == vaultcore::VC_OK) return true;
  pse_ = nullptr;
  if (rc == vaultcore::VC_E_NOMEM) {
    zqtc::bad_alloc e(__FILE__, __LINE__, "memory PSE");
    zqtc::raise_exception(e);
  }
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Warning)
      << "Error occurred during open of memory PSE " << m_Location.c_str() << ": Got rc=" << rc;
  entryOf<vaultcore::tessanssf_profile_delete_fn>(library_, Entry::tessanssf_profile_delete)(
      m_Location.c_str(), static_cast<std::uint32_t>(m_Location.size()));
  return false;
}

void InMemCertificateStore::close() {
  impl::StoreTraceScope scope(
      "void __cdecl Crypto::X509::Vaultcore::InMemCertificateStore::close(void)", this, pse_);
  if (pse_ == nullptr) return;
  if (!library_.isLoaded()) Provider::VaultcoreLib::throwNotAvailable();
  vaultcore::VcPse* given = pse_;
  pse_ = nullptr;
  entryOf<vaultcore::tessanssf_profile_close_fn>(library_, Entry::tessanssf_profile_close)(given);
}

CertificateStore::Handle InMemCertificateStore::createInstanceFromPEM(const char* name,
                                                                      const char* pem,
                                                                      zqtc::allocator& a) {
  requireVaultcoreProvider();
  zqtc::smartptr_handle<InMemCertificateStore> store =
      zqtc::smartptr_handle<InMemCertificateStore>::adopt(
          zqtc::new_object<InMemCertificateStore>(a, name, a));
  store->loadPem(pem);
  return CertificateStore::Handle(store.get());
}

void InMemCertificateStore::loadPem(const char* pem) {
  impl::StoreTraceScope scope(
      "void __cdecl Crypto::X509::Vaultcore::InMemCertificateStore::createInstanceFromPEM(const "
      "char *)",
      this, pse_);
  zqtc::allocator& a = get_allocator();
  const std::size_t pemLength = pem != nullptr ? std::strlen(pem) : 0;
  if (pem == nullptr) pem = "";
  if (pemLength > 0x7FFFFFFFu) {
    SetOwnCertificateException e("PEM text too long", __FILE__, __LINE__);
    e.raise();
  }
  KeyConvertContext context(library_, a);
  const vaultcore::VcxKeyConvertInterface& calls = context.calls();
  vaultcore::VcxKeyConvert* object = context.object();

  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "createInstanceFromPEM: Importing PEM";
  std::int32_t rc = calls.importPem(object, pem, static_cast<std::uint32_t>(pemLength));
  if (rc != vaultcore::VC_OK) context.loadError<SetOwnCertificateException>(rc, __FILE__, __LINE__);

  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "createInstanceFromPEM: Checking if certificate chain is complete";
  char missing[2048];
  std::uint32_t missingLength = sizeof missing;
  rc = calls.checkComplete(object, missing, &missingLength);
  if (rc == 0) {
    const zqtc::string text(missing, missingLength < sizeof missing ? missingLength : 0, a);
    SetOwnCertificateIncompleteChainException e("Certificate chain incomplete - missing: $missing$",
                                                __FILE__, __LINE__);
    e << zqtc::msgarg_text("missing", text.c_str());
    e.raise();
  }
  if (rc < 0) {
    context.loadError<SetOwnCertificateMissingCertificateException>(rc, __FILE__, __LINE__);
  }

  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "createInstanceFromPEM: Verifying certificate chain";
  std::uint32_t verdictLength = 0;
  rc = calls.verifyChain(object, nullptr, &verdictLength);
  if (rc <= 0) context.loadError<SetOwnCertificateInvalidChainException>(rc, __FILE__, __LINE__);
  zqtc::vector<char> verdict(static_cast<std::size_t>(rc), '\0', a);
  verdictLength = static_cast<std::uint32_t>(verdict.size());
  rc = calls.verifyChain(object, verdict.data(), &verdictLength);
  if (rc == 0) {
    const zqtc::string text(verdict.data(), verdictLength < verdict.size() ? verdictLength : 0, a);
    SetOwnCertificateInvalidChainException e("Certificate chain verification failed: $result$",
                                             __FILE__, __LINE__);
    e << zqtc::msgarg_text("result", text.c_str());
    e.raise();
  }
  if (rc < 0) context.loadError<SetOwnCertificateInvalidChainException>(rc, __FILE__, __LINE__);

  // The PEM reader's view of the text: a key block, and the certificate
  // blocks that the chain must account for.
  zqtc::vector<zqtc::string> blocks(a);
  CryptoUtil::splitOwnCertificatePEM(pem, blocks);
  const auto size = static_cast<std::uint32_t>(blocks.size());
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "createInstanceFromPEM: Verifying integrity of certificate chain. Number of certificates "
         "in PEM="
      << size;
  std::uint32_t chainSize = 0;
  DynamicBuffer der(a);
  while (chainSize < size) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "createInstanceFromPEM: chainSize=" << chainSize;
    std::uint32_t length = 0;
    rc = calls.getChainCertificate(object, chainSize, nullptr, &length);
    if (rc != vaultcore::VC_OK) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
          << "createInstanceFromPEM: error! chainSize=" << chainSize;
      context.loadError<SetOwnCertificateException>(rc, __FILE__, __LINE__);
    }
    der.resize(length > 0 ? length : 1, false, false);
    rc = calls.getChainCertificate(object, chainSize, der.data(), &length);
    if (rc == vaultcore::VC_KC_NO_MORE_CERTIFICATES) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
          << "createInstanceFromPEM: no more certificates in PEM: chainSize=" << chainSize;
      break;
    }
    if (rc != vaultcore::VC_OK) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
          << "createInstanceFromPEM: error! chainSize=" << chainSize;
      context.loadError<SetOwnCertificateException>(rc, __FILE__, __LINE__);
    }
    ++chainSize;
  }
  if (chainSize != size) {
    SetOwnCertificateDanglingCertificatesException e(
        "createInstanceFromPEM: Got dangling certificates in PEM: input size=$size$, "
        "chainSize=$chainSize$",
        __FILE__, __LINE__);
    e << zqtc::msgarg_uint("size", size) << zqtc::msgarg_uint("chainSize", chainSize);
    e.raise();
  }

  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
      << "createInstanceFromPEM: Exporting to memory PSE";
  char name[128];
  std::uint32_t nameLength = sizeof name;
  rc = calls.exportPse(object, name, &nameLength);
  if (rc != vaultcore::VC_OK) context.loadError<SetOwnCertificateException>(rc, __FILE__, __LINE__);
  if (nameLength >= sizeof name) nameLength = sizeof name - 1;
  name[nameLength] = '\0';
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "createInstanceFromPEM - exported to memory PSE with name: " << name;

  vaultcore::VcPse* opened = nullptr;
  rc = entryOf<vaultcore::tessanssf_profile_open_fn>(library_, Entry::tessanssf_profile_open)(
      name, nullptr, &opened);
  if (rc == vaultcore::VC_E_NOMEM) {
    zqtc::bad_alloc e(__FILE__, __LINE__, "memory PSE");
    zqtc::raise_exception(e);
  }
  if (rc != vaultcore::VC_OK) {
    entryOf<vaultcore::tessanssf_profile_delete_fn>(library_, Entry::tessanssf_profile_delete)(
        name, nameLength);
    char text[80];
    std::snprintf(text, sizeof text, "Error occurred during open of memory PSE: Got rc=%d",
                  static_cast<int>(rc));
    refuse(text);
  }
  pse_ = opened;
  m_Location.assign(name, nameLength);
}

bool InMemCertificateStore::getCertificateChain(const Certificate::Handle& certificate,
                                                zqtc::vector<Certificate::Handle>& out) {
  if (ensurePse()) chainOf(certificate, out);
  return true;
}

bool InMemCertificateStore::getCertificateList(zqtc::vector<Certificate::Handle>& out) {
  if (!ensurePse()) return true;
  certificatesOf(vaultcore::VC_PSE_OWN, out);
  certificatesOf(vaultcore::VC_PSE_CHAIN, out);
  certificatesOf(vaultcore::VC_PSE_TRUSTED, out);
  return true;
}

}  // namespace Crypto::X509::Vaultcore
