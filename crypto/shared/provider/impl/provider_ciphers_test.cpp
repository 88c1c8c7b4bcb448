// The symmetric ciphers of both providers against independent references:
// the NIST SP 800-38A AES-256-CBC vectors, the RFC 5794 ARIA-256 vector,
// and OpenSSL's EVP for random messages of every length from 0 to 100 fed
// in every split into two updates and in pieces of every size up to 33;
// both providers give the same cipher text. Then the edges of the
// streaming steps, the output-space checks and the wiping of contexts.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/common/testing/wipe_checking_allocator.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/testing/openssl_references.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Provider {
namespace {

using Crypto::testing::raisedMessage;
using testing::Bytes;
using testing::evpCbc;
using testing_support::lowerHex;
using testing_support::unhex;

// One cipher family of one provider, driven through the same steps.
class Family {
 public:
  virtual ~Family() = default;
  virtual const char* name() const = 0;
  virtual bool aria() const = 0;
  virtual void init(bool encrypt, const Bytes& key, const Bytes& iv, bool padding) = 0;
  virtual std::uint32_t update(bool encrypt, const std::uint8_t* in, std::uint32_t length,
                               std::uint8_t* out, std::uint32_t space) = 0;
  virtual std::uint32_t final(bool encrypt, std::uint8_t* out, std::uint32_t space) = 0;
  virtual std::uint32_t whole(bool encrypt, const std::uint8_t* in, std::uint32_t length,
                              std::uint8_t* out, std::uint32_t space) = 0;
  virtual void newIV(bool encrypt, const Bytes& iv) = 0;
  virtual bool alive() const = 0;
};

class AesFamily final : public Family {
 public:
  AesFamily(Provider& p, const char* name) : p_(p), name_(name) { p_.createAESContext(c_); }
  ~AesFamily() override { p_.releaseAESContext(c_); }
  const char* name() const override { return name_; }
  bool aria() const override { return false; }
  void init(bool encrypt, const Bytes& key, const Bytes& iv, bool padding) override {
    encrypt ? p_.aesEncryptInit(c_, "aes-256-cbc", key.data(), iv.data(), padding)
            : p_.aesDecryptInit(c_, "aes-256-cbc", key.data(), iv.data(), padding);
  }
  std::uint32_t update(bool encrypt, const std::uint8_t* in, std::uint32_t length,
                       std::uint8_t* out, std::uint32_t space) override {
    encrypt ? p_.aesEncryptUpdate(c_, in, length, out, space)
            : p_.aesDecryptUpdate(c_, in, length, out, space);
    return space;
  }
  std::uint32_t final(bool encrypt, std::uint8_t* out, std::uint32_t space) override {
    encrypt ? p_.aesEncryptFinal(c_, out, space) : p_.aesDecryptFinal(c_, out, space);
    return space;
  }
  std::uint32_t whole(bool encrypt, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                      std::uint32_t space) override {
    encrypt ? p_.aesEncrypt(c_, in, length, out, space) : p_.aesDecrypt(c_, in, length, out, space);
    return space;
  }
  void newIV(bool encrypt, const Bytes& iv) override {
    encrypt ? p_.setAESEncryptIV(c_, iv.data()) : p_.setAESDecryptIV(c_, iv.data());
  }
  bool alive() const override { return c_ != nullptr; }

 private:
  Provider& p_;
  const char* name_;
  AESContext c_ = nullptr;
};

class AriaFamily final : public Family {
 public:
  explicit AriaFamily(Provider& p) : p_(p) { p_.createCipherContext(c_); }
  ~AriaFamily() override { p_.cleanupCipher(c_); }
  const char* name() const override { return "Vaultcore ARIA"; }
  bool aria() const override { return true; }
  void init(bool encrypt, const Bytes& key, const Bytes& iv, bool padding) override {
    encrypt ? p_.encryptInit(c_, "aria-256-cbc", key.data(), iv.data(), padding)
            : p_.decryptInit(c_, "aria-256-cbc", key.data(), iv.data(), padding);
  }
  std::uint32_t update(bool encrypt, const std::uint8_t* in, std::uint32_t length,
                       std::uint8_t* out, std::uint32_t space) override {
    encrypt ? p_.encryptUpdate(c_, in, length, out, space)
            : p_.decryptUpdate(c_, in, length, out, space);
    return space;
  }
  std::uint32_t final(bool encrypt, std::uint8_t* out, std::uint32_t space) override {
    encrypt ? p_.encryptFinal(c_, out, space) : p_.decryptFinal(c_, out, space);
    return space;
  }
  std::uint32_t whole(bool encrypt, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out,
                      std::uint32_t space) override {
    encrypt ? p_.encrypt(c_, in, length, out, space) : p_.decrypt(c_, in, length, out, space);
    return space;
  }
  void newIV(bool encrypt, const Bytes& iv) override {
    encrypt ? p_.setEncryptIV(c_, iv.data()) : p_.setDecryptIV(c_, iv.data());
  }
  bool alive() const override { return c_ != nullptr; }

 private:
  Provider& p_;
  CipherContext c_ = nullptr;
};

// A message in the pieces `cuts` ends (increasing offsets), then the final
// step; every piece gets all the space that is left.
Bytes run(Family& f, bool encrypt, const Bytes& data, const std::vector<std::size_t>& cuts) {
  Bytes out(data.size() + 32);
  std::size_t at = 0;
  std::size_t written = 0;
  for (std::size_t cut : cuts) {
    written += f.update(encrypt, data.data() + at, static_cast<std::uint32_t>(cut - at),
                        out.data() + written, static_cast<std::uint32_t>(out.size() - written));
    at = cut;
  }
  written += f.update(encrypt, data.data() + at, static_cast<std::uint32_t>(data.size() - at),
                      out.data() + written, static_cast<std::uint32_t>(out.size() - written));
  written +=
      f.final(encrypt, out.data() + written, static_cast<std::uint32_t>(out.size() - written));
  out.resize(written);
  return out;
}

Bytes runWhole(Family& f, bool encrypt, const Bytes& data) {
  Bytes out(data.size() + 32);
  out.resize(f.whole(encrypt, data.data(), static_cast<std::uint32_t>(data.size()), out.data(),
                     static_cast<std::uint32_t>(out.size())));
  return out;
}

class ProviderCiphers : public ::testing::Test {
 protected:
  // Every family of both providers: AES on each, ARIA on Vaultcore.
  std::vector<std::unique_ptr<Family>> families() {
    std::vector<std::unique_ptr<Family>> all;
    all.push_back(std::make_unique<AesFamily>(*vaultcore_, "Vaultcore AES"));
    all.push_back(std::make_unique<AesFamily>(*mscrypto_, "MSCrypto AES"));
    all.push_back(std::make_unique<AriaFamily>(*vaultcore_));
    return all;
  }

  testing::RealVaultcoreProvider vaultcore_;
  testing::RealMSCryptoProvider mscrypto_;
  const Bytes key_ = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes iv_ = unhex("000102030405060708090a0b0c0d0e0f");
};

TEST_F(ProviderCiphers, PublishedVectors) {
  // NIST SP 800-38A, F.2.5 and F.2.6.
  const Bytes plain = unhex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
      "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
  // RFC 5794, A.3: one block under a zero IV is the block cipher itself.
  const Bytes ariaKey = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const Bytes ariaPlain = unhex("00112233445566778899aabbccddeeff");
  const Bytes zeroIV(16, 0);
  for (auto& f : families()) {
    SCOPED_TRACE(f->name());
    const Bytes& key = f->aria() ? ariaKey : key_;
    const Bytes& iv = f->aria() ? zeroIV : iv_;
    const Bytes& in = f->aria() ? ariaPlain : plain;
    const std::string expected = f->aria() ? "f92bd7c79fb72e2f2b8f80c1972d24fc" : cipher;
    f->init(true, key, iv, false);
    EXPECT_EQ(lowerHex(runWhole(*f, true, in)), expected);
    f->init(true, key, iv, false);
    const std::vector<std::size_t> blocks =
        f->aria() ? std::vector<std::size_t>{8} : std::vector<std::size_t>{16, 32, 48};
    EXPECT_EQ(lowerHex(run(*f, true, in, blocks)), expected);
    f->init(false, key, iv, false);
    EXPECT_EQ(lowerHex(runWhole(*f, false, unhex(expected))), lowerHex(in));
  }
}

TEST_F(ProviderCiphers, RandomMessagesInEveryPatternAgainstEVP) {
  std::mt19937_64 random(11);
  const Bytes key = Primitive::testing::randomBytes(random, 32);
  const Bytes iv = Primitive::testing::randomBytes(random, 16);
  // The padding mode of a named-cipher context is fixed by its first
  // initialisation: the messages without padding have contexts of their own.
  auto all = families();
  auto unpadded = families();
  for (std::size_t length = 0; length <= 100; ++length) {
    const Bytes data = Primitive::testing::randomBytes(random, length);
    const Bytes aesCipher = evpCbc(false, true, true, key, iv, data);
    const Bytes ariaCipher = evpCbc(true, true, true, key, iv, data);
    std::vector<std::vector<std::size_t>> patterns = {{}};
    for (std::size_t cut = 0; cut <= length; ++cut) patterns.push_back({cut});
    for (std::size_t piece = 1; piece <= 33 && piece < length; ++piece) {
      std::vector<std::size_t> cuts;
      for (std::size_t at = piece; at < length; at += piece) cuts.push_back(at);
      patterns.push_back(cuts);
    }
    for (auto& f : all) {
      const Bytes& expected = f->aria() ? ariaCipher : aesCipher;
      for (const auto& cuts : patterns) {
        f->init(true, key, iv, true);
        ASSERT_EQ(run(*f, true, data, cuts), expected) << f->name() << " length " << length;
        f->init(false, key, iv, true);
        ASSERT_EQ(run(*f, false, expected, cuts), data) << f->name() << " length " << length;
      }
      f->init(true, key, iv, true);
      ASSERT_EQ(runWhole(*f, true, data), expected) << f->name();
      f->init(false, key, iv, true);
      ASSERT_EQ(runWhole(*f, false, expected), data) << f->name();
    }
    if (length % 16 != 0) continue;
    for (auto& f : unpadded) {
      const Bytes raw = evpCbc(f->aria(), true, false, key, iv, data);
      f->init(true, key, iv, false);
      ASSERT_EQ(runWhole(*f, true, data), raw) << f->name();
      f->init(false, key, iv, false);
      ASSERT_EQ(run(*f, false, raw, {length / 2}), data) << f->name();
    }
  }
}

// Messages longer than the block calls take aside at a time (the
// decryption chains through cipher text copied in chunks of 512 bytes):
// lengths at and around the chunk's edges, whole, in two pieces and in
// pieces that end inside and across the chunks.
TEST_F(ProviderCiphers, LongMessagesAgainstEVP) {
  std::mt19937_64 random(12);
  for (std::size_t length : {496u, 511u, 512u, 513u, 528u, 1024u, 1040u, 5000u}) {
    const Bytes data = Primitive::testing::randomBytes(random, length);
    const Bytes expected = evpCbc(false, true, true, key_, iv_, data);
    for (const std::size_t piece : {std::size_t{0}, std::size_t{100}, std::size_t{700}}) {
      std::vector<std::size_t> cuts;
      for (std::size_t at = piece; piece > 0 && at < length; at += piece) cuts.push_back(at);
      for (auto& f : families()) {
        SCOPED_TRACE(std::string(f->name()) + " length " + std::to_string(length) + " pieces " +
                     std::to_string(piece));
        if (f->aria()) continue;
        f->init(true, key_, iv_, true);
        ASSERT_EQ(run(*f, true, data, cuts), expected);
        f->init(false, key_, iv_, true);
        ASSERT_EQ(run(*f, false, expected, cuts), data);
        f->init(false, key_, iv_, true);
        ASSERT_EQ(runWhole(*f, false, expected), data);
      }
    }
  }
}

// The library's block calls work in place as well (its interface allows
// it): the cipher text a decryption overwrites is the chaining value of the
// next block.
TEST_F(ProviderCiphers, VaultcoreAesBlockCallsInPlace) {
  const VaultcoreLib& library = testing::loadedVaultcoreLib();
  auto init =
      library.function<vaultcore::tessancr_aes_init_fn>(VaultcoreLib::Entry::tessancr_aes_init);
  auto encrypt =
      library.function<vaultcore::tessancr_aes_crypt_fn>(VaultcoreLib::Entry::tessancr_aes_encrypt);
  auto decrypt =
      library.function<vaultcore::tessancr_aes_crypt_fn>(VaultcoreLib::Entry::tessancr_aes_decrypt);
  ASSERT_TRUE(init != nullptr && encrypt != nullptr && decrypt != nullptr);
  std::mt19937_64 random(13);
  alignas(16) std::uint8_t area[vaultcore::VC_AES_STATE_SIZE] = {};
  void* handle = nullptr;
  for (const std::size_t blocks : {1u, 2u, 31u, 32u, 33u, 100u}) {
    SCOPED_TRACE(std::to_string(blocks) + " blocks");
    const Bytes data = Primitive::testing::randomBytes(random, blocks * 16);
    const Bytes expected = evpCbc(false, true, false, key_, iv_, data);
    const vaultcore::VcConstData iv{16, iv_.data()};
    Bytes buffer = data;
    const vaultcore::VcConstData in{static_cast<std::uint32_t>(buffer.size()), buffer.data()};
    vaultcore::VcData out{static_cast<std::uint32_t>(buffer.size()), buffer.data()};
    ASSERT_EQ(init(area, sizeof area, key_.data(), 256, vaultcore::VC_AES_CBC_ENCRYPT, &handle), 0);
    ASSERT_EQ(encrypt(handle, &iv, &in, &out), 0);
    EXPECT_EQ(buffer, expected);
    ASSERT_EQ(init(area, sizeof area, key_.data(), 256, vaultcore::VC_AES_CBC_DECRYPT, &handle), 0);
    out.length = static_cast<std::uint32_t>(buffer.size());
    ASSERT_EQ(decrypt(handle, &iv, &in, &out), 0);
    EXPECT_EQ(out.length, buffer.size());
    EXPECT_EQ(buffer, data);
  }
  init(area, sizeof area, nullptr, 0, vaultcore::VC_AES_CLEAR, &handle);
}

TEST_F(ProviderCiphers, ANewIVStartsTheNextMessage) {
  const Bytes data(40, 0x5A);
  const Bytes other = unhex("ffeeddccbbaa99887766554433221100");
  for (auto& f : families()) {
    SCOPED_TRACE(f->name());
    f->init(true, key_, iv_, true);
    const Bytes first = runWhole(*f, true, data);
    f->newIV(true, iv_);
    EXPECT_EQ(runWhole(*f, true, data), first);
    f->newIV(true, other);
    EXPECT_EQ(runWhole(*f, true, data), evpCbc(f->aria(), true, true, key_, other, data));
  }
}

TEST_F(ProviderCiphers, PaddingEdges) {
  // The padding mode of a named-cipher context is fixed by its first
  // initialisation: the steps without padding have contexts of their own.
  auto padded = families();
  auto unpadded = families();
  const Bytes sixteen(16, 0x33);
  for (std::size_t i = 0; i < padded.size(); ++i) {
    Family& f = *padded[i];
    Family& u = *unpadded[i];
    SCOPED_TRACE(f.name());
    // Nothing at all with padding: one block of sixteen 16s.
    f.init(true, key_, iv_, true);
    EXPECT_EQ(run(f, true, {}, {}), evpCbc(f.aria(), true, false, key_, iv_, Bytes(16, 16)));
    // 16 bytes in updates of 5, 5 and 6: the third writes one block.
    std::uint8_t out[64];
    u.init(true, key_, iv_, false);
    EXPECT_EQ(u.update(true, sixteen.data(), 5, out, 64), 0u);
    EXPECT_EQ(u.update(true, sixteen.data() + 5, 5, out, 64), 0u);
    EXPECT_EQ(u.update(true, sixteen.data() + 10, 6, out, 64), 16u);
    EXPECT_EQ(u.final(true, out + 16, 48), 0u);
    // 32 bytes with padding decrypted in one update: 16 written, 16 kept.
    const Bytes cipher = evpCbc(f.aria(), true, true, key_, iv_, sixteen);
    f.init(false, key_, iv_, true);
    EXPECT_EQ(f.update(false, cipher.data(), 32, out, 64), 16u);
    EXPECT_EQ(f.final(false, out + 16, 48), 0u);
    EXPECT_EQ(Bytes(out, out + 16), sixteen);
  }
}

TEST_F(ProviderCiphers, VaultcoreAesStreamingRefusals) {
  AesFamily f(*vaultcore_, "Vaultcore AES");
  std::uint8_t out[64];
  // 20 bytes without padding: the final refuses.
  f.init(true, key_, iv_, false);
  const Bytes twenty(20, 1);
  EXPECT_EQ(f.update(true, twenty.data(), 20, out, 64), 16u);
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { f.final(true, out, 64); }),
            "Should be padded");
  EXPECT_FALSE(f.alive());  // a failed final destroys the context
  // Bad padding: last byte 0 or 17, or unequal padding bytes.
  for (const Bytes& block :
       {Bytes(16, 0), Bytes(16, 17), unhex("0102030405060708090a0b0c0d0e0304")}) {
    AesFamily g(*vaultcore_, "Vaultcore AES");
    const Bytes cipher = evpCbc(false, true, false, key_, iv_, block);
    g.init(false, key_, iv_, true);
    EXPECT_EQ(g.update(false, cipher.data(), 16, out, 64), 0u);
    EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { g.final(false, out, 64); }),
              "decryptFinal: error during decryption");
  }
  // A decryption final with 15 bytes of space for 16 pending.
  AesFamily h(*vaultcore_, "Vaultcore AES");
  const Bytes cipher = evpCbc(false, true, true, key_, iv_, twenty);
  h.init(false, key_, iv_, true);
  EXPECT_EQ(h.update(false, cipher.data(), 32, out, 64), 16u);
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { h.final(false, out, 15); }),
            "Output buffer to small");
}

TEST_F(ProviderCiphers, NoStepWritesBeyondItsOutputSpace) {
  // Each step gets one byte less than it writes, in a buffer whose next
  // byte is a guard: the step refuses and the guard stays.
  for (auto& f : families()) {
    SCOPED_TRACE(f->name());
    Bytes out(64, 0xEE);
    const Bytes five(5, 7);
    // A padded final writes a whole block, also for 5 pending bytes.
    f->init(true, key_, iv_, true);
    EXPECT_EQ(f->update(true, five.data(), 5, out.data(), 64), 0u);
    EXPECT_NE(raisedMessage<zqtc::exception>([&] { f->final(true, out.data(), 15); }),
              "(nothing raised)");
    EXPECT_EQ(out, Bytes(64, 0xEE));
    // An update that completes a block.
    auto g = families();
    for (auto& h : g) {
      if (std::string(h->name()) != f->name()) continue;
      h->init(true, key_, iv_, false);
      EXPECT_EQ(h->update(true, five.data(), 5, out.data(), 64), 0u);
      const Bytes eleven(11, 8);
      EXPECT_NE(raisedMessage<zqtc::exception>(
                    [&] { h->update(true, eleven.data(), 11, out.data(), 15); }),
                "(nothing raised)");
      EXPECT_EQ(out, Bytes(64, 0xEE));
    }
  }
}

TEST_F(ProviderCiphers, WrongNamesAreRefused) {
  CipherContext context = nullptr;
  vaultcore_->createCipherContext(context);
  EXPECT_EQ(raisedMessage<zqtc::invalid_argument>([&] {
              vaultcore_->encryptInit(context, "aes-256-cbc", key_.data(), iv_.data(), true);
            }),
            "Cipher not supported (was: aes-256-cbc, supported cipher: aria-256-cbc)");
  EXPECT_EQ(raisedMessage<zqtc::invalid_argument>(
                [&] { vaultcore_->decryptInit(context, nullptr, key_.data(), iv_.data(), true); }),
            "Cipher not supported (was: NULL, , supported cipher: aria-256-cbc)");
  vaultcore_->cleanupCipher(context);
  EXPECT_EQ(context, nullptr);
  // The Windows-style provider has no named ciphers.
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { mscrypto_->createCipherContext(context); }),
            "not implemented");
}

TEST_F(ProviderCiphers, AriaInitTwiceWithTheSameKeySetsOnlyTheIV) {
  AriaFamily f(*vaultcore_);
  const Bytes data(33, 9);
  f.init(true, key_, iv_, true);
  const Bytes first = runWhole(f, true, data);
  f.init(true, key_, iv_, true);  // same key: only the IV is set again
  EXPECT_EQ(runWhole(f, true, data), first);
  const Bytes otherKey(32, 0x42);
  f.init(true, otherKey, iv_, true);
  EXPECT_EQ(runWhole(f, true, data), evpCbc(true, true, true, otherKey, iv_, data));
}

TEST(ProviderCiphersWiping, ContextsAreWipedBeforeTheirMemoryGoesBack) {
  Crypto::testing::WipeCheckingAllocator a;
  {
    testing::RealVaultcoreProvider vaultcore(a);
    testing::RealMSCryptoProvider mscrypto(a);
    const Bytes key(32, 0x77);
    const Bytes iv(16, 0x11);
    const Bytes data(21, 0x99);  // leaves pending plain text in the contexts
    for (Provider* p :
         {static_cast<Provider*>(vaultcore.get()), static_cast<Provider*>(mscrypto.get())}) {
      AESContext aes = nullptr;
      p->createAESContext(aes);
      p->aesEncryptInit(aes, "aes-256-cbc", key.data(), iv.data(), true);
      std::uint8_t out[64];
      std::uint32_t space = sizeof out;
      p->aesEncryptUpdate(aes, data.data(), 21, out, space);
      p->releaseAESContext(aes);
    }
    CipherContext aria = nullptr;
    vaultcore->createCipherContext(aria);
    vaultcore->encryptInit(aria, "aria-256-cbc", key.data(), iv.data(), true);
    vaultcore->cleanupCipher(aria);
    HashContext hash = nullptr;
    vaultcore->initHash(hash, HashType::SHA256);
    vaultcore->releaseHash(hash);
  }
  ASSERT_FALSE(a.freed.empty());
  for (const auto& [size, zero] : a.freed) EXPECT_TRUE(zero) << size << " bytes not wiped";
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(ProviderCiphersFailures, AFailedWholeMessageLeavesTheContextToItsOwner) {
  // decrypt receives the context itself: after it fails, the caller still
  // holds the context and releases it once, as always.
  zqtc::testing::counting_allocator a;
  {
    testing::RealVaultcoreProvider vaultcore(a);
    const Bytes key(32, 1);
    const Bytes iv(16, 2);
    const Bytes garbage(32, 3);
    CipherContext aria = nullptr;
    vaultcore->createCipherContext(aria);
    vaultcore->decryptInit(aria, "aria-256-cbc", key.data(), iv.data(), true);
    std::uint8_t out[64];
    std::uint32_t space = sizeof out;
    EXPECT_NE(raisedMessage<zqtc::runtime_error>([&] {
                vaultcore->decrypt(aria, garbage.data(), 32, out, space);
              }).find("Error during decryption with VCXCipherCtx_all"),
              std::string::npos);
    AESContext aes = nullptr;
    vaultcore->createAESContext(aes);
    vaultcore->aesDecryptInit(aes, "aes-256-cbc", key.data(), iv.data(), true);
    space = sizeof out;
    EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                  [&] { vaultcore->aesDecrypt(aes, garbage.data(), 32, out, space); }),
              "decryptFinal: error during decryption");
    vaultcore->cleanupCipher(aria);
    vaultcore->releaseAESContext(aes);
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

}  // namespace
}  // namespace Crypto::Provider
