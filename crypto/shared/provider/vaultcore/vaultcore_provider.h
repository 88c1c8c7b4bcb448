// Crypto::Provider::VaultcoreProvider: the crypto provider of type
// Vaultcore (2), on the outside cryptographic library that VaultcoreLib
// loads. Hashes, key derivation, PBKDF2 and random bytes run on the
// library's crypto factory; AES-256-CBC runs on the library's direct block
// calls with chaining, buffering and padding done here; ARIA-256-CBC, RSA
// (OAEP, PKCS #1 v1.5 signatures, key pairs, key blobs) and certificate
// parsing run on the library's objects. docs/vaultcore.md describes the
// library's side.
//
// Rules this provider keeps, besides those of provider.h:
// * A library call fails when it returns a negative value (a creating call
//   also when no object results). The failure is raised as
//   zqtc::runtime_error with the call's message and the library's result as
//   a hexadecimal parameter, or as zqtc::bad_alloc with the same text when
//   the library ran out of memory.
// * A failed operation that received the caller's context variable by
//   reference destroys the context through its family's release and clears
//   the variable. One that received the context itself leaves it allocated
//   (the caller still holds it and releases it as usual); its message state
//   is then undefined until it is reset or given a new IV.
// * Nothing is written beyond the output space a call is given; every
//   update and final checks it first and raises "Output buffer to small".
// * Key material, AES states, pending plain text and decrypted work areas
//   are wiped before their memory is released.
// * The certificate store is created once, under the store lock; everything
//   else keeps no state outside the contexts.
#pragma once

#include "basisclient/synchronization/read_write_lock.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "crypto/shared/x509/certificate_store.h"

namespace Crypto::Provider {

class VaultcoreProvider final : public Provider {
 public:
  // On `a`, with the process library (loaded now when it is not yet).
  explicit VaultcoreProvider(zqtc::allocator& a);
  // On `a`, with `library`, which outlives the provider (tests).
  VaultcoreProvider(zqtc::allocator& a, VaultcoreLib& library);
  ~VaultcoreProvider() override;

  // ---- The provider itself ----
  bool isAvailable() override;
  Type getType() const override { return Type::Vaultcore; }
  const char* getLibraryName() const override { return library_->getLibraryFile(); }
  const char* getLibraryDirectory() const override { return library_->getKeyFileDirectory(); }
  const char* getLibraryVersion() const override { return library_->getVersionName(); }
  const char* getFipsKernelVersion() const override { return library_->getFipsKernelVersion(); }
  const char* getLastErrorText() const override { return library_->getErrorText(); }

  // False when the library is not loaded; otherwise asks the library for
  // its crypto interface and factory (raising when that fails) and gives
  // true.
  bool createFactory();

  // ---- Hashes ----
  void initHash(HashContext& context, HashType type) override;
  void updateHash(HashContext context, const void* data, std::size_t length) override;
  void finalHash(HashContext context, void* output, std::size_t outputLength) override;
  void releaseHash(HashContext& context) override;
  std::size_t getHashLength(HashContext context) const override;

  // ---- Certificates ----
  void parseCertificate(CertificateHandle& certificate, const void* encoded,
                        std::uint32_t length) override;
  void getCertificateStore(CertificateStoreHandle& store) override;
  void releaseCertificateStore() override;

  // ---- AES-256-CBC ----
  void createAESContext(AESContext& context) override;
  void releaseAESContext(AESContext& context) override;
  void setAESEncryptIV(AESContext& context, const std::uint8_t* iv) override;
  void setAESDecryptIV(AESContext& context, const std::uint8_t* iv) override;
  void aesEncrypt(AESContext context, const void* input, std::uint32_t inputLength, void* output,
                  std::uint32_t& outputLength) override;
  void aesEncryptInit(AESContext& context, const char* cipherName, const std::uint8_t* key,
                      const std::uint8_t* iv, bool padding) override;
  void aesEncryptReset(AESContext& context, const std::uint8_t* key,
                       const std::uint8_t* iv) override;
  void aesEncryptUpdate(AESContext context, const void* input, std::uint32_t inputLength,
                        void* output, std::uint32_t& outputLength) override;
  void aesEncryptFinal(AESContext& context, void* output, std::uint32_t& outputLength) override;
  void aesDecrypt(AESContext context, const void* input, std::uint32_t inputLength, void* output,
                  std::uint32_t& outputLength) override;
  void aesDecryptInit(AESContext& context, const char* cipherName, const std::uint8_t* key,
                      const std::uint8_t* iv, bool padding) override;
  void aesDecryptReset(AESContext& context, const std::uint8_t* key,
                       const std::uint8_t* iv) override;
  void aesDecryptUpdate(AESContext context, const void* input, std::uint32_t inputLength,
                        void* output, std::uint32_t& outputLength) override;
  void aesDecryptFinal(AESContext& context, void* output, std::uint32_t& outputLength) override;

  // ---- Named ciphers ----
  void createCipherContext(CipherContext& context) override;
  void cleanupCipher(CipherContext& context) override;
  void setEncryptIV(CipherContext& context, const std::uint8_t* iv) override;
  void setDecryptIV(CipherContext& context, const std::uint8_t* iv) override;
  void encrypt(CipherContext context, const void* input, std::uint32_t inputLength, void* output,
               std::uint32_t& outputLength) override;
  void encryptInit(CipherContext& context, const char* cipherName, const std::uint8_t* key,
                   const std::uint8_t* iv, bool padding) override;
  void encryptReset(CipherContext& context, const std::uint8_t* key,
                    const std::uint8_t* iv) override;
  void encryptUpdate(CipherContext context, const void* input, std::uint32_t inputLength,
                     void* output, std::uint32_t& outputLength) override;
  void encryptFinal(CipherContext& context, void* output, std::uint32_t& outputLength) override;
  void decrypt(CipherContext context, const void* input, std::uint32_t inputLength, void* output,
               std::uint32_t& outputLength) override;
  void decryptInit(CipherContext& context, const char* cipherName, const std::uint8_t* key,
                   const std::uint8_t* iv, bool padding) override;
  void decryptReset(CipherContext& context, const std::uint8_t* key,
                    const std::uint8_t* iv) override;
  void decryptUpdate(CipherContext context, const void* input, std::uint32_t inputLength,
                     void* output, std::uint32_t& outputLength) override;
  void decryptFinal(CipherContext& context, void* output, std::uint32_t& outputLength) override;

  // ---- RSA ----
  void createRSAContext(RSAContext& context) override;
  void cleanupRSA(RSAContext& context) override;
  void rsaEncrypt(RSAContext& context, const void* input, std::uint64_t inputLength, void* output,
                  std::uint64_t& outputLength) override;
  void rsaDecrypt(RSAContext& context, const void* input, std::uint64_t inputLength, void* output,
                  std::uint64_t& outputLength) override;
  void rsaSign(RSAContext& context, HashType hash, const void* data, std::uint64_t length,
               void* signature, std::uint64_t& signatureLength) override;
  bool rsaVerify(RSAContext& context, HashType hash, const void* data, std::uint64_t length,
                 const void* signature, std::uint64_t signatureLength) override;
  void rsaGenerateKeyPair(RSAContext& context, std::uint32_t bits) override;
  void rsaExportPublicKey(RSAContext& context, std::int32_t format, void* output,
                          std::uint64_t& outputLength) override;
  void rsaExportPrivateKey(RSAContext& context, std::int32_t format, void* output,
                           std::uint64_t& outputLength) override;
  void rsaImportPrivateKey(RSAContext& context, const void* blob, std::uint32_t length) override;
  void rsaImportPublicKey(RSAContext& context, const void* blob, std::uint32_t length) override;
  std::uint64_t rsaGetPublicKeySize(RSAContext context) override;
  std::uint64_t rsaGetPrivateKeySize(RSAContext context) override;
  void rsaValidateKeyPair(RSAContext& context) override;

  // ---- Key derivation and random bytes ----
  void deriveKey(const char* passPhrase, KDFType kdf, std::uint32_t keyLength, const void* input,
                 std::uint32_t inputLength, Buffer& output) override;
  void deriveKeyPBKDF2(const string& password, const Buffer& salt, std::uint64_t outputLength,
                       std::uint64_t iterationCount, Buffer& output) override;
  void getRandomBytes(void* destination, std::uint64_t length) override;

  // Writes `function`, ": (", the library's last error code, ") " and its
  // text at warning level of TRACE_CRYPTO when that level is traced.
  void traceLibraryError(const char* function) const;

  // The library's crypto interface and factory (null before createFactory
  // succeeded); for the operation families of this provider.
  const vaultcore::VcxCryptoInterface* crypto() const noexcept { return crypto_; }
  vaultcore::VcxFactory* factory() const noexcept { return factory_; }
  VaultcoreLib& library() const noexcept { return *library_; }

 private:
  // The factory, created now when there is none (raising when the library
  // offers none).
  vaultcore::VcxFactory* requireFactory();
  // encryptInit and decryptInit.
  void initNamed(CipherContext& context, const char* cipherName, const std::uint8_t* key,
                 const std::uint8_t* iv, bool padding, bool encrypt);

  VaultcoreLib* library_;
  Synchronization::ReadWriteLock storeLock_{"Crypto::Provider::VaultcoreProvider"};
  X509::CertificateStore::Handle store_;  // guarded by storeLock_
  const vaultcore::VcxCryptoInterface* crypto_ = nullptr;
  vaultcore::VcxFactory* factory_ = nullptr;
};

// The maker of the provider table (provider_makers.h).
Provider* makeVaultcoreProvider(zqtc::allocator& a);

}  // namespace Crypto::Provider
