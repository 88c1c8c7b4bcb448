// The store cipher: three chained DES-CBC passes (with K1 = K2 = K3 single
// DES-CBC, by OpenSSL), the default key for an all-zero key record, short
// key lengths, the checksum key and the fixed-width fields.
#include "interfaces/securestore/runtime/store_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "interfaces/securestore/runtime/des.h"
#include "interfaces/securestore/runtime/testing/openssl_des.h"
#include "testing_support/hex_text.h"

namespace {

using securestore_testing::Bytes;
using testing_support::lowerHex;

StashBoxKeyMaterial material() {
  StashBoxKeyMaterial m;
  for (std::size_t i = 0; i < sizeof m; ++i)
    reinterpret_cast<std::uint8_t*>(&m)[i] = static_cast<std::uint8_t>(7 * i + 3);
  return m;
}

class StoreCipher : public ::testing::Test {
 protected:
  void SetUp() override {
    const StashBoxKeyMaterial m = material();
    stashbox_setKeyMaterial(&m);
  }
  void TearDown() override { stashbox_setKeyMaterial(nullptr); }
};

Bytes randomBytes(std::mt19937_64& random, std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

TEST_F(StoreCipher, RoundTripsAndEqualKeysAreSingleDes) {
  std::mt19937_64 random(110);
  for (int round = 0; round < 50; ++round) {
    const Bytes key = randomBytes(random, 24);
    const Bytes data = randomBytes(random, 128 * (1 + round % 3));
    Bytes work = data;
    stashbox_encrypt(key.data(), 24, work.data(), static_cast<std::uint16_t>(work.size()));
    EXPECT_NE(work, data);
    stashbox_decrypt(key.data(), 24, work.data(), static_cast<std::uint16_t>(work.size()));
    EXPECT_EQ(work, data);
    Bytes same;
    for (int i = 0; i < 3; ++i) same.insert(same.end(), key.begin(), key.begin() + 8);
    work = data;
    stashbox_encrypt(same.data(), 24, work.data(), static_cast<std::uint16_t>(work.size()));
    const Bytes single(key.begin(), key.begin() + 8);
    EXPECT_EQ(lowerHex(work), lowerHex(securestore_testing::opensslDes(single, data, true, true)));
  }
}

TEST_F(StoreCipher, TheThreePassesAreNotTripleDesInOneChain) {
  const Bytes key = testing_support::unhex("0123456789abcdeffedcba987654321089abcdef01234567");
  Bytes data(16, 0x42);
  Bytes ours = data;
  stashbox_encrypt(key.data(), 24, ours.data(), 16);
  Bytes passes = data;
  desCbcEncrypt(key.data(), 8, passes.data(), 16);
  desCbcDecrypt(key.data() + 8, 8, passes.data(), 16);
  desCbcEncrypt(key.data() + 16, 8, passes.data(), 16);
  EXPECT_EQ(ours, passes);
  // EDE3-CBC chains the whole triple per block: the second block differs.
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  const std::uint8_t iv[8] = {};
  Bytes ede3(32);
  int length = 0;
  EVP_EncryptInit_ex(context, EVP_des_ede3_cbc(), nullptr, key.data(), iv);
  EVP_CIPHER_CTX_set_padding(context, 0);
  EVP_EncryptUpdate(context, ede3.data(), &length, data.data(), 16);
  EVP_CIPHER_CTX_free(context);
  EXPECT_NE(lowerHex(ours.data() + 8, 8), lowerHex(ede3.data() + 8, 8));
}

TEST_F(StoreCipher, AnAllZeroKeyIsTheDefaultKey) {
  const Bytes zero(24, 0);
  const Bytes data(128, 0x11);
  Bytes underDefault = data;
  stashbox_encrypt(zero.data(), 24, underDefault.data(), 128);
  // The default key is the material's enciphered form deciphered.
  const StashBoxKeyMaterial m = material();
  Bytes defaultKey(m.defaultKeyEnciphered, m.defaultKeyEnciphered + 24);
  tdes2CbcDecrypt(m.defaultKeyDecipheringKey, 16, defaultKey.data(), 24);
  Bytes expected = data;
  stashbox_encrypt(defaultKey.data(), 24, expected.data(), 128);
  EXPECT_EQ(underDefault, expected);
  Bytes back = underDefault;
  stashbox_decrypt(zero.data(), 24, back.data(), 128);
  EXPECT_EQ(back, data);
  // Other material gives another default key.
  StashBoxKeyMaterial other = m;
  other.defaultKeyEnciphered[0] ^= 1;
  stashbox_setKeyMaterial(&other);
  back = underDefault;
  stashbox_decrypt(zero.data(), 24, back.data(), 128);
  EXPECT_NE(back, data);
}

TEST_F(StoreCipher, AKeyLengthOfEightLeavesK2AndK3Zero) {
  const Bytes key = testing_support::unhex("133457799bbcdff1ffffffffffffffffffffffffffffffff");
  const Bytes data(16, 0x5A);
  Bytes ours = data;
  stashbox_encrypt(key.data(), 8, ours.data(), 16);
  Bytes expected = data;
  const Bytes zero(8, 0);
  desCbcEncrypt(key.data(), 8, expected.data(), 16);
  desCbcDecrypt(zero.data(), 8, expected.data(), 16);
  desCbcEncrypt(zero.data(), 8, expected.data(), 16);
  EXPECT_EQ(ours, expected);
}

TEST_F(StoreCipher, ChecksumKey) {
  std::uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(stashbox_checksumKey(seven, 7), 1);
  EXPECT_EQ(lowerHex(seven, 7), "01020304050607");
  std::uint8_t a[16], b[16];
  stashbox_checksumKeyValue(a);
  std::memcpy(b, a, 16);
  EXPECT_EQ(stashbox_checksumKey(a, 16), 0);
  EXPECT_EQ(stashbox_checksumKey(b, 16), 0);
  EXPECT_EQ(lowerHex(a, 16), lowerHex(b, 16)) << "the same input gives the same key";
  std::uint8_t value[16];
  stashbox_checksumKeyValue(value);
  for (int i = 0; i < 16; ++i) EXPECT_NE(a[i], value[i]) << i;
}

TEST(StoreFields, PadAndTrim) {
  char field[8];
  stashbox_padField(field, "ABCDEFGHIJ", 8);
  EXPECT_EQ(std::string(field, 8), "ABCDEFGH");
  stashbox_padField(field, nullptr, 8);
  EXPECT_EQ(std::string(field, 8), std::string(8, ' '));
  stashbox_padField(field, "AB", 4);
  EXPECT_EQ(std::string(field, 4), "AB  ");
  std::memcpy(field, "XXXX", 4);
  stashbox_padField(field, "AB", 0);
  stashbox_padField(nullptr, "AB", 4);
  EXPECT_EQ(std::string(field, 4), "XXXX");
  char text[9];
  stashbox_trimField(text, "AB  ", 4);
  EXPECT_STREQ(text, "AB");
  stashbox_trimField(text, "    ", 4);
  EXPECT_STREQ(text, "");
  stashbox_trimField(text, "A B \t  ", 7);
  EXPECT_STREQ(text, "A B \t");
}

}  // namespace
