// MD5, SHA-1 and SHA-256 against the published examples (RFC 1321, RFC 3174,
// FIPS 180-4) and against OpenSSL on random messages of every length from 0
// to 300, fed whole and in pieces; both SHA-256 compression forms; the
// lifecycle rules of final and the factory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/primitive/impl/sha256_compress.h"
#include "crypto/shared/primitive/md5.h"
#include "crypto/shared/primitive/sha1.h"
#include "crypto/shared/primitive/sha256.h"
#include "crypto/shared/primitive/testing/digest_in_pieces.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing_support::lowerHex;

std::unique_ptr<MAC> makeHash(std::int32_t number) {
  switch (number) {
    case 1:
      return std::make_unique<MD5>();
    case 2:
      return std::make_unique<SHA1>();
    default:
      return std::make_unique<SHA256>();
  }
}

using testing::digestInPieces;

TEST(Hash, PublishedExamples) {
  struct Case {
    std::int32_t number;
    std::string message;
    int repeat;
    const char* digest;
  };
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  const Case cases[] = {
      // RFC 1321, appendix A.5.
      {1, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
      {1, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
      {1, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
      {1, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
      {1, alphabet, 1, "c3fcd3d76192e4007dfb496cca67e13b"},
      {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {1, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
      // RFC 3174, section 7.3.
      {2, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {2, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {2, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {2, "0123456701234567012345670123456701234567012345670123456701234567", 10,
       "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
      // FIPS 180-4 examples (the NIST example pages for SHA-256).
      {3, "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {3, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {3, "a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {3, "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const Case& c : cases) {
    std::string message;
    for (int i = 0; i < c.repeat; ++i) message += c.message;
    auto hash = makeHash(c.number);
    EXPECT_EQ(digestInPieces(*hash, bytesOf(message)), c.digest) << c.number << " " << c.message;
  }
}

TEST(Hash, EveryLengthTo300AgainstOpenSSLWholeAndInPieces) {
  std::mt19937_64 random(1321);
  for (std::int32_t number = 1; number <= 3; ++number) {
    auto hash = makeHash(number);
    for (std::size_t length = 0; length <= 300; ++length) {
      const Bytes message = testing::randomBytes(random, length);
      const std::string expected = lowerHex(testing::opensslDigest(number, message));
      ASSERT_EQ(digestInPieces(*hash, message), expected) << number << " length " << length;
      for (std::size_t piece : {1, 63, 64, 65}) {
        ASSERT_EQ(digestInPieces(*hash, message, piece), expected)
            << number << " length " << length << " piece " << piece;
      }
    }
  }
}

TEST(SHA256Compression, BothFormsAgreeWithOpenSSL) {
  std::mt19937_64 random(1804);
  for (std::size_t blocks = 1; blocks <= 9; ++blocks) {
    const Bytes data = testing::randomBytes(random, 64 * blocks);
    std::uint32_t portable[8], instructions[8];
    std::memcpy(portable, impl::kSHA256Initial, sizeof portable);
    std::memcpy(instructions, impl::kSHA256Initial, sizeof instructions);
    impl::sha256CompressPortable(portable, data.data(), blocks);
    if (impl::hasSHA256Instructions()) {
      impl::sha256CompressInstructions(instructions, data.data(), blocks);
      EXPECT_EQ(std::memcmp(portable, instructions, sizeof portable), 0) << blocks;
    }
    // The words of a whole-block message, compared with the digest of the
    // same message padded by OpenSSL: pad and compress one more block.
    Bytes tail(64, 0);
    tail[0] = 0x80;
    const std::uint64_t bits = 512 * blocks;
    for (int i = 0; i < 8; ++i) tail[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    impl::sha256CompressPortable(portable, tail.data(), 1);
    Bytes digest;
    for (std::uint32_t w : portable) {
      for (int s = 24; s >= 0; s -= 8) digest.push_back(static_cast<std::uint8_t>(w >> s));
    }
    EXPECT_EQ(lowerHex(digest), lowerHex(testing::opensslDigest(3, data))) << blocks;
  }
  if (!impl::hasSHA256Instructions()) GTEST_SKIP() << "no SHA instructions on this processor";
}

TEST(Hash, FinalRulesPerAlgorithm) {
  const Bytes abc = bytesOf("abc");
  // SHA-1 initialises itself again: the second final is the empty digest.
  SHA1 sha1;
  sha1.update(abc.data(), abc.size());
  std::uint8_t out[40];
  sha1.final(out, 20);
  EXPECT_EQ(lowerHex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  sha1.final(out, 20);
  EXPECT_EQ(lowerHex(out, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // MD5 and SHA-1 truncate.
  std::memset(out, 0xEE, sizeof out);
  sha1.final(out, 3);
  EXPECT_EQ(lowerHex(out, 4), "da39a3ee");
  MD5 md5;
  md5.init();
  md5.update(abc.data(), abc.size());
  md5.final(out, 5);
  EXPECT_EQ(lowerHex(out, 6), "900150983cee");
  // SHA-256 leaves a short output untouched, and starts over only after init.
  SHA256 sha256;
  sha256.init();
  sha256.update(abc.data(), abc.size());
  std::memset(out, 0xEE, sizeof out);
  sha256.final(out, 31);
  EXPECT_EQ(lowerHex(out, 31), std::string(62, 'e'));
  sha256.init();
  sha256.update(abc.data(), abc.size());
  sha256.update(abc.data(), 0);  // adds nothing
  sha256.update(nullptr, 5);     // adds nothing
  sha256.final(out, 32);
  EXPECT_EQ(lowerHex(out, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hash, FactoryNumbersAndInitialState) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  for (std::int32_t number : {0, 4, -1}) EXPECT_FALSE(createHash(number, a)) << number;
  const std::size_t lengths[] = {16, 20, 32};
  for (std::int32_t number = 1; number <= 3; ++number) {
    zqtc::allocated_ptr<MAC> hash = createHash(number, a);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->getAlgorithm(), number);
    EXPECT_EQ(hash->getLength(), lengths[number - 1]);
  }
  // SHA-1 comes out initialised: final alone is the empty digest.
  zqtc::allocated_ptr<MAC> sha1 = createHash(2, a);
  std::uint8_t out[20];
  sha1->final(out, sizeof out);
  EXPECT_EQ(lowerHex(out, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Hash, NullOrEmptyInputIsTracedAtDebugLevel) {
  Diagnose::testing::ScopedRecordingHandler recorder;
  SHA256 sha256;
  MD5 md5;
  SHA1 sha1;
  {
    Diagnose::testing::ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Interface);
    sha256.update(nullptr, 0);
    EXPECT_TRUE(recorder->pieces().empty());
  }
  Diagnose::testing::ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Debug);
  const char byte = 'x';
  sha256.update(nullptr, 7);
  md5.update(&byte, 0);
  sha1.update(nullptr, 0);
  const auto pieces = recorder->pieces();
  ASSERT_EQ(pieces.size(), 3u);
  for (const auto& piece : pieces) {
    EXPECT_EQ(piece.topic, "Crypto");
    EXPECT_EQ(piece.level, Diagnose::TraceTopic::Debug);
    EXPECT_EQ(piece.text.rfind("Null parameters! input=", 0), 0u) << piece.text;
  }
  EXPECT_EQ(pieces[0].text.substr(pieces[0].text.size() - 11), ", length=7\n");
  EXPECT_EQ(pieces[1].text.substr(pieces[1].text.size() - 11), ", length=0\n");
}

}  // namespace
}  // namespace Crypto::Primitive
