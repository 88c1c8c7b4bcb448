// The in-house PBKDF2-HMAC-SHA256 against RFC 7914, section 11, and against
// OpenSSL's PKCS5_PBKDF2_HMAC on random input; its refusals and the rules
// for the output buffer.
#include "crypto/shared/primitive/pbkdf2.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>

#include "basisclient/testing/trace_recording.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/primitive/testing/hex_and_openssl_references.h"
#include "testing_support/hex_text.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace Crypto::Primitive {
namespace {

using testing::Bytes;
using testing_support::lowerHex;

zqtc::string text(const Bytes& b) {
  return zqtc::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string contentOf(const Buffer& b) { return lowerHex(b.data(), b.size()); }

TEST(PBKDF2HMACSHA256, RFC7914Vectors) {
  struct Case {
    const char* password;
    const char* salt;
    std::uint64_t iterations;
    const char* key;
  };
  const Case cases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  for (const Case& c : cases) {
    DynamicBuffer out;
    PBKDF2HMACSHA256::derive(zqtc::string(c.password), ReferenceBuffer(c.salt), 64, c.iterations,
                             out);
    EXPECT_EQ(out.size(), 64u);
    EXPECT_EQ(contentOf(out), c.key) << c.password;
  }
}

TEST(PBKDF2HMACSHA256, RandomInputAgainstOpenSSL) {
  std::mt19937_64 random(8018);
  const std::size_t passwordLengths[] = {0, 1, 8, 31, 32, 63, 64, 65, 100, 200};
  for (int round = 0; round < 60; ++round) {
    const Bytes password =
        testing::randomBytes(random, passwordLengths[round % std::size(passwordLengths)]);
    const Bytes salt = testing::randomBytes(random, 1 + random() % 80);
    const int iterations = static_cast<int>(1 + random() % 40);
    const std::size_t length = 1 + random() % 100;
    DynamicBuffer out;
    PBKDF2HMACSHA256::derive(text(password), ReferenceBuffer(salt.data(), salt.size()), length,
                             static_cast<std::uint64_t>(iterations), out);
    ASSERT_EQ(contentOf(out), lowerHex(testing::opensslPBKDF2(password, salt, iterations, length)))
        << "password " << password.size() << " salt " << salt.size() << " iterations " << iterations
        << " length " << length;
  }
  // The logon's case: 32 bytes at 15000 rounds with a 16-byte salt.
  const Bytes password = testing::randomBytes(random, 12);
  const Bytes salt = testing::randomBytes(random, 16);
  FixedSizeBuffer<32, true> out;
  PBKDF2HMACSHA256::derive(text(password), ReferenceBuffer(salt.data(), 16), 32, 15000, out);
  EXPECT_EQ(contentOf(out), lowerHex(testing::opensslPBKDF2(password, salt, 15000, 32)));
}

TEST(PBKDF2HMACSHA256, ThirtyThreeBytesTakeTwoBlocks) {
  const zqtc::string password("password");
  const ReferenceBuffer salt("salt");
  DynamicBuffer two, one;
  PBKDF2HMACSHA256::derive(password, salt, 64, 3, two);
  PBKDF2HMACSHA256::derive(password, salt, 33, 3, one);
  EXPECT_EQ(contentOf(one), contentOf(two).substr(0, 66));
}

TEST(PBKDF2HMACSHA256, RefusalsInOrder) {
  const zqtc::string password("pw");
  const ReferenceBuffer salt("salt");
  struct Case {
    std::function<void(Buffer&)> call;
    const char* message;
  };
  const Case cases[] = {
      {[&](Buffer& out) {
         PBKDF2HMACSHA256::derive(password, salt, 0xFFFFFFFFull * 32 + 1, 0, out);
       },
       "derived key too long"},
      {[&](Buffer& out) { PBKDF2HMACSHA256::derive(password, ReferenceBuffer(), 0, 0, out); },
       "The salt must be set"},
      {[&](Buffer& out) { PBKDF2HMACSHA256::derive(password, ReferenceBuffer("", 0), 32, 1, out); },
       "The salt must be set"},
      {[&](Buffer& out) { PBKDF2HMACSHA256::derive(password, salt, 0, 0, out); },
       "rounds must be at least one"},
      {[&](Buffer& out) { PBKDF2HMACSHA256::derive(password, salt, 0, 1, out); },
       "The outputSize must be set"},
  };
  Diagnose::testing::ScopedRecordingHandler recorder;
  Diagnose::testing::ScopedTopicLevel level(TRACE_CRYPTO, Diagnose::TraceTopic::Error);
  for (const Case& c : cases) {
    recorder->clear();
    DynamicBuffer out;
    out.assign("kept", 4);
    try {
      c.call(out);
      ADD_FAILURE() << "nothing raised: " << c.message;
    } catch (const zqtc::runtime_error& e) {
      EXPECT_EQ(zqtc::testing::rendered(e), c.message);
      EXPECT_EQ(typeid(e), typeid(zqtc::runtime_error));
    }
    EXPECT_EQ(out.size(), 4u);  // refused before the output is touched
    const auto pieces = recorder->pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].topic, "Crypto");
    EXPECT_EQ(pieces[0].level, Diagnose::TraceTopic::Error);
    EXPECT_EQ(pieces[0].text, std::string(c.message) + "\n");
  }
}

TEST(PBKDF2HMACSHA256, OutputBufferRules) {
  const zqtc::string password("pw");
  const ReferenceBuffer salt("salt");
  const std::string expected =
      lowerHex(testing::opensslPBKDF2(testing::bytesOf("pw"), testing::bytesOf("salt"), 2, 20));
  // Old content and spare capacity: replaced, the storage kept and zeroed.
  DynamicBuffer big(64);
  big.assign("0123456789012345678901234567890123456789", 40);
  const std::uint8_t* storage = std::as_const(big).data();
  PBKDF2HMACSHA256::derive(password, salt, 20, 2, big);
  EXPECT_EQ(contentOf(big), expected);
  EXPECT_EQ(big.capacity(), 64u);
  EXPECT_EQ(std::as_const(big).data(), storage);
  for (std::size_t i = 20; i < 64; ++i) EXPECT_EQ(storage[i], 0) << i;

  // A buffer too small or read-only reports it.
  FixedSizeBuffer<16, false> small;
  EXPECT_THROW(PBKDF2HMACSHA256::derive(password, salt, 20, 2, small), zqtc::length_error);
  std::uint8_t memory[32];
  ReferenceBuffer view(memory, sizeof memory);
  EXPECT_THROW(PBKDF2HMACSHA256::derive(password, salt, 20, 2, view), zqtc::null_pointer);
}

}  // namespace
}  // namespace Crypto::Primitive
