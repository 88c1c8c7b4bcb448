// The Windows-style provider on the CryptoAPI-like layer: its run-time
// table (all or nothing), the AES streaming steps and their refusals, the
// keys it gives back, random bytes, certificates, the certificate store of
// the process configuration's external TLS context, and the families it
// refuses. The cipher text itself is checked against OpenSSL and the other
// provider in provider_ciphers_test.cpp.
#include "crypto/shared/provider/mscrypto/mscrypto_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/default_configuration.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/testing/openssl_references.h"
#include "crypto/shared/ssl/testing/fake_context.h"
#include "crypto/shared/x509/certificate.h"
#include "crypto/shared/x509/certificate_store.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using Crypto::testing::raisedMessage;
using testing::Bytes;
using testing::evpCbc;
using testing_support::lowerHex;

// The layer's own entries, with the keys counted as they come and go.
std::atomic<int> keysMade{0};
std::atomic<int> keysDestroyed{0};

bool countedImport(CryptoApi::ProviderHandle p, const std::uint8_t* key, std::uint32_t length,
                   CryptoApi::KeyHandle& out) noexcept {
  const bool ok = CryptoApi::importAes256Key(p, key, length, out);
  if (ok) ++keysMade;
  return ok;
}
bool countedDuplicate(CryptoApi::KeyHandle key, CryptoApi::KeyHandle& out) noexcept {
  const bool ok = CryptoApi::duplicateKey(key, out);
  if (ok) ++keysMade;
  return ok;
}
bool countedDestroy(CryptoApi::KeyHandle key) noexcept {
  const bool ok = CryptoApi::destroyKey(key);
  if (ok) ++keysDestroyed;
  return ok;
}

CryptoApi::FunctionSet countingSet() {
  CryptoApi::FunctionSet set = CryptoApi::functions();
  set.importAes256Key = &countedImport;
  set.duplicateKey = &countedDuplicate;
  set.destroyKey = &countedDestroy;
  return set;
}

class MSCrypto : public ::testing::Test {
 protected:
  MSCryptoProvider provider_{Crypto::getAllocator()};
  const Bytes key_ = Bytes(32, 0x21);
  const Bytes iv_ = Bytes(16, 0x43);

  AESContext initialized(bool encrypt, bool padding) {
    AESContext c = nullptr;
    provider_.createAESContext(c);
    encrypt ? provider_.aesEncryptInit(c, "aes-256-cbc", key_.data(), iv_.data(), padding)
            : provider_.aesDecryptInit(c, "aes-256-cbc", key_.data(), iv_.data(), padding);
    return c;
  }
};

TEST_F(MSCrypto, TheProcessTableIsLoadedOnceAndShared) {
  MSCryptoAPI& table = MSCryptoAPI::getInstance();
  EXPECT_TRUE(table.isLoaded());
  EXPECT_EQ(&MSCryptoAPI::getInstance(), &table);
  EXPECT_TRUE(provider_.isAvailable());
  EXPECT_EQ(provider_.getType(), Type::MSCrypto);
  EXPECT_EQ(provider_.getLibraryName(), nullptr);
  EXPECT_EQ(provider_.getLibraryDirectory(), nullptr);
  EXPECT_EQ(provider_.getLibraryVersion(), nullptr);
}

TEST_F(MSCrypto, ATableWithAMissingEntryStaysUnloadedAndRefusesTheProvider) {
  // Every entry in turn missing: all or nothing.
  const std::size_t entries = sizeof(CryptoApi::FunctionSet) / sizeof(void*);
  for (std::size_t missing = 0; missing < entries; ++missing) {
    CryptoApi::FunctionSet set = CryptoApi::functions();
    reinterpret_cast<void**>(&set)[missing] = nullptr;
    MSCryptoAPI table(Crypto::getAllocator(), set);
    EXPECT_FALSE(table.load()) << missing;
    EXPECT_FALSE(table.isLoaded());
    EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                  [&] { MSCryptoProvider p(Crypto::getAllocator(), table); }),
              "MSCrypto API not initialized");
  }
}

TEST_F(MSCrypto, StreamingSteps) {
  const Bytes twenty(20, 0x61);
  const Bytes expected = evpCbc(false, true, true, key_, iv_, twenty);
  // 20 bytes with padding: 32 whole, and the same in updates of 5, 5, 10.
  AESContext c = initialized(true, true);
  std::uint8_t out[64];
  std::uint32_t space = sizeof out;
  provider_.aesEncrypt(c, twenty.data(), 20, out, space);
  EXPECT_EQ(Bytes(out, out + space), expected);
  provider_.releaseAESContext(c);
  c = initialized(true, true);
  std::uint32_t written = 0;
  std::uint32_t at = 0;
  for (std::uint32_t piece : {5u, 5u, 10u}) {
    space = sizeof out - written;
    provider_.aesEncryptUpdate(c, twenty.data() + at, piece, out + written, space);
    written += space;
    at += piece;
  }
  space = sizeof out - written;
  provider_.aesEncryptFinal(c, out + written, space);
  EXPECT_EQ(Bytes(out, out + written + space), expected);
  provider_.releaseAESContext(c);
  // 16 bytes without padding: the update writes them, the final nothing; 20
  // bytes leave 4 the final refuses.
  c = initialized(true, false);
  space = sizeof out;
  provider_.aesEncryptUpdate(c, twenty.data(), 16, out, space);
  EXPECT_EQ(space, 16u);
  space = sizeof out;
  provider_.aesEncryptFinal(c, out, space);
  EXPECT_EQ(space, 0u);
  provider_.setAESEncryptIV(c, iv_.data());
  space = sizeof out;
  provider_.aesEncryptUpdate(c, twenty.data(), 20, out, space);
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] {
              std::uint32_t s = sizeof out;
              provider_.aesEncryptFinal(c, out, s);
            }),
            "Need Padding!! (remainder: 4)");
  provider_.releaseAESContext(c);
  // 16 bytes with padding: the second block is sixteen 16s.
  c = initialized(true, true);
  space = sizeof out;
  provider_.aesEncrypt(c, twenty.data(), 16, out, space);
  Bytes padded(twenty.begin(), twenty.begin() + 16);
  padded.insert(padded.end(), 16, 16);
  EXPECT_EQ(Bytes(out, out + space), evpCbc(false, true, false, key_, iv_, padded));
  provider_.releaseAESContext(c);
  // 32 bytes decrypted in one update: 16 written, 16 held back for the final.
  c = initialized(false, true);
  const Bytes cipher =
      evpCbc(false, true, true, key_, iv_, Bytes(twenty.begin(), twenty.begin() + 16));
  space = sizeof out;
  provider_.aesDecryptUpdate(c, cipher.data(), 32, out, space);
  EXPECT_EQ(space, 16u);
  space = sizeof out - 16;
  provider_.aesDecryptFinal(c, out + 16, space);
  EXPECT_EQ(space, 0u);
  EXPECT_EQ(Bytes(out, out + 16), Bytes(twenty.begin(), twenty.begin() + 16));
  provider_.releaseAESContext(c);
}

TEST_F(MSCrypto, AnUpdateOneBlockShortChangesNothing) {
  const Bytes data(48, 0x17);
  AESContext c = initialized(true, true);
  std::uint8_t out[80];
  std::uint32_t space = 31;
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { provider_.aesEncryptUpdate(c, data.data(), 32, out, space); }),
            "output buffer too small (is: 31 should: 32)");
  // The context goes on as if the refused call had not been made.
  space = sizeof out;
  provider_.aesEncrypt(c, data.data(), 48, out, space);
  EXPECT_EQ(Bytes(out, out + space), evpCbc(false, true, true, key_, iv_, data));
  provider_.releaseAESContext(c);
}

TEST_F(MSCrypto, ContextsGiveEveryKeyBack) {
  const CryptoApi::FunctionSet set = countingSet();
  MSCryptoAPI table(Crypto::getAllocator(), set);
  ASSERT_TRUE(table.load());
  MSCryptoProvider provider(Crypto::getAllocator(), table);
  keysMade = 0;
  keysDestroyed = 0;
  AESContext c = nullptr;
  provider.createAESContext(c);
  provider.aesEncryptInit(c, "aes-256-cbc", key_.data(), iv_.data(), true);
  provider.setAESEncryptIV(c, iv_.data());
  provider.aesEncryptInit(c, "aes-256-cbc", key_.data(), iv_.data(), true);
  provider.aesEncryptReset(c, key_.data(), iv_.data());
  provider.releaseAESContext(c);
  EXPECT_EQ(c, nullptr);
  EXPECT_GT(keysMade, 0);
  EXPECT_EQ(keysDestroyed, keysMade);
}

TEST_F(MSCrypto, RandomBytesAndTheFamiliesItLacks) {
  Bytes a(4097, 0);
  Bytes b(4097, 0);
  provider_.getRandomBytes(a.data(), a.size());
  provider_.getRandomBytes(b.data(), b.size());
  EXPECT_NE(a, b);
  DynamicBuffer out;
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] {
              provider_.deriveKeyPBKDF2(zqtc::string("p"), ReferenceBuffer("salt"), 32, 1, out);
            }),
            "not implemented");
  RSAContext rsa = nullptr;
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { provider_.createRSAContext(rsa); }),
            "not implemented");
  // Hashes are the base class's, in-house.
  HashContext hash = nullptr;
  provider_.initHash(hash, HashType::SHA384);
  EXPECT_EQ(hash, nullptr);
  EXPECT_EQ(provider_.getHashLength(hash), 0u);
}

TEST_F(MSCrypto, CertificateOfBytesThatAreNone) {
  Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
  const Bytes garbage(64, 0x30);
  Provider::CertificateHandle certificate;
  provider_.parseCertificate(certificate, garbage.data(),
                             static_cast<std::uint32_t>(garbage.size()));
  EXPECT_FALSE(certificate);
  EXPECT_TRUE(trace.contains(Diagnose::TraceTopic::Warning, "Error during certificate parsing"));
}

class PlainStore final : public X509::CertificateStore {
 public:
  using CertificateStore::CertificateStore;
  bool open() override { return true; }
};

TEST_F(MSCrypto, TheStoreIsThatOfTheExternalTlsContext) {
  SSL::testing::FakeContextInstallation contexts;
  zqtc::allocator& a = Crypto::getAllocator();
  Configuration::Handle process =
      Configuration::Handle::adopt(zqtc::new_object<DefaultConfiguration>(a, a));
  process->setProviderType(Type::Vaultcore);
  Crypto::testing::ScopedProcessConfiguration installed(process);
  const Configuration::ContextHandle external = process->getExternalSSLContext();
  ASSERT_TRUE(external);
  X509::CertificateStore::Handle store =
      X509::CertificateStore::Handle::adopt(zqtc::new_object<PlainStore>(a, a));
  SSL::testing::FakeContextInstallation::of(external).store = store;
  Provider::CertificateStoreHandle got;
  provider_.getCertificateStore(got);
  EXPECT_EQ(got.get(), store.get());
  EXPECT_EQ(store->reference_count(), 3u);  // ours, the context's and the one handed out
  EXPECT_EQ(contexts.counters().made, 1);
}

using MSCryptoDeathTest = MSCrypto;

TEST_F(MSCryptoDeathTest, AssertionsOfTheContextAndTheArguments) {
  AESContext none = nullptr;
  std::uint8_t out[16];
  std::uint32_t space = sizeof out;
  EXPECT_DEATH(provider_.aesEncryptUpdate(none, out, 1, out, space), "ctx is NULL");
  AESContext c = nullptr;
  provider_.createAESContext(c);
  EXPECT_DEATH(provider_.aesEncryptInit(c, "aria-256-cbc", key_.data(), iv_.data(), true),
               "Cipher not supported \\(was: aria-256-cbc, , supported cipher: aes-256-cbc\\)");
  EXPECT_DEATH(provider_.aesDecryptInit(c, nullptr, key_.data(), iv_.data(), true), "was: NULL");
  EXPECT_DEATH(provider_.getRandomBytes(out, 0), "length <= 0");
  EXPECT_DEATH(provider_.getRandomBytes(nullptr, 4), "buf is NULL");
  provider_.releaseAESContext(c);
}

}  // namespace
}  // namespace Crypto::Provider
