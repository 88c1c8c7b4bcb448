// The symmetric cipher classes on both providers against OpenSSL's EVP:
// whole messages and pieces, the restart of every message from the stored
// key and IV (also for ARIA after a whole message), new keys and IVs, the
// output-space rule (the decryption bound holds every plain text), and the
// length assertions.
#include "crypto/shared/ciphers/cipher.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/common/testing/raised_message.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "crypto/shared/provider/testing/openssl_references.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Ciphers {
namespace {

using Crypto::testing::raisedMessage;
using Provider::testing::Bytes;
using Provider::testing::evpCbc;

Bytes whole(Cipher& c, const Bytes& in, std::uint64_t space) {
  Bytes out(space);
  std::uint64_t written = 0;
  c.processAll(in.data(), in.size(), out.data(), out.size(), written);
  out.resize(written);
  return out;
}

Bytes pieces(Cipher& c, const Bytes& in, std::size_t piece) {
  Bytes out(in.size() + 16);
  std::uint64_t written = 0;
  for (std::size_t at = 0; at < in.size() || (at == 0 && in.empty()); at += piece) {
    const std::size_t length = std::min(piece, in.size() - at);
    std::uint64_t step = 0;
    c.update(in.data() + at, length, out.data() + written, out.size() - written, step);
    written += step;
    if (in.empty()) break;
  }
  std::uint64_t last = 0;
  c.final(out.data() + written, static_cast<std::uint32_t>(out.size() - written), last);
  out.resize(written + last);
  return out;
}

class Ciphers : public ::testing::Test {
 protected:
  Provider::testing::RealVaultcoreProvider vaultcore_;
  Provider::testing::RealMSCryptoProvider mscrypto_;
  const Bytes key_ = Bytes(32, 0x1D);
  const Bytes iv_ = Bytes(16, 0xE7);
};

TEST_F(Ciphers, MessagesAgainstEVPOnBothProviders) {
  std::mt19937_64 random(5);
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    const Bytes data = Primitive::testing::randomBytes(random, length);
    const Bytes aes = evpCbc(false, true, true, key_, iv_, data);
    const Bytes aria = evpCbc(true, true, true, key_, iv_, data);
    for (Provider::Provider* p : {static_cast<Provider::Provider*>(vaultcore_.get()),
                                  static_cast<Provider::Provider*>(mscrypto_.get())}) {
      CipherAES256Encrypt c(*p, key_.data(), 32, iv_.data(), 16, 1);
      EXPECT_EQ(whole(c, data, length / 16 * 16 + 16), aes) << length;
      EXPECT_EQ(pieces(c, data, 7), aes) << length;  // restarts from the stored IV
      EXPECT_EQ(whole(c, data, length + 16), aes) << length;
    }
    CipherARIA256Encrypt e(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
    EXPECT_EQ(pieces(e, data, 5), aria);
    CipherARIA256Decrypt d(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
    EXPECT_EQ(whole(d, aria, aria.size()), data);
    EXPECT_EQ(pieces(d, aria, 16), data);
  }
}

TEST_F(Ciphers, EveryAriaMessageStartsFromTheStoredKeyAndIV) {
  const Bytes data(45, 0x3C);
  const Bytes expected = evpCbc(true, true, true, key_, iv_, data);
  CipherARIA256Encrypt e(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
  // A second whole message on the same object, then a message in pieces.
  EXPECT_EQ(whole(e, data, 48), expected);
  EXPECT_EQ(whole(e, data, 48), expected);
  EXPECT_EQ(pieces(e, data, 10), expected);
  EXPECT_EQ(whole(e, data, 48), expected);
  CipherARIA256Decrypt d(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
  EXPECT_EQ(whole(d, expected, 48), data);
  EXPECT_EQ(whole(d, expected, 48), data);
}

TEST_F(Ciphers, DecryptionSpaceOfTheInputLengthHoldsEveryPlainText) {
  std::mt19937_64 random(9);
  CipherARIA256Decrypt d(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
  for (std::size_t length = 0; length <= 100; ++length) {
    const Bytes data = Primitive::testing::randomBytes(random, length);
    const Bytes cipher = evpCbc(true, true, true, key_, iv_, data);
    EXPECT_EQ(whole(d, cipher, cipher.size()), data) << length;
  }
}

TEST_F(Ciphers, NewKeysAndIVs) {
  const Bytes data(20, 0x11);
  const Bytes otherIV(16, 0x01);
  const Bytes otherKey(32, 0x02);
  for (Provider::Provider* p : {static_cast<Provider::Provider*>(vaultcore_.get()),
                                static_cast<Provider::Provider*>(mscrypto_.get())}) {
    CipherAES256Encrypt c(*p, key_.data(), 32, iv_.data(), 16, 1);
    EXPECT_EQ(whole(c, data, 32), evpCbc(false, true, true, key_, iv_, data));
    c.setIV(otherIV.data(), 16);
    EXPECT_EQ(whole(c, data, 32), evpCbc(false, true, true, key_, otherIV, data));
    c.setKey(otherKey.data(), 32);  // restarts with the stored IV
    EXPECT_EQ(whole(c, data, 32), evpCbc(false, true, true, otherKey, otherIV, data));
    EXPECT_EQ(std::string(c.getName()), "aes-256-cbc");
    EXPECT_TRUE(c.isEncrypt());
    EXPECT_FALSE(c.isDecrypt());
    EXPECT_TRUE(c.getKey().isEqual(otherKey.data(), 32));
    EXPECT_TRUE(c.getIV().isEqual(otherIV.data(), 16));
  }
}

TEST_F(Ciphers, WithoutPadding) {
  const Bytes data(32, 0x70);
  CipherAES256Encrypt c(*vaultcore_, key_.data(), 32, iv_.data(), 16, 0);
  EXPECT_EQ(pieces(c, data, 8), evpCbc(false, true, false, key_, iv_, data));
  // 20 bytes do not end a message without padding: the provider says so.
  const Bytes twenty(20, 0x70);
  std::uint8_t out[64];
  std::uint64_t written = 0;
  c.update(twenty.data(), 20, out, 20, written);
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>([&] { c.final(out + written, 44, written); }),
            "Should be padded");
}

TEST_F(Ciphers, AriaNeedsTheOutsideLibrary) {
  EXPECT_EQ(raisedMessage<zqtc::runtime_error>(
                [&] { CipherARIA256Encrypt e(*mscrypto_, key_.data(), 32, iv_.data(), 16, 1); }),
            "not implemented");
}

using CiphersDeathTest = Ciphers;

TEST_F(CiphersDeathTest, LengthsAndOutputSpace) {
  EXPECT_DEATH(CipherAES256Encrypt(*vaultcore_, key_.data(), 31, iv_.data(), 16, 1),
               "invalid key length \\(expected: 32, got: 31\\)");
  EXPECT_DEATH(CipherARIA256Decrypt(*vaultcore_, key_.data(), 32, iv_.data(), 15, 1),
               "Initialization vector with wrong length \\(expected: 16, got: 15\\)");
  CipherAES256Encrypt c(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
  const Bytes data(17, 0);
  std::uint8_t out[64];
  std::uint64_t written = 0;
  // 0 bytes need 16, 16 need 32, 17 need 32.
  EXPECT_DEATH(c.processAll(data.data(), 0, out, 15, written), "inputLen: 0, outputSize: 15");
  EXPECT_DEATH(c.processAll(data.data(), 16, out, 31, written), "inputLen: 16, outputSize: 31");
  EXPECT_DEATH(c.update(data.data(), 17, out, 31, written), "inputLen: 17, outputSize: 31");
  c.processAll(data.data(), 17, out, 32, written);
  EXPECT_EQ(written, 32u);
  // A decryption whose plain text may be 31 bytes gets no less than 32.
  CipherARIA256Decrypt d(*vaultcore_, key_.data(), 32, iv_.data(), 16, 1);
  const Bytes cipher = evpCbc(true, true, true, key_, iv_, Bytes(31, 4));
  EXPECT_DEATH(d.processAll(cipher.data(), 32, out, 16, written),
               "Output buffer too small \\(inputLen: 32, outputSize: 16\\)");
  EXPECT_DEATH(d.processAll(cipher.data(), 32, out, 31, written), "inputLen: 32, outputSize: 31");
  d.processAll(cipher.data(), 32, out, 32, written);
  EXPECT_EQ(written, 31u);
}

}  // namespace
}  // namespace Crypto::Ciphers
