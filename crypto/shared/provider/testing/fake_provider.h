// Test double of the crypto provider interface: a provider of a chosen type
// whose availability a test sets, which counts what it is asked and raises
// "not implemented" for every operation the tests do not need. The base
// class's in-house hashes stay as they are. Install it with
// installFakeProviders (a maker per type); the providers it makes are
// destroyed and forgotten when the installation ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/provider/provider_makers.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider::testing {

class FakeProvider final : public Provider {
 public:
  FakeProvider(zqtc::allocator& a, Type type, bool available)
      : Provider(a), type_(type), available_(available) {}

  bool isAvailable() override { return available_; }
  Type getType() const override { return type_; }
  const char* getLibraryName() const override {
    return type_ == Type::Vaultcore ? "libfake.so" : nullptr;
  }
  const char* getLibraryDirectory() const override { return nullptr; }
  const char* getLibraryVersion() const override {
    return type_ == Type::Vaultcore ? "9.9.9" : nullptr;
  }

  void parseCertificate(CertificateHandle&, const void*, std::uint32_t) override { missing(); }
  void getCertificateStore(CertificateStoreHandle&) override { missing(); }
  void releaseCertificateStore() override { ++storeReleases; }

  void createAESContext(AESContext&) override { missing(); }
  void releaseAESContext(AESContext&) override { missing(); }
  void setAESEncryptIV(AESContext&, const std::uint8_t*) override { missing(); }
  void setAESDecryptIV(AESContext&, const std::uint8_t*) override { missing(); }
  void aesEncrypt(AESContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void aesEncryptInit(AESContext&, const char*, const std::uint8_t*, const std::uint8_t*,
                      bool) override {
    missing();
  }
  void aesEncryptReset(AESContext&, const std::uint8_t*, const std::uint8_t*) override {
    missing();
  }
  void aesEncryptUpdate(AESContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void aesEncryptFinal(AESContext&, void*, std::uint32_t&) override { missing(); }
  void aesDecrypt(AESContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void aesDecryptInit(AESContext&, const char*, const std::uint8_t*, const std::uint8_t*,
                      bool) override {
    missing();
  }
  void aesDecryptReset(AESContext&, const std::uint8_t*, const std::uint8_t*) override {
    missing();
  }
  void aesDecryptUpdate(AESContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void aesDecryptFinal(AESContext&, void*, std::uint32_t&) override { missing(); }

  void createCipherContext(CipherContext&) override { missing(); }
  void cleanupCipher(CipherContext&) override { missing(); }
  void setEncryptIV(CipherContext&, const std::uint8_t*) override { missing(); }
  void setDecryptIV(CipherContext&, const std::uint8_t*) override { missing(); }
  void encrypt(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void encryptInit(CipherContext&, const char*, const std::uint8_t*, const std::uint8_t*,
                   bool) override {
    missing();
  }
  void encryptReset(CipherContext&, const std::uint8_t*, const std::uint8_t*) override {
    missing();
  }
  void encryptUpdate(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void encryptFinal(CipherContext&, void*, std::uint32_t&) override { missing(); }
  void decrypt(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void decryptInit(CipherContext&, const char*, const std::uint8_t*, const std::uint8_t*,
                   bool) override {
    missing();
  }
  void decryptReset(CipherContext&, const std::uint8_t*, const std::uint8_t*) override {
    missing();
  }
  void decryptUpdate(CipherContext, const void*, std::uint32_t, void*, std::uint32_t&) override {
    missing();
  }
  void decryptFinal(CipherContext&, void*, std::uint32_t&) override { missing(); }

  void createRSAContext(RSAContext&) override { missing(); }
  void cleanupRSA(RSAContext&) override { missing(); }
  void rsaEncrypt(RSAContext&, const void*, std::uint64_t, void*, std::uint64_t&) override {
    missing();
  }
  void rsaDecrypt(RSAContext&, const void*, std::uint64_t, void*, std::uint64_t&) override {
    missing();
  }
  void rsaSign(RSAContext&, HashType, const void*, std::uint64_t, void*, std::uint64_t&) override {
    missing();
  }
  bool rsaVerify(RSAContext&, HashType, const void*, std::uint64_t, const void*,
                 std::uint64_t) override {
    missing();
  }
  void rsaGenerateKeyPair(RSAContext&, std::uint32_t) override { missing(); }
  void rsaExportPublicKey(RSAContext&, std::int32_t, void*, std::uint64_t&) override { missing(); }
  void rsaExportPrivateKey(RSAContext&, std::int32_t, void*, std::uint64_t&) override { missing(); }
  void rsaImportPrivateKey(RSAContext&, const void*, std::uint32_t) override { missing(); }
  void rsaImportPublicKey(RSAContext&, const void*, std::uint32_t) override { missing(); }
  std::uint64_t rsaGetPublicKeySize(RSAContext) override { missing(); }
  std::uint64_t rsaGetPrivateKeySize(RSAContext) override { missing(); }
  void rsaValidateKeyPair(RSAContext&) override { missing(); }

  void deriveKey(const char*, KDFType, std::uint32_t, const void*, std::uint32_t,
                 Buffer&) override {
    missing();
  }
  void deriveKeyPBKDF2(const string&, const Buffer&, std::uint64_t, std::uint64_t,
                       Buffer&) override {
    missing();
  }
  void getRandomBytes(void*, std::uint64_t) override { missing(); }

  std::atomic<int> storeReleases{0};

 private:
  [[noreturn]] static void missing() {
    zqtc::runtime_error e(__FILE__, __LINE__, "not implemented");
    e.raise();
  }

  Type type_;
  bool available_;
};

// What the fake makers build; set before the first getInstance of a type.
struct FakeProviderSettings {
  std::atomic<bool> msCryptoAvailable{true};
  std::atomic<bool> vaultcoreAvailable{true};
  // How long each construction takes, so that concurrent first requests
  // meet inside it.
  std::atomic<int> constructionMillis{0};
  // Raise zqtc::runtime_error "MSCrypto API not initialized" instead.
  std::atomic<bool> failConstruction{false};
  std::atomic<int> constructions{0};
};

inline FakeProviderSettings& fakeProviderSettings() {
  static FakeProviderSettings settings;
  return settings;
}

// Installs fake makers for both types for its lifetime, starting from
// fresh settings and no providers; afterwards destroys what they made and
// puts the earlier makers back.
class FakeProviderInstallation {
 public:
  FakeProviderInstallation() {
    reset();
    previousMSCrypto_ = setProviderMaker(Type::MSCrypto, &make<Type::MSCrypto>);
    previousVaultcore_ = setProviderMaker(Type::Vaultcore, &make<Type::Vaultcore>);
  }
  ~FakeProviderInstallation() {
    impl::forgetProvidersForTesting();
    setProviderMaker(Type::MSCrypto, previousMSCrypto_);
    setProviderMaker(Type::Vaultcore, previousVaultcore_);
    for (FakeProvider*& made : made_) {
      if (made == nullptr) continue;
      zqtc::allocator& a = made->getAllocator();
      made->~FakeProvider();
      zqtc::allocator::deallocate(a, made);
      made = nullptr;
    }
  }
  FakeProviderInstallation(const FakeProviderInstallation&) = delete;
  FakeProviderInstallation& operator=(const FakeProviderInstallation&) = delete;

  FakeProviderSettings& settings() { return fakeProviderSettings(); }

 private:
  static void reset() {
    impl::forgetProvidersForTesting();
    FakeProviderSettings& s = fakeProviderSettings();
    s.msCryptoAvailable = true;
    s.vaultcoreAvailable = true;
    s.constructionMillis = 0;
    s.failConstruction = false;
    s.constructions = 0;
  }

  template <Type T>
  static Provider* make(zqtc::allocator& a) {
    FakeProviderSettings& s = fakeProviderSettings();
    ++s.constructions;
    if (s.constructionMillis > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(s.constructionMillis.load()));
    }
    if (s.failConstruction) {
      zqtc::runtime_error e(__FILE__, __LINE__, "MSCrypto API not initialized");
      e.raise();
    }
    const bool available =
        T == Type::MSCrypto ? s.msCryptoAvailable.load() : s.vaultcoreAvailable.load();
    FakeProvider* p = zqtc::new_object<FakeProvider>(a, a, T, available);
    made_[T == Type::MSCrypto ? 0 : 1] = p;
    return p;
  }

  static inline FakeProvider* made_[2] = {nullptr, nullptr};
  ProviderMaker previousMSCrypto_ = nullptr;
  ProviderMaker previousVaultcore_ = nullptr;
};

}  // namespace Crypto::Provider::testing
