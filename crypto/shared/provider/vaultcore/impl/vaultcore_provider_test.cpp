// The Vaultcore provider's object, hashes, key derivation and random bytes
// on the real library, against the in-house hashes and PBKDF2 and against
// OpenSSL; its certificate store cache; a provider whose library cannot be
// loaded.
#include "crypto/shared/provider/vaultcore/vaultcore_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/trace_capture.h"
#include "crypto/shared/configuration/testing/process_configuration_scope.h"
#include "crypto/shared/primitive/pbkdf2.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "crypto/shared/x509/certificate_store.h"
#include "testing_support/hex_text.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using Crypto::testing::raisedMessage;
using Primitive::testing::Bytes;
using Primitive::testing::bytesOf;
using testing::RealVaultcoreProvider;
using testing_support::lowerHex;
using testing_support::unhex;

Bytes digestOf(Provider& provider, HashType type, const Bytes& message) {
  HashContext context = nullptr;
  provider.initHash(context, type);
  EXPECT_NE(context, nullptr);
  provider.updateHash(context, message.data(), message.size());
  Bytes digest(64);
  provider.finalHash(context, digest.data(), digest.size());
  digest.resize(type == HashType::SHA384   ? 48
                : type == HashType::SHA512 ? 64
                                           : provider.getHashLength(context));
  provider.releaseHash(context);
  EXPECT_EQ(context, nullptr);
  return digest;
}

Bytes evpDigest(const EVP_MD* md, const Bytes& message) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_Digest(message.data(), message.size(), out.data(), &length, md, nullptr);
  out.resize(length);
  return out;
}

TEST(VaultcoreProvider, ObjectTexts) {
  RealVaultcoreProvider provider;
  EXPECT_TRUE(provider->isAvailable());
  EXPECT_EQ(provider->getType(), Type::Vaultcore);
  VaultcoreLib& library = testing::loadedVaultcoreLib();
  EXPECT_STREQ(provider->getLibraryName(), library.getLibraryFile());
  EXPECT_STREQ(provider->getLibraryDirectory(), testing::keyFileDirectory().c_str());
  EXPECT_STREQ(provider->getLibraryVersion(), library.getVersionName());
  EXPECT_EQ(provider->getFipsKernelVersion(), nullptr);
}

TEST(VaultcoreProvider, HashesAgreeWithTheInHouseOnesAndOpenSSL) {
  RealVaultcoreProvider provider;
  std::mt19937_64 random(7);
  for (std::size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
    const Bytes message = Primitive::testing::randomBytes(random, length);
    for (HashType type : {HashType::MD5, HashType::SHA1, HashType::SHA256}) {
      // The base class computes in-house.
      HashContext own = nullptr;
      provider->Provider::initHash(own, type);
      provider->Provider::updateHash(own, message.data(), message.size());
      Bytes expected(provider->Provider::getHashLength(own));
      provider->Provider::finalHash(own, expected.data(), expected.size());
      provider->Provider::releaseHash(own);
      EXPECT_EQ(lowerHex(digestOf(*provider, type, message)), lowerHex(expected))
          << static_cast<int>(type) << " " << length;
    }
    EXPECT_EQ(lowerHex(digestOf(*provider, HashType::SHA384, message)),
              lowerHex(evpDigest(EVP_sha384(), message)));
    EXPECT_EQ(lowerHex(digestOf(*provider, HashType::SHA512, message)),
              lowerHex(evpDigest(EVP_sha512(), message)));
  }
}

TEST(VaultcoreProvider, HashContextEdges) {
  RealVaultcoreProvider provider;
  // An unknown type: the context is gone afterwards.
  HashContext context = nullptr;
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { provider->initHash(context, static_cast<HashType>(3)); }),
            "initHash: Unsupported hash type (3)");
  EXPECT_EQ(context, nullptr);
  // SHA-384 hashes, but has no length here.
  provider->initHash(context, HashType::SHA384);
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { provider->getHashLength(context); }),
            "getHashLength: Unsupported hash type (4)");
  provider->releaseHash(context);
  // The final step resets: a second final is the digest of nothing.
  provider->initHash(context, HashType::SHA256);
  const Bytes abc = bytesOf("abc");
  provider->updateHash(context, abc.data(), abc.size());
  Bytes first(32);
  Bytes second(32);
  provider->finalHash(context, first.data(), first.size());
  provider->finalHash(context, second.data(), second.size());
  EXPECT_EQ(lowerHex(first), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(lowerHex(second), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Too little output space is the library's refusal, not an overrun.
  Bytes small(31, 0xAA);
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              provider->finalHash(context, small.data(), small.size());
            }).find("VCXHashCtx_getValue failed (error=0x80000004)"),
            std::string::npos);
  EXPECT_EQ(small, Bytes(31, 0xAA));
  provider->releaseHash(context);
  // Null contexts only trace.
  Crypto::testing::TraceCapture trace(Diagnose::TraceTopic::Warning);
  provider->updateHash(nullptr, abc.data(), abc.size());
  provider->finalHash(nullptr, first.data(), first.size());
  EXPECT_EQ(trace.texts(Diagnose::TraceTopic::Warning),
            std::vector<std::string>(2, "Wrong Parameters: context is NULL"));
  EXPECT_EQ(provider->getHashLength(nullptr), 0u);
}

// KDF1 and KDF2 of ISO 18033-2, computed here from EVP digests.
Bytes kdf1(const Bytes& secret, const Bytes& info) {
  Bytes joined = secret;
  joined.insert(joined.end(), info.begin(), info.end());
  return evpDigest(EVP_sha1(), joined);
}

Bytes kdf2(const Bytes& secret, const Bytes& info, std::size_t length) {
  Bytes out;
  for (std::uint32_t counter = 1; out.size() < length; ++counter) {
    Bytes joined = secret;
    for (int shift = 24; shift >= 0; shift -= 8)
      joined.push_back(static_cast<std::uint8_t>(counter >> shift));
    joined.insert(joined.end(), info.begin(), info.end());
    const Bytes block = evpDigest(EVP_sha256(), joined);
    out.insert(out.end(), block.begin(), block.end());
  }
  out.resize(length);
  return out;
}

TEST(VaultcoreProvider, KeyDerivationAgainstTheStandardsFormulas) {
  RealVaultcoreProvider provider;
  const Bytes info = bytesOf("other info");
  DynamicBuffer out;
  provider->deriveKey("pass phrase", KDFType::KDF1SHA1, 20, info.data(),
                      static_cast<std::uint32_t>(info.size()), out);
  EXPECT_EQ(lowerHex(Bytes(std::as_const(out).data(), std::as_const(out).data() + out.size())),
            lowerHex(kdf1(bytesOf("pass phrase"), info)));
  for (std::uint32_t length : {1u, 32u, 33u, 100u}) {
    provider->deriveKey("pass phrase", KDFType::KDF2SHA256, length, info.data(),
                        static_cast<std::uint32_t>(info.size()), out);
    EXPECT_EQ(lowerHex(Bytes(std::as_const(out).data(), std::as_const(out).data() + out.size())),
              lowerHex(kdf2(bytesOf("pass phrase"), info, length)))
        << length;
  }
  // Checks before any derivation.
  struct Refusal {
    const char* phrase;
    std::int32_t kdf;
    std::uint32_t length;
    const char* message;
  };
  for (const Refusal& r : {Refusal{nullptr, 0, 20, "The pass phrase not set"},
                           Refusal{"p", 2, 20, "The KDF type not set"},
                           Refusal{"p", 1, 0, "The KDF Key length not set"},
                           Refusal{"p", 0, 32, "Invalid key length for a KDF1 key"}}) {
    EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] {
                provider->deriveKey(r.phrase, static_cast<KDFType>(r.kdf), r.length, nullptr, 0,
                                    out);
              }),
              r.message);
  }
}

TEST(VaultcoreProvider, PBKDF2AgreesWithTheInHouseOneAndOpenSSL) {
  RealVaultcoreProvider provider;
  struct Case {
    const char* password;
    const char* salt;
    std::uint64_t iterations;
    std::uint64_t length;
  };
  // Passwords of a whole key block and longer (hashed to the key); a salt
  // that with the block number fills a block and one that runs past it.
  const std::string block(64, 'k');
  const std::string longer(65, 'k');
  const std::string saltFilling(60, 's');
  const std::string saltPast(61, 's');
  for (const Case& c :
       {Case{"password", "salt", 1, 32}, Case{"password", "salt", 4096, 20},
        Case{"pass\1word", "saltSALTsaltSALT", 3, 65}, Case{"x", "y", 15000, 32},
        Case{block.c_str(), "salt", 2, 32}, Case{longer.c_str(), "salt", 2, 33},
        Case{"password", saltFilling.c_str(), 5, 64}, Case{"password", saltPast.c_str(), 5, 31}}) {
    const zqtc::string password(c.password);
    const ReferenceBuffer salt(c.salt);
    DynamicBuffer library;
    DynamicBuffer own;
    provider->deriveKeyPBKDF2(password, salt, c.length, c.iterations, library);
    Primitive::PBKDF2HMACSHA256::derive(password, salt, c.length, c.iterations, own);
    EXPECT_TRUE(library.isEqual(own)) << c.password;
    const Bytes expected = Primitive::testing::opensslPBKDF2(
        bytesOf(c.password), bytesOf(c.salt), static_cast<int>(c.iterations), c.length);
    EXPECT_TRUE(library.isEqual(expected.data(), expected.size()));
  }
  // The checks, in their order.
  DynamicBuffer out;
  const ReferenceBuffer none;
  const ReferenceBuffer salt("salt");
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { provider->deriveKeyPBKDF2(zqtc::string(""), salt, 32, 1, out); }),
            "The password not set");
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { provider->deriveKeyPBKDF2(zqtc::string("p"), none, 32, 0, out); }),
            "The salt not set");
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { provider->deriveKeyPBKDF2(zqtc::string("p"), salt, 32, 0, out); }),
            "The rounds not set");
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { provider->deriveKeyPBKDF2(zqtc::string("p"), salt, 0, 1, out); }),
            "The outputSize not set");
}

TEST(VaultcoreProvider, RandomBytesFillEveryByte) {
  RealVaultcoreProvider provider;
  for (std::size_t length : {1u, 16u, 4097u}) {
    Bytes a(length, 0);
    Bytes b(length, 0);
    provider->getRandomBytes(a.data(), a.size());
    provider->getRandomBytes(b.data(), b.size());
    EXPECT_NE(a, b) << length;
  }
  EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
              provider->getRandomBytes(nullptr, 8);
            }).find("Get random bytes failed with error=0x80000003"),
            std::string::npos);
}

// ---- The certificate store ----

std::atomic<int> storesMade{0};
std::atomic<int> storesOpened{0};

class CountingStore final : public X509::CertificateStore {
 public:
  using CertificateStore::CertificateStore;
  bool open() override {
    ++storesOpened;
    return true;
  }
};

X509::CertificateStore* makeCountingStore(const char* name, zqtc::allocator& a) {
  EXPECT_STREQ(name, Configuration::getConfiguration()->getExternalKeyStoreName());
  ++storesMade;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // concurrent requests meet here
  return zqtc::new_object<CountingStore>(a, a);
}

TEST(VaultcoreProvider, TheCertificateStoreIsMadeOnceAndDroppedOnRequest) {
  RealVaultcoreProvider provider;
  const X509::CertificateStoreMaker previous =
      X509::setCertificateStoreMaker(Type::Vaultcore, &makeCountingStore);
  storesMade = 0;
  storesOpened = 0;
  std::vector<X509::CertificateStore*> seen(6, nullptr);
  Crypto::testing::startTogether(6, [&](int t) {
    Provider::CertificateStoreHandle store;
    provider->getCertificateStore(store);
    seen[t] = store.get();
  });
  EXPECT_EQ(storesMade, 1);
  EXPECT_EQ(storesOpened, 1);
  for (X509::CertificateStore* s : seen) EXPECT_EQ(s, seen[0]);
  provider->releaseCertificateStore();
  Provider::CertificateStoreHandle again;
  provider->getCertificateStore(again);
  EXPECT_EQ(storesMade, 2);
  X509::setCertificateStoreMaker(Type::Vaultcore, previous);
}

TEST(VaultcoreProvider, WithoutStoreMakersTheStoreIsNotImplementedYet) {
  RealVaultcoreProvider provider;
  Provider::CertificateStoreHandle store;
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { provider->getCertificateStore(store); }),
            "not implemented");
}

// ---- A library that cannot be loaded ----

TEST(VaultcoreProvider, ALibraryThatCannotBeLoadedIsTriedAgainByIsAvailable) {
  Basis::testing::ScopedEnvironment keyFiles("KRYFORDIR", testing::keyFileDirectory().c_str());
  Crypto::testing::ScopedProcessConfiguration configuration(Configuration::getConfiguration());
  testing_support::TemporaryDirectory empty("vaultcore-empty");
  VaultcoreLib library(Crypto::getAllocator(), empty.path().c_str());
  VaultcoreProvider provider(Crypto::getAllocator(), library);
  EXPECT_FALSE(provider.isAvailable());
  EXPECT_FALSE(provider.isAvailable());
  EXPECT_EQ(provider.getLibraryVersion(), nullptr);
  EXPECT_NE(std::string(provider.getLastErrorText()).find("Cannot load VaultcoreLib"),
            std::string::npos);
  // Once the file is there the next request loads it.
  std::filesystem::copy_file(testing::loadedVaultcoreLib().getLibraryFile(),
                             empty.file(VaultcoreLib::fileName()));
  EXPECT_TRUE(provider.isAvailable());
  Bytes digest = digestOf(provider, HashType::SHA1, bytesOf("abc"));
  EXPECT_EQ(lowerHex(digest), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
}  // namespace Crypto::Provider
