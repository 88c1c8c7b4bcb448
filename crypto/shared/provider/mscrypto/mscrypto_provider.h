// Crypto::Provider::MSCryptoProvider: the crypto provider of type MSCrypto
// (0), without the outside library. AES-256-CBC and random bytes go to the
// CryptoAPI-like layer through the run-time table (mscrypto_api.h),
// certificates are parsed by that layer, hashes are the base class's
// in-house ones; the named ciphers, RSA and key derivation raise
// zqtc::runtime_error "not implemented", which callers with an in-house
// fallback (PBKDF2) take.
//
// Rules this provider keeps, besides those of provider.h:
// * Failures of the layer raise zqtc::runtime_error naming the step, with
//   the layer's error code (ERRNO) and its text (TEXT).
// * Nothing is written beyond the output space a call is given; updates
//   and finals check it before anything is transformed.
// * An AES context owns a provider handle and two keys (the imported key,
//   and the working key, its duplicate, which each new IV starts afresh);
//   all of them are given back, and the context's pending bytes wiped, when
//   it is set up again or released.
// * The provider keeps no state of its own; any thread may use it, a
//   context one thread at a time.
#pragma once

#include "crypto/shared/provider/mscrypto/mscrypto_api.h"
#include "crypto/shared/provider/provider.h"

namespace Crypto::Provider {

class MSCryptoProvider final : public Provider {
 public:
  // On `a`, with the process table; zqtc::runtime_error "MSCrypto API not
  // initialized" when it is not loaded.
  explicit MSCryptoProvider(zqtc::allocator& a);
  // On `a`, with `table`, which outlives the provider (tests); the same
  // error when it is not loaded.
  MSCryptoProvider(zqtc::allocator& a, MSCryptoAPI& table);

  bool isAvailable() override { return table_->isLoaded(); }
  Type getType() const override { return Type::MSCrypto; }
  const char* getLibraryName() const override { return nullptr; }
  const char* getLibraryDirectory() const override { return nullptr; }

  void parseCertificate(CertificateHandle& certificate, const void* encoded,
                        std::uint32_t length) override;
  void getCertificateStore(CertificateStoreHandle& store) override;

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

  // The named ciphers, RSA and key derivation: "not implemented".
  void createCipherContext(CipherContext&) override { notImplemented(); }
  void cleanupCipher(CipherContext&) override { notImplemented(); }
  void setEncryptIV(CipherContext&, const std::uint8_t*) override { notImplemented(); }
  void setDecryptIV(CipherContext&, const std::uint8_t*) override { notImplemented(); }
  void encrypt(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    notImplemented();
  }
  void encryptInit(CipherContext&, const char*, const std::uint8_t*, const std::uint8_t*,
                   bool) override {
    notImplemented();
  }
  void encryptReset(CipherContext&, const std::uint8_t*, const std::uint8_t*) override {
    notImplemented();
  }
  void encryptUpdate(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    notImplemented();
  }
  void encryptFinal(CipherContext&, void*, std::uint32_t&) override { notImplemented(); }
  void decrypt(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    notImplemented();
  }
  void decryptInit(CipherContext&, const char*, const std::uint8_t*, const std::uint8_t*,
                   bool) override {
    notImplemented();
  }
  void decryptReset(CipherContext&, const std::uint8_t*, const std::uint8_t*) override {
    notImplemented();
  }
  void decryptUpdate(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    notImplemented();
  }
  void decryptFinal(CipherContext&, void*, std::uint32_t&) override { notImplemented(); }
  void createRSAContext(RSAContext&) override { notImplemented(); }
  void cleanupRSA(RSAContext&) override { notImplemented(); }
  void rsaEncrypt(RSAContext&, const void*, std::uint64_t, void*, std::uint64_t&) override {
    notImplemented();
  }
  void rsaDecrypt(RSAContext&, const void*, std::uint64_t, void*, std::uint64_t&) override {
    notImplemented();
  }
  void rsaSign(RSAContext&, HashType, const void*, std::uint64_t, void*, std::uint64_t&) override {
    notImplemented();
  }
  bool rsaVerify(RSAContext&, HashType, const void*, std::uint64_t, const void*,
                 std::uint64_t) override {
    notImplemented();
  }
  void rsaGenerateKeyPair(RSAContext&, std::uint32_t) override { notImplemented(); }
  void rsaExportPublicKey(RSAContext&, std::int32_t, void*, std::uint64_t&) override {
    notImplemented();
  }
  void rsaExportPrivateKey(RSAContext&, std::int32_t, void*, std::uint64_t&) override {
    notImplemented();
  }
  void rsaImportPrivateKey(RSAContext&, const void*, std::uint32_t) override { notImplemented(); }
  void rsaImportPublicKey(RSAContext&, const void*, std::uint32_t) override { notImplemented(); }
  std::uint64_t rsaGetPublicKeySize(RSAContext) override { notImplemented(); }
  std::uint64_t rsaGetPrivateKeySize(RSAContext) override { notImplemented(); }
  void rsaValidateKeyPair(RSAContext&) override { notImplemented(); }
  void deriveKey(const char*, KDFType, std::uint32_t, const void*, std::uint32_t,
                 Buffer&) override {
    notImplemented();
  }
  void deriveKeyPBKDF2(const string&, const Buffer&, std::uint64_t, std::uint64_t,
                       Buffer&) override {
    notImplemented();
  }

  void getRandomBytes(void* destination, std::uint64_t length) override;

 private:
  [[noreturn]] static void notImplemented();

  MSCryptoAPI* table_;
};

// The maker of the provider table (provider_makers.h).
Provider* makeMSCryptoProvider(zqtc::allocator& a);

}  // namespace Crypto::Provider
