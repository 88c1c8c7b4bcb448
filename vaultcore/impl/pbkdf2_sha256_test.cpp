// PBKDF2 with HMAC-SHA256 on the SHA-256 compression against OpenSSL's own
// PBKDF2 in the test process, over passwords around the hash's block of 64
// bytes (a longer one is hashed first), empty passwords and salts, counts
// from 1, and lengths around the hash's 32 bytes; and the refusals, which
// write nothing.
#include "vaultcore/impl/pbkdf2_sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace vaultcore {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::size_t length, std::uint8_t seed) {
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return out;
}

TEST(Pbkdf2Sha256, AgreesWithOpensslsPbkdf2) {
  for (const std::size_t passwordLength : {0u, 1u, 63u, 64u, 65u, 200u}) {
    for (const std::size_t saltLength : {0u, 16u, 100u}) {
      for (const std::uint64_t iterations : {1u, 2u, 1000u}) {
        for (const std::size_t length : {1u, 31u, 32u, 33u, 64u, 100u}) {
          SCOPED_TRACE(std::to_string(passwordLength) + "/" + std::to_string(saltLength) + "/" +
                       std::to_string(iterations) + "/" + std::to_string(length));
          const Bytes password = bytes(passwordLength, 1);
          const Bytes salt = bytes(saltLength, 2);
          Bytes expected(length);
          ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                                      static_cast<int>(password.size()), salt.data(),
                                      static_cast<int>(salt.size()), static_cast<int>(iterations),
                                      EVP_sha256(), static_cast<int>(length), expected.data()),
                    1);
          Bytes derived(length + 1, 0xEE);
          ASSERT_TRUE(impl::pbkdf2HmacSha256(password.empty() ? nullptr : password.data(),
                                             password.size(), salt.empty() ? nullptr : salt.data(),
                                             salt.size(), iterations, derived.data(), length));
          EXPECT_EQ(Bytes(derived.begin(), derived.end() - 1), expected);
          EXPECT_EQ(derived.back(), 0xEE) << "written past the length";
        }
      }
    }
  }
}

TEST(Pbkdf2Sha256, NoIterationsIsRefusedAndWritesNothing) {
  const Bytes password = bytes(8, 1);
  Bytes out(32, 0xEE);
  EXPECT_FALSE(impl::pbkdf2HmacSha256(password.data(), password.size(), password.data(), 8, 0,
                                      out.data(), out.size()));
  EXPECT_EQ(out, Bytes(32, 0xEE));
}

}  // namespace
}  // namespace vaultcore
