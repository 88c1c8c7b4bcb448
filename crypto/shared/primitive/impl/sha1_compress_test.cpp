// Both SHA-1 compression forms (the processor's SHA instructions where it
// has them) against the published examples and against OpenSSL on messages
// of every length from 0 to 1,100 (the padding edges 55, 56, 63, 64 and 65
// bytes among them) and of random lengths up to 10,000; SHA1 itself, which
// uses the form this processor runs, on the same random messages fed in
// uneven pieces.
#include "crypto/shared/primitive/impl/sha1_compress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/primitive/sha1.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "platform/cpu.h"
#include "testing_support/hex_text.h"

namespace Crypto::Primitive::impl {
namespace {

using testing::Bytes;
using testing_support::lowerHex;

// The digest of `message` by `compress` alone: the message padded with
// 0x80, zeros and its bit count, big-endian.
Bytes digestBy(Sha1Compress compress, const Bytes& message) {
  std::uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  Bytes padded = message;
  padded.push_back(0x80);
  while (padded.size() % 64 != 56) padded.push_back(0);
  const std::uint64_t bits = std::uint64_t{message.size()} * 8;
  for (int i = 7; i >= 0; --i) padded.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  compress(state, padded.data(), padded.size() / 64);
  Bytes digest;
  for (std::uint32_t word : state)
    for (int shift = 24; shift >= 0; shift -= 8)
      digest.push_back(static_cast<std::uint8_t>(word >> shift));
  return digest;
}

struct Form {
  const char* name;
  Sha1Compress compress;
};

std::vector<Form> forms() {
  std::vector<Form> found = {{"portable", sha1CompressPortable}};
  if (platform::has_sha_instructions())
    found.push_back({"SHA instructions", sha1CompressShaInstructions});
  return found;
}

TEST(Sha1Compress, PublishedExamples) {
  struct Case {
    std::string message;
    std::size_t repeat;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       1, "a49b2446a02c645bf419f995b67091253a04a259"},
      {"a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Form& form : forms()) {
    for (const Case& c : cases) {
      Bytes message(c.repeat * c.message.size());
      for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>(c.message[i % c.message.size()]);
      EXPECT_EQ(lowerHex(digestBy(form.compress, message)), c.digest)
          << form.name << ": " << c.message.substr(0, 8) << " x" << c.repeat;
    }
  }
}

TEST(Sha1Compress, AgreesWithOpenSslOnEveryPaddingEdge) {
  std::mt19937_64 random(180);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 1100; ++n) lengths.push_back(n);
  std::uniform_int_distribution<std::size_t> length(0, 10000);
  for (int i = 0; i < 200; ++i) lengths.push_back(length(random));
  lengths.push_back(10000);
  const std::vector<Form> all = forms();
  for (std::size_t n : lengths) {
    const Bytes message = testing::randomBytes(random, n);
    const std::string expected = lowerHex(testing::opensslDigest(2, message));
    for (const Form& form : all)
      ASSERT_EQ(lowerHex(digestBy(form.compress, message)), expected) << form.name << ", " << n;
    // SHA1 in pieces of 1 to 100 bytes, so that whole and partial blocks mix.
    SHA1 sha1;
    for (std::size_t at = 0; at < n;) {
      const std::size_t take = std::min<std::size_t>(n - at, 1 + random() % 100);
      sha1.update(message.data() + at, take);
      at += take;
    }
    std::uint8_t digest[SHA1::digestLength];
    sha1.final(digest, sizeof digest);
    ASSERT_EQ(lowerHex(Bytes(digest, digest + sizeof digest)), expected) << "SHA1, " << n;
  }
}

}  // namespace
}  // namespace Crypto::Primitive::impl
