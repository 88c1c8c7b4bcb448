// The certificate stores of the Vaultcore provider: a PSE of the outside
// library (its own certificate with the private key, the chain, trusted
// certificates) held as the library's PSE object.
//
// * FileBasedCertificateStore: a PSE file (docs/pse-file.md), its name
//   resolved under the library's key-file directory (KRYFORDIR) unless it
//   is absolute; opened on demand; refused unless the user's own file that
//   nobody else can read. Changes (a self-signed certificate, an imported
//   trusted one) are written back at once, owner-only, by a new file
//   renamed into place.
// * InMemCertificateStore: a PSE in memory, empty or made from PEM text
//   (own certificate, its key, its chain; or trusted certificates); its
//   location is the library's name of the memory PSE ("#" and a number).
//   The library holds the PSE by that name; the store opens it (takes it)
//   and closes it (gives it back), and deletes it when the store goes.
//   Both kinds of store exist only under the Vaultcore provider.
//
// The library's PSE commands (argument vectors, vaultcore_api.h) make the
// self-signed certificate, the verification PSE, the PEM text of the own
// certificate and key, and import and export PKCS #12 files, by the PSE's
// name; a file store closes its file around a command that rewrites it and
// reads it again afterwards. PEM text holding a key is wiped as soon as it
// is read or handed out. A store is filled by one thread, then only read;
// its certificate checks run one at a time (CertificateValidator).
#pragma once

#include <initializer_list>

#include "basisclient/synchronization/mutex.h"
#include "basisclient/synchronization/read_write_lock.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/x509/certificate_store.h"
#include "vaultcore/vaultcore_api.h"
#include "zqt/base/set.h"

namespace Crypto::Provider {
class VaultcoreLib;
}

namespace Crypto::X509::Vaultcore {

class PseCertificateStore : public X509::CertificateStore {
 public:
  ~PseCertificateStore() override;

  Certificate::Handle getOwnCertificate() override;
  void getTrustedCertificates(zqtc::vector<Certificate::Handle>& out) override;
  bool importCert(const void* der, std::uint64_t length) override;
  bool importPKCS12(const void* data, std::uint64_t length, const zqtc::string& password) override;
  using CertificateStore::importPKCS12;
  // The pin must be empty: the store's key is not enciphered.
  bool exportPKCS12(const zqtc::string& pin, const zqtc::string& password,
                    const char* path) override;
  // A new 4096-bit key and a self-signed certificate for `subject`; raises
  // ErrorX509StoreNameUnknown for a store without a name.
  bool createSelfSignedCertificate(const char* subject) override;
  // The own certificate, its chain and the key (unenciphered) as PEM text;
  // raises ErrorX509StoreNameUnknown for a store without a name.
  bool getCertificateAndKeyAsPEM(Buffer& pem) override;
  // Prepares the PSE for certificate checks (a file is written empty when
  // it is not there); false when the library refuses.
  bool createValidatePSE();
  Certificate::Handle getCertificate(const char* subject) override;
  Certificate::Handle getRootCertificate() override;
  bool verifyCertificate(const Certificate::Handle& certificate,
                         const zqtc::vector<Certificate::Handle>& offered) override;
  bool signData(const void* data, std::uint64_t length, zqtc::string& signature,
                Provider::HashType hash, Provider::SignType sign) override;
  bool verifySignature(const void* data, std::uint64_t length, const void* signature,
                       std::uint64_t signatureLength, const zqtc::string& signer,
                       Provider::HashType hash, Provider::SignType sign) override;
  // The signature is checked with the key of each certificate of the PSE
  // (the own one last); the first whose key verifies it and whose chain
  // holds (CertificateValidator) decides.
  bool verifyECDSASignature(const Buffer& r, const Buffer& s, const Buffer& data,
                            Provider::HashType hash) override;
  // `toSign` must be a PSE store of this provider with an own certificate
  // and key; a file store writes its file back.
  bool signCertificate(CertificateStore& toSign, const zqtc::string& validUntil,
                       const zqtc::vector<zqtc::string>& dnsNames) override;
  bool signCertificate(CertificateStore& toSign) override;

  // The library's PSE (null while a file store is not open).
  const vaultcore::VcPse* getPse() const noexcept { return pse_; }
  bool hasPrivateKey() const;

 protected:
  PseCertificateStore(const char* name, zqtc::allocator& a);
  // Makes the PSE when there is none; a file store opens its file first.
  virtual bool ensurePse();
  // Writes a changed PSE back (a file store); base: nothing.
  virtual bool persist() { return true; }
  // Adds a trusted certificate (DER) and writes the PSE back: the library's
  // result, VC_E_INVALID_ARGUMENT for missing data or no PSE, VC_E_FAILURE
  // when the PSE cannot be written back.
  std::int32_t addTrustedCertificate(const void* der, std::uint64_t length);
  // Opens the store again after a command; reads its file again after a
  // command that rewrote it (a file store); base: nothing.
  virtual void reopen() { open(); }
  virtual void reload() {}
  // The name the PSE commands take (-p): the location; null when empty.
  const char* pseName() const noexcept { return getName(); }

  enum class Command { CreateSelfSigned, CreateVerifyPse, ExportPem, ImportPkcs12, ExportPkcs12 };
  // Runs a PSE command of the library with `arguments` (the PKCS #12 data
  // for an import, the text for a PEM export, grown until it fits);
  // returns its result.
  std::int32_t runCommand(Command command, std::initializer_list<const char*> arguments,
                          const std::uint8_t* data = nullptr, std::uint32_t length = 0,
                          DynamicBuffer* pem = nullptr);
  // Closes the store, runs the self-signed creation and opens it again.
  bool createSelfSigned(const char* subject);

  bool sign(CertificateStore& toSign, const char* validUntil,
            const zqtc::vector<zqtc::string>& dnsNames);

  // The certificates of `kind` in the PSE, appended to `out`.
  void certificatesOf(std::int32_t kind, zqtc::vector<Certificate::Handle>& out) const;
  // `first` (empty: the own certificate) and its issuers among the
  // certificates of the PSE, appended to `out`, up to a self-signed one.
  void chainOf(Certificate::Handle first, zqtc::vector<Certificate::Handle>& out) const;

  const Provider::VaultcoreLib& library_;
  vaultcore::VcPse* pse_ = nullptr;  // owned
  Synchronization::Mutex verification_;  // serialises the certificate checks
};

class FileBasedCertificateStore final : public PseCertificateStore {
 public:
  // A name that is absolute or a memory PSE's ("#" and a number) stays as
  // it is; any other lies in the key-file directory.
  FileBasedCertificateStore(const char* name, zqtc::allocator& a);

  // The own certificate, opening the file when none is known yet; once
  // found it is kept (across close) until a command rewrites the file.
  // Readers share the store's lock; the first that finds none takes it
  // exclusively and looks again before it opens the file.
  Certificate::Handle getOwnCertificate() override;
  // Adds a trusted certificate to the open PSE and writes the file; false
  // when the store is not open.
  bool importCert(const void* der, std::uint64_t length) override;

  // Opens the file; false (with a trace line) when it cannot be read.
  bool open() override;
  bool openFile();
  // Lets go of the file's PSE.
  void close() override;
  // Deletes the file; true when it is gone (also when it was not there).
  bool cleanup() override;
  // Makes the file with a new key and a self-signed certificate; false
  // when the store is open or the file can be opened (it is there).
  bool createSelfSignedCertificate(const char* subject) override;
  // Only the short form: raises zqtc::runtime_error "not implemented".
  bool signCertificate(CertificateStore& toSign, const zqtc::string& validUntil,
                       const zqtc::vector<zqtc::string>& dnsNames) override;
  using PseCertificateStore::signCertificate;

 protected:
  bool ensurePse() override;
  bool persist() override;
  void reopen() override { openFile(); }
  void reload() override;

 private:
  // Drops the kept own certificate: the file changed.
  void forgetOwnCertificate();

  Certificate::Handle own_;  // guarded by ownLock_
  Synchronization::ReadWriteLock ownLock_{"Crypto::X509::Vaultcore::FileBasedCertificateStore"};
};

class InMemCertificateStore final : public PseCertificateStore {
 public:
  // An empty store named `name`, opened: a memory PSE the library makes,
  // prepared for certificate checks. zqtc::runtime_error "Error during
  // creation of memory PSE" or "Error during creation of verify PSE" when
  // the library refuses. Both factories are an assertion (not implemented)
  // unless the process configuration's provider is Vaultcore.
  static Handle createInstance(const char* name, zqtc::allocator& a);
  // A store named `name` with the private key, the own certificate and its
  // chain of `pem`, checked by the library's key conversion and exported
  // into a memory PSE, whose name becomes the location. Raises, in the
  // order of the checks (all Crypto::CertificateAdministrationException
  // unless said otherwise):
  //   the text cannot be read                SetOwnCertificateException
  //   the chain is incomplete                SetOwnCertificateIncompleteChainException
  //                                          ("Certificate chain incomplete - missing: ...")
  //   no certificate belongs to the key      SetOwnCertificateMissingCertificateException
  //   the chain does not verify              SetOwnCertificateInvalidChainException
  //                                          ("Certificate chain verification failed: ...")
  //   no private-key block                   MissingPrivateKeyException
  //   certificates outside the chain         SetOwnCertificateDanglingCertificatesException
  //   the library lacks memory               zqtc::bad_alloc
  //   no key conversion, PSE not openable    zqtc::runtime_error
  // The chain is complete when it ends in a self-signed certificate or
  // holds every certificate of the text (vaultcore_api.h).
  static Handle createInstanceFromPEM(const char* name, const char* pem, zqtc::allocator& a);

  InMemCertificateStore(const char* name, zqtc::allocator& a)
      : PseCertificateStore(name, a), entries_(a) {}
  // Closes the store and deletes its memory PSE.
  ~InMemCertificateStore() override;

  // Takes the memory PSE from the library by its name; true when the store
  // is open (also when it was). When the library does not hand it out, the
  // memory PSE is deleted and false returned: the store cannot be opened
  // any more. zqtc::bad_alloc when the library lacks memory.
  bool open() override;
  // Gives the memory PSE back to the library, which keeps it by its name.
  void close() override;
  // Nothing of a memory PSE is on disk: false, the store stays as it is.
  bool cleanup() override { return false; }

  // The chain of `certificate` (empty handle: the own certificate) within
  // the store, the certificate first, each one followed by its issuer, up to
  // a self-signed one or the first whose issuer the store does not hold;
  // appended to `out`. Always true.
  bool getCertificateChain(const Certificate::Handle& certificate,
                           zqtc::vector<Certificate::Handle>& out);
  // Every certificate of the store (own, chain, trusted) appended to
  // `out`. Always true.
  bool getCertificateList(zqtc::vector<Certificate::Handle>& out);
  // A set of texts kept with the store, in byte order, each once.
  void addEntry(const zqtc::string& text) { entries_.insert(text); }
  const zqtc::set<zqtc::string>& getEntries() const noexcept { return entries_; }

 protected:
  // The open memory PSE (a closed store has none).
  bool ensurePse() override { return pse_ != nullptr; }

 private:
  // Raises the not-implemented assertion unless the process configuration's
  // provider is Vaultcore.
  static void requireVaultcoreProvider();
  // The library's new, empty memory PSE, handed to the library under the
  // name that becomes the location; false when it refuses.
  bool createMemoryPse();
  // The steps of createInstanceFromPEM on this new store.
  void loadPem(const char* pem);
  zqtc::set<zqtc::string> entries_;
};

// The maker of the provider's stores (certificate_store.h): file-based.
X509::CertificateStore* makeFileBasedStore(const char* name, zqtc::allocator& a);

}  // namespace Crypto::X509::Vaultcore
