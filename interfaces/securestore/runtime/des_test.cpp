// DES against the FIPS 46-3 known answers and OpenSSL; DES-CBC over every
// length from 0 to 40 bytes (the partial last block included) round trips;
// two-key triple DES in CBC decryption against its definition.
#include "interfaces/securestore/runtime/des.h"

#include <gtest/gtest.h>

#include <random>

#include "interfaces/securestore/runtime/testing/openssl_des.h"
#include "testing_support/hex_text.h"

namespace {

using securestore_testing::Bytes;
using testing_support::lowerHex;
using testing_support::unhex;

Bytes encryptBlock(const Bytes& key, Bytes block) {
  DesKeySchedule schedule;
  desKeySchedule(key.data(), &schedule);
  desEncryptBlock(&schedule, block.data(), nullptr);
  return block;
}

TEST(Des, KnownAnswers) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      // The worked example of the standard's usual presentation.
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      // FIPS 81, the ECB example ("Now is t").
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
      // The variable-plaintext and variable-key tables (NIST SP 800-17):
      // first rows, and a weak key.
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"0101010101010101", "0000000000000000", "8ca64de9c1b123a7"},
      // Parity bits do not count.
      {"0000000000000000", "0000000000000000", "8ca64de9c1b123a7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowerHex(encryptBlock(unhex(c.key), unhex(c.plain))), c.cipher) << c.key;
    DesKeySchedule schedule;
    desKeySchedule(unhex(c.key).data(), &schedule);
    Bytes block = unhex(c.cipher);
    desDecryptBlock(&schedule, block.data(), nullptr);
    EXPECT_EQ(lowerHex(block), c.plain) << c.key;
  }
}

TEST(Des, RandomBlocksAndChainsAgreeWithOpenSSL) {
  std::mt19937_64 random(463);
  for (int round = 0; round < 200; ++round) {
    Bytes key(8), data(8 * (1 + round % 5));
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    Bytes cbc = data;
    desCbcEncrypt(key.data(), 8, cbc.data(), static_cast<std::uint32_t>(cbc.size()));
    ASSERT_EQ(lowerHex(cbc), lowerHex(securestore_testing::opensslDes(key, data, true, true)))
        << round;
    desCbcDecrypt(key.data(), 8, cbc.data(), static_cast<std::uint32_t>(cbc.size()));
    ASSERT_EQ(lowerHex(cbc), lowerHex(data));
    const Bytes first(data.begin(), data.begin() + 8);
    ASSERT_EQ(lowerHex(encryptBlock(key, first)),
              lowerHex(securestore_testing::opensslDes(key, first, false, true)));
  }
}

TEST(Des, CbcRoundTripsEveryLengthAndShortKeysAreZeroFilled) {
  std::mt19937_64 random(81);
  const Bytes key = unhex("0123456789abcdef");
  for (std::uint32_t length = 0; length <= 40; ++length) {
    Bytes data(length);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    Bytes work = data;
    desCbcEncrypt(key.data(), 8, work.data(), length);
    if (length > 0) {
      EXPECT_NE(lowerHex(work), lowerHex(data)) << length;
    }
    desCbcDecrypt(key.data(), 8, work.data(), length);
    EXPECT_EQ(lowerHex(work), lowerHex(data)) << length;
  }
  // A partial block is XORed with the encryption of the chaining value: for
  // 3 bytes alone, the encryption of the zero IV.
  Bytes three = {0, 0, 0};
  desCbcEncrypt(key.data(), 8, three.data(), 3);
  EXPECT_EQ(lowerHex(three), lowerHex(encryptBlock(key, Bytes(8, 0))).substr(0, 6));
  // A key of 3 bytes is zero-filled to 8; the key length caps the key.
  Bytes a(8, 0x5A), b(8, 0x5A);
  const Bytes shortKey = unhex("0123450000000000");
  desCbcEncrypt(key.data(), 3, a.data(), 8);
  desCbcEncrypt(shortKey.data(), 8, b.data(), 8);
  EXPECT_EQ(lowerHex(a), lowerHex(b));
}

TEST(Des, TwoKeyTripleCbcDecryptionFollowsItsDefinition) {
  const Bytes key = unhex("0123456789abcdeffedcba9876543210");
  const Bytes cipher = unhex("00112233445566778899aabbccddeeff0f1e2d3c4b5a6978");
  Bytes work = cipher;
  tdes2CbcDecrypt(key.data(), 16, work.data(), 24);
  const Bytes ka(key.begin(), key.begin() + 8), kb(key.begin() + 8, key.end());
  Bytes previous(8, 0);
  for (int block = 0; block < 3; ++block) {
    Bytes b(cipher.begin() + 8 * block, cipher.begin() + 8 * block + 8);
    Bytes d = securestore_testing::opensslDes(ka, b, false, false);
    d = securestore_testing::opensslDes(kb, d, false, true);
    d = securestore_testing::opensslDes(ka, d, false, false);
    for (int i = 0; i < 8; ++i) d[i] ^= previous[i];
    EXPECT_EQ(lowerHex(work.data() + 8 * block, 8), lowerHex(d)) << block;
    previous = b;
  }
}

}  // namespace
