// SHA-512 and SHA-384 against the FIPS 180-4 examples and against OpenSSL on
// random messages of every length from 0 to 300, fed whole and in pieces
// around the 128-byte block; final starts the next message.
#include <gtest/gtest.h>

#include <string>

#include "crypto/shared/primitive/sha512.h"
#include "crypto/shared/primitive/testing/digest_in_pieces.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::digestInPieces;
using testing_support::lowerHex;

TEST(SHA512, PublishedExamples) {
  const std::string twoBlocks =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
      "p"
      "qrsmnopqrstnopqrstu";
  SHA512 sha512;
  SHA384 sha384;
  EXPECT_EQ(digestInPieces(sha512, bytesOf("abc")),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba"
            "3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(digestInPieces(sha512, bytesOf(twoBlocks)),
            "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b"
            "99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
  EXPECT_EQ(digestInPieces(sha384, bytesOf("abc")),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baec"
            "a134c825a7");
  EXPECT_EQ(digestInPieces(sha384, bytesOf(twoBlocks)),
            "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9"
            "fa91746039");
  // final started the next message: a final right after it is the empty
  // digest.
  std::uint8_t empty[48];
  sha384.final(empty, sizeof empty);
  EXPECT_EQ(lowerHex(empty, sizeof empty),
            "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2"
            "f14898b95b");
}

TEST(SHA512, EveryLengthTo300AgainstOpenSSLWholeAndInPieces) {
  std::mt19937_64 random(180);
  SHA512 sha512;
  SHA384 sha384;
  for (MAC* hash : {static_cast<MAC*>(&sha512), static_cast<MAC*>(&sha384)}) {
    for (std::size_t length = 0; length <= 300; ++length) {
      const Bytes message = testing::randomBytes(random, length);
      const std::string expected = lowerHex(testing::opensslDigest(hash->getAlgorithm(), message));
      ASSERT_EQ(digestInPieces(*hash, message), expected) << hash->getAlgorithm() << " " << length;
      for (std::size_t piece : {1, 111, 112, 127, 128, 129}) {
        ASSERT_EQ(digestInPieces(*hash, message, piece), expected)
            << hash->getAlgorithm() << " " << length << " piece " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace Crypto::Primitive
