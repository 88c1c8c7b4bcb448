// Crypto::X509::CertificateStore: a named store of certificates and keys of
// one provider (a key-store file of the outside library, a system store), a
// counted object handed out through zqtc::smartptr_handle.
//
// CertificateStore::createInstance builds a store by the maker of its
// provider type, kept in a process-wide table like the TLS contexts'
// (ssl/context_factory.h): the TLS code installs the makers of its stores;
// a provider type without one has no stores here.
#pragma once

#include <cstdint>

#include "crypto/shared/provider/provider_types.h"
#include "crypto/shared/x509/certificate.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Crypto {
class Buffer;
}

namespace Crypto::X509 {

class CertificateStore : public zqtc::allocated_refcounted {
 public:
  using Handle = zqtc::smartptr_handle<CertificateStore>;

  explicit CertificateStore(zqtc::allocator& a) noexcept
      : allocated_refcounted(a), m_Name(a), m_Location(a) {}
  // A store named `name` (null: empty); its location starts as the name.
  CertificateStore(const char* name, zqtc::allocator& a);

  // Makes the store usable (opens its PSE); true when it is open. Not
  // implemented in the base class, nor is close, which lets go of what open
  // took.
  virtual bool open();
  virtual void close();

  // The operations below are not implemented in the base class (an
  // assertion, see notImplemented); each store offers what its kind can do.

  // The own certificate, or an empty handle when the store has none.
  virtual Certificate::Handle getOwnCertificate();
  // The trusted certificates, appended to `out`.
  virtual void getTrustedCertificates(zqtc::vector<Certificate::Handle>& out);
  // Adds one DER certificate as trusted; false when the store refuses it.
  virtual bool importCert(const void* der, std::uint64_t length);
  // A new key and a self-signed own certificate for `subject` ("CN=...").
  virtual bool createSelfSignedCertificate(const char* subject);
  // Takes the key, own certificate and chain of a DER PKCS #12 file under
  // `password`; `length` 0: the length of the DER SEQUENCE the data starts
  // with. The short form: an empty password.
  virtual bool importPKCS12(const void* data, std::uint64_t length, const zqtc::string& password);
  bool importPKCS12(const void* data, std::uint64_t length);
  // Writes the key, own certificate and chain as a new PKCS #12 file
  // `path` under `password`; `pin` opens the store's key (empty: none).
  virtual bool exportPKCS12(const zqtc::string& pin, const zqtc::string& password,
                            const char* path);
  // The own certificate, its chain and the key as PEM text into `pem`.
  virtual bool getCertificateAndKeyAsPEM(Buffer& pem);
  // The certificate whose subject's one-line text is `subject`, searched
  // among the own, chain and trusted certificates; empty when none.
  virtual Certificate::Handle getCertificate(const char* subject);
  // The first self-signed certificate of the own certificate's chain (the
  // own certificate first); empty when the chain ends without one.
  virtual Certificate::Handle getRootCertificate();
  // Whether `certificate` (with `offered` as intermediates) leads to a
  // trusted certificate of this store.
  virtual bool verifyCertificate(const Certificate::Handle& certificate,
                                 const zqtc::vector<Certificate::Handle>& offered);
  // Signs `data` with the store's key into `signature` (bytes) by the
  // scheme `sign` over `hash` (SHA-256, SHA-384 and SHA-512 as named, any
  // other value SHA-1), and checks a signature with the public key of the
  // certificate `signer` names (its subject text; empty: the own
  // certificate).
  virtual bool signData(const void* data, std::uint64_t length, zqtc::string& signature,
                        Provider::HashType hash, Provider::SignType sign);
  virtual bool verifySignature(const void* data, std::uint64_t length, const void* signature,
                               std::uint64_t signatureLength, const zqtc::string& signer,
                               Provider::HashType hash, Provider::SignType sign);
  // Whether the ECDSA signature (r, s) over `data` is one of a certificate
  // of this store whose chain the store trusts.
  virtual bool verifyECDSASignature(const Buffer& r, const Buffer& s, const Buffer& data,
                                    Provider::HashType hash);
  // Signs the own certificate of `toSign` with this store's key: a server
  // certificate valid until `validUntil` ("20380101020001Z") with `dnsNames`
  // as its subject alternative names; `toSign` then trusts this store's own
  // certificate. The short form: until 2038-01-01 02:00:01, no names.
  virtual bool signCertificate(CertificateStore& toSign, const zqtc::string& validUntil,
                               const zqtc::vector<zqtc::string>& dnsNames);
  virtual bool signCertificate(CertificateStore& toSign);
  // Removes what the store holds on disk.
  virtual bool cleanup();

  // The location (for a file store its path); null when empty.
  const char* getName() const noexcept { return m_Location.empty() ? nullptr : m_Location.c_str(); }
  const zqtc::string& getDisplayName() const noexcept { return m_Name; }

  // A new store of `provider` type for the store `name`, on `a`, not yet
  // opened. Writes "ENTER CertificateStore::createInstance (type=<type>,
  // store=<name>)" at debug level of TRACE_CRYPTO. Without a maker for the
  // type: an empty handle.
  static Handle createInstance(Provider::Type provider, const char* name, zqtc::allocator& a);

 protected:
  // Raises the assertion ERR_ZQT_NOT_IMPLEMENTED at the caller's position
  // (Diagnose::AssertError: the process ends with a crash report).
  [[noreturn]] static void notImplemented(const char* file = __builtin_FILE(),
                                          std::int32_t line = __builtin_LINE());

  zqtc::string m_Name;      // as given at creation
  zqtc::string m_Location;  // what the store is opened by
};

// Builds a store of one provider type for `name` on `a` and hands out its
// first reference; raises on failure.
using CertificateStoreMaker = CertificateStore* (*)(const char* name, zqtc::allocator& a);

// The maker of `provider`'s stores, or null; and replacing it (null: none),
// returning the one before. Types other than MSCrypto and Vaultcore have no
// maker (the result is null). Any thread; a replacement is seen by the next
// createInstance.
CertificateStoreMaker getCertificateStoreMaker(Provider::Type provider) noexcept;
CertificateStoreMaker setCertificateStoreMaker(Provider::Type provider,
                                               CertificateStoreMaker maker) noexcept;

}  // namespace Crypto::X509
