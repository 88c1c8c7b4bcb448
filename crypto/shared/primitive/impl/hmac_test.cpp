// HMAC-MD5, HMAC-SHA1 and HMAC-SHA256 against RFC 2202 and RFC 4231 (long
// keys included) and against OpenSSL on random keys and messages; the key
// rules at 64 and 65 bytes; the keyed state carried by a copy.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "crypto/shared/primitive/hmac.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing_support::lowerHex;
using testing_support::unhex;

zqtc::allocated_ptr<HMAC> make(std::int32_t number) {
  return createHMAC(number, zqtc::allocator::get_default());
}

std::string macOf(HMAC& mac, const Bytes& key, const Bytes& message,
                  std::size_t outputLength = 32) {
  mac.init(key.data(), key.size());
  mac.update(message.data(), message.size());
  std::uint8_t out[32] = {};
  mac.final(out, outputLength);
  return lowerHex(out, std::min(outputLength, mac.getLength()));
}

TEST(HMAC, PublishedExamples) {
  struct Case {
    std::int32_t number;
    Bytes key;
    Bytes message;
    const char* mac;
    std::size_t truncate = 32;
  };
  const Bytes dd50(50, 0xdd), cd50(50, 0xcd);
  const Bytes key25 = unhex("0102030405060708090a0b0c0d0e0f10111213141516171819");
  const Bytes aa80(80, 0xaa), aa131(131, 0xaa);
  const Bytes aa20(20, 0xaa), aa16(16, 0xaa);
  const Bytes largerThanBlock = bytesOf("Test Using Larger Than Block-Size Key - Hash Key First");
  const Bytes twoLong =
      bytesOf("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data");
  const Bytes rfc4231Seven = bytesOf(
      "This is a test using a larger than block-size key and a larger than block-size data. The "
      "key needs to be hashed before being used by the HMAC algorithm.");
  const Case cases[] = {
      // RFC 2202, section 2 (HMAC-MD5).
      {1, Bytes(16, 0x0b), bytesOf("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
      {1, bytesOf("Jefe"), bytesOf("what do ya want for nothing?"),
       "750c783e6ab0b503eaa86e310a5db738"},
      {1, aa16, dd50, "56be34521d144c88dbb8c733f0e8b3f6"},
      {1, key25, cd50, "697eaf0aca3a3aea3a75164746ffaa79"},
      {1, Bytes(16, 0x0c), bytesOf("Test With Truncation"), "56461ef2342edc00f9bab995", 12},
      {1, aa80, largerThanBlock, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {1, aa80, twoLong, "6f630fad67cda0ee1fb1f562db3aa53e"},
      // RFC 2202, section 3 (HMAC-SHA1).
      {2, Bytes(20, 0x0b), bytesOf("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {2, bytesOf("Jefe"), bytesOf("what do ya want for nothing?"),
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {2, aa20, dd50, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {2, key25, cd50, "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {2, Bytes(20, 0x0c), bytesOf("Test With Truncation"), "4c1a03424b55e07fe7f27be1", 12},
      {2, aa80, largerThanBlock, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {2, aa80, twoLong, "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
      // RFC 4231, section 4 (HMAC-SHA256).
      {3, Bytes(20, 0x0b), bytesOf("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {3, bytesOf("Jefe"), bytesOf("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {3, aa20, dd50, "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {3, key25, cd50, "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {3, Bytes(20, 0x0c), bytesOf("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b", 16},
      {3, aa131, bytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {3, aa131, rfc4231Seven, "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    auto mac = make(c.number);
    ASSERT_TRUE(mac);
    EXPECT_EQ(macOf(*mac, c.key, c.message, c.truncate), c.mac)
        << c.number << " " << std::string(c.message.begin(), c.message.end());
  }
}

TEST(HMAC, RandomKeysAndMessagesAgainstOpenSSL) {
  std::mt19937_64 random(2104);
  for (std::int32_t number = 1; number <= 3; ++number) {
    auto mac = make(number);
    for (std::size_t keyLength : {0, 1, 20, 32, 63, 64, 65, 100, 200}) {
      for (std::size_t length = 0; length <= 300; length += 13) {
        const Bytes key = testing::randomBytes(random, keyLength);
        const Bytes message = testing::randomBytes(random, length);
        ASSERT_EQ(macOf(*mac, key, message), lowerHex(testing::opensslHMAC(number, key, message)))
            << number << " key " << keyLength << " message " << length;
      }
    }
  }
}

TEST(HMAC, KeyLengthRulesAt64And65Bytes) {
  std::mt19937_64 random(65);
  HMACSHA256 mac;
  const Bytes message = bytesOf("message");
  const Bytes key65 = testing::randomBytes(random, 65);
  const Bytes hashedKey = testing::opensslDigest(3, key65);
  EXPECT_EQ(macOf(mac, key65, message), macOf(mac, hashedKey, message));
  const Bytes key64 = testing::randomBytes(random, 64);
  EXPECT_NE(macOf(mac, key64, message), macOf(mac, testing::opensslDigest(3, key64), message));
  EXPECT_EQ(macOf(mac, key64, message), lowerHex(testing::opensslHMAC(3, key64, message)));
  // The empty key is 64 bytes of 0x36 and of 0x5c.
  EXPECT_EQ(macOf(mac, Bytes(), message), macOf(mac, Bytes(64, 0), message));
}

TEST(HMAC, ACopyAfterInitCarriesTheKey) {
  HMACSHA256 keyed;
  const Bytes key = bytesOf("key"), first = bytesOf("first"), second = bytesOf("second");
  keyed.init(key.data(), key.size());
  HMACSHA256 copy = keyed;
  keyed.update(first.data(), first.size());
  copy.update(second.data(), second.size());
  std::uint8_t a[32], b[32];
  keyed.final(a, sizeof a);
  copy.final(b, sizeof b);
  EXPECT_EQ(lowerHex(a, 32), lowerHex(testing::opensslHMAC(3, key, first)));
  EXPECT_EQ(lowerHex(b, 32), lowerHex(testing::opensslHMAC(3, key, second)));
}

TEST(HMAC, FactoryNumbers) {
  const std::size_t lengths[] = {16, 20, 32};
  for (std::int32_t number = 1; number <= 3; ++number) {
    auto mac = make(number);
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->getAlgorithm(), number);
    EXPECT_EQ(mac->getLength(), lengths[number - 1]);
  }
  EXPECT_FALSE(make(0));
  EXPECT_FALSE(make(4));
}

}  // namespace
}  // namespace Crypto::Primitive
