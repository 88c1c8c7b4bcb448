// The store's hash library: every algorithm against OpenSSL, the result
// codes and bookkeeping of the SHA contexts, the dispatcher's texts, HMAC
// against RFC 2202, Base64 and CRC-32.
#include "interfaces/securestore/runtime/hash_functions.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <random>
#include <string>

#include "interfaces/securestore/runtime/testing/openssl_des.h"
#include "testing_support/hex_text.h"

namespace {

using securestore_testing::Bytes;
using testing_support::lowerHex;
using testing_support::unhex;

const EVP_MD* opensslOf(std::int32_t algorithm) {
  switch (algorithm) {
    case HA_MD5:
      return EVP_md5();
    case HA_SHA1:
      return EVP_sha1();
    case HA_SHA256:
      return EVP_sha256();
    case HA_SHA384:
      return EVP_sha384();
    default:
      return EVP_sha512();
  }
}

TEST(HashFunctions, EveryAlgorithmAgreesWithOpenSSL) {
  std::mt19937_64 random(108);
  for (std::int32_t algorithm : {HA_MD5, HA_SHA1, HA_SHA256, HA_SHA384, HA_SHA512}) {
    for (std::size_t length : {0u, 1u, 55u, 56u, 64u, 111u, 112u, 128u, 300u}) {
      Bytes data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(random());
      haContext context;
      ASSERT_EQ(
          haHashAll(&context, data.data(), static_cast<std::int32_t>(length), algorithm, 1, 1), 0);
      std::uint8_t expected[64];
      unsigned int size = 0;
      EVP_Digest(data.data(), data.size(), expected, &size, opensslOf(algorithm), nullptr);
      EXPECT_EQ(context.digestSize, size);
      EXPECT_EQ(lowerHex(context.digest, size), lowerHex(expected, size))
          << algorithm << " " << length;
    }
  }
}

TEST(HashFunctions, DispatcherTextsAndResultCodes) {
  haContext context;
  ASSERT_EQ(haHashAll(&context, "abc", 3, HA_SHA1, 1, 1), 0);
  EXPECT_STREQ(context.hex, "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(context.hexLength, 40u);
  EXPECT_STREQ(context.base64, "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(context.base64Length, 28u);
  EXPECT_EQ(context.blockSize, 64u);
  ASSERT_EQ(haInit(&context, HA_SHA1), 0);
  EXPECT_EQ(haUpdate(&context, nullptr, 0), 0);
  EXPECT_EQ(haUpdate(&context, nullptr, 3), HA_NULL_ARGUMENT);
  EXPECT_EQ(haInit(&context, 0xA506), HA_UNKNOWN_ALGORITHM);
  EXPECT_EQ(haInit(nullptr, HA_SHA1), HA_NULL_ARGUMENT);
  EXPECT_EQ(haHashAll(&context, "x", 1, 0x1234, 0, 0), HA_UNKNOWN_ALGORITHM);
}

TEST(HashFunctions, ShaContextsRefuseUpdatesAfterFinalAndReadTheDigestAgain) {
  Sha1Context context;
  ASSERT_EQ(Sha1Init(&context), 0);
  ASSERT_EQ(Sha1Update(&context, "abc", 3), 0);
  std::uint8_t first[20], second[20];
  ASSERT_EQ(Sha1Final(&context, first), 0);
  ASSERT_EQ(Sha1Final(&context, second), 0);
  EXPECT_EQ(lowerHex(first, 20), lowerHex(second, 20));
  EXPECT_EQ(Sha1Update(&context, "x", 1), HA_UPDATE_AFTER_FINAL);
  EXPECT_EQ(Sha1Final(&context, second), HA_UPDATE_AFTER_FINAL);
  EXPECT_EQ(Sha1Update(&context, "x", 0), 0) << "length 0 whatever the context";
  EXPECT_EQ(Sha1Update(nullptr, "x", 1), HA_NULL_ARGUMENT);
  EXPECT_EQ(Sha1Final(nullptr, second), HA_NULL_ARGUMENT);
  EXPECT_EQ(Sha1Init(nullptr), HA_NULL_ARGUMENT);
  Sha512Context big;
  ASSERT_EQ(Sha512Init(&big), 0);
  EXPECT_EQ(Sha512Update(&big, "abc", 3), 0);
  std::uint8_t digest[64];
  EXPECT_EQ(Sha512Final(&big, digest), 0);
  EXPECT_EQ(lowerHex(digest, 4), "ddaf35a1");
}

TEST(HashFunctions, HmacAgainstRfc2202) {
  struct Case {
    std::string key;
    std::string data;
    const char* mac;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) {
    haContext context;
    ASSERT_EQ(haHmacInit(HA_SHA1, c.key.data(), static_cast<std::int32_t>(c.key.size()), &context),
              0);
    ASSERT_EQ(haHmacUpdate(c.data.data(), static_cast<std::int32_t>(c.data.size()), &context), 0);
    ASSERT_EQ(haHmacFinal(1, 0, &context), 0);
    EXPECT_EQ(lowerHex(context.digest, 20), c.mac) << c.key.size();
    for (std::uint8_t b : context.keyBlock) ASSERT_EQ(b, 0) << "key block cleared";
  }
  // The other algorithms against OpenSSL, keys shorter and longer than a block.
  for (std::int32_t algorithm : {HA_MD5, HA_SHA256, HA_SHA384, HA_SHA512}) {
    for (std::size_t keyLength : {5u, 64u, 200u}) {
      const std::string key(keyLength, 'k');
      haContext context;
      ASSERT_EQ(haHmacInit(algorithm, key.data(), static_cast<std::int32_t>(keyLength), &context),
                0);
      ASSERT_EQ(haHmacUpdate("message", 7, &context), 0);
      ASSERT_EQ(haHmacFinal(0, 0, &context), 0);
      std::uint8_t expected[64];
      unsigned int size = 0;
      HMAC(opensslOf(algorithm), key.data(), static_cast<int>(keyLength),
           reinterpret_cast<const unsigned char*>("message"), 7, expected, &size);
      EXPECT_EQ(lowerHex(context.digest, size), lowerHex(expected, size))
          << algorithm << " " << keyLength;
    }
  }
  haContext context;
  EXPECT_EQ(haHmacInit(HA_SHA1, "k", 0, &context), HA_NULL_ARGUMENT);
  EXPECT_EQ(haHmacInit(HA_SHA1, nullptr, 1, &context), HA_NULL_ARGUMENT);
  EXPECT_EQ(haHmacUpdate("x", 0, &context), HA_NULL_ARGUMENT);
  EXPECT_EQ(haHmacFinal(0, 0, nullptr), HA_NULL_ARGUMENT);
}

TEST(HashFunctions, Base64) {
  char out[64];
  std::uint32_t written = 0;
  EXPECT_EQ(haBase64Encode("a", 1, HA_BASE64_STANDARD, 0, nullptr, out, sizeof out, &written), 0);
  EXPECT_EQ(std::string(out, written), "YQ==");
  EXPECT_EQ(haBase64Encode("ab", 2, HA_BASE64_STANDARD, 0, nullptr, out, sizeof out, &written), 0);
  EXPECT_EQ(std::string(out, written), "YWI=");
  EXPECT_EQ(haBase64Encode("a", 1, HA_BASE64_STANDARD, 0, nullptr, out, 3, &written), -3);
  const std::uint8_t bytes[] = {0xfb, 0xff, 0xfe};
  EXPECT_EQ(haBase64Encode(bytes, 3, HA_BASE64_URL, 0, nullptr, out, sizeof out, &written), 0);
  EXPECT_EQ(std::string(out, written), "-__-");
  EXPECT_EQ(haBase64Encode(bytes, 3, HA_BASE64_STANDARD, 0, nullptr, out, sizeof out, &written), 0);
  EXPECT_EQ(std::string(out, written), "+//+");
  EXPECT_EQ(haBase64Encode("abcdefgh", 8, HA_BASE64_STANDARD, 4, "\n", out, sizeof out, &written),
            0);
  EXPECT_EQ(std::string(out, written), "YWJj\nZGVm\nZ2g=\n");
  EXPECT_EQ(haBase64Encode("abc", 3, HA_BASE64_STANDARD, 4, nullptr, out, sizeof out, &written),
            -1);
  EXPECT_EQ(haBase64Encode(nullptr, 3, HA_BASE64_STANDARD, 0, nullptr, out, sizeof out, &written),
            -1);
  EXPECT_EQ(haBase64Encode(nullptr, 0, 99, 0, nullptr, out, sizeof out, &written), 0);
  EXPECT_EQ(haBase64Encode("a", 1, 99, 0, nullptr, out, sizeof out, &written), -2);
}

TEST(HashFunctions, Crc32ChainsOverUpdates) {
  Crc32Context whole, pieces;
  Crc32Init(&whole);
  Crc32Update(&whole, "123456789", 9);
  std::uint8_t a[4], b[4];
  Crc32Final(&whole, a);
  EXPECT_EQ(lowerHex(a, 4), "cbf43926");
  Crc32Init(&pieces);
  Crc32Update(&pieces, "1234", 4);
  Crc32Update(&pieces, "56789", 5);
  Crc32Final(&pieces, b);
  EXPECT_EQ(lowerHex(b, 4), "cbf43926");
  haContext context;
  ASSERT_EQ(haHashAll(&context, "123456789", 9, HA_CRC32, 1, 0), 0);
  EXPECT_STREQ(context.hex, "CBF43926");
}

}  // namespace
