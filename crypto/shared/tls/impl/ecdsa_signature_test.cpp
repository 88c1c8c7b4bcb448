// The DER form of an ECDSA signature given as r and s: the header and
// INTEGER lengths, the 0x00 before a top bit, leading zero bytes dropped,
// and the values refused.
#include "crypto/shared/tls/ecdsa_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/crypto_allocator.h"

namespace Crypto::SSL {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(EcdsaSignature, NumbersBecomeMinimalDerIntegers) {
  struct EncodingCase {
    const char* what;
    Bytes r, s;
    Bytes prefix;  // the encoding's first bytes
    std::size_t length;
  };
  const EncodingCase cases[] = {
      {"top bits clear", Bytes(32, 0x11), Bytes(32, 0x22), {0x30, 0x44, 0x02, 0x20, 0x11}, 70},
      {"top bits set", Bytes(32, 0x91), Bytes(32, 0xA2), {0x30, 0x46, 0x02, 0x21, 0x00, 0x91}, 72},
      {"66 bytes, top bits set",
       Bytes(66, 0xFF),
       Bytes(66, 0xFF),
       {0x30, 0x81, 0x8A, 0x02, 0x43, 0x00},
       141},
      // A fixed-width number with leading zero bytes is its shorter value.
      {"leading zeros",
       [] {
         Bytes r(32, 0x33);
         r[0] = 0;
         r[1] = 0;
         return r;
       }(),
       Bytes(32, 0x22),
       {0x30, 0x42, 0x02, 0x1E, 0x33},
       68},
      {"zero below a top bit",
       [] {
         Bytes r(32, 0x83);
         r[0] = 0;
         return r;
       }(),
       Bytes(32, 0x22),
       {0x30, 0x44, 0x02, 0x20, 0x00, 0x83},
       70},
  };
  for (const EncodingCase& c : cases) {
    DynamicBuffer der(Crypto::getAllocator());
    ASSERT_TRUE(encodeEcdsaSignature(c.r.data(), c.r.size(), c.s.data(), c.s.size(), der))
        << c.what;
    const std::uint8_t* out = std::as_const(der).data();
    EXPECT_EQ(der.size(), c.length) << c.what;
    EXPECT_EQ(Bytes(out, out + c.prefix.size()), c.prefix) << c.what;
  }
}

TEST(EcdsaSignature, UnfitNumbersAreRefused) {
  DynamicBuffer der(Crypto::getAllocator());
  const Bytes n32(32, 1), n31(31, 1), n67(67, 1);
  EXPECT_FALSE(encodeEcdsaSignature(n32.data(), 32, n31.data(), 31, der));
  EXPECT_FALSE(encodeEcdsaSignature(n32.data(), 0, n32.data(), 0, der));
  EXPECT_FALSE(encodeEcdsaSignature(n67.data(), 67, n67.data(), 67, der));
  EXPECT_EQ(der.size(), 0u);
}

}  // namespace
}  // namespace Crypto::SSL
