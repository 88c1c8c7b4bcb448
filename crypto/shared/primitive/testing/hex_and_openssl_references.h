// Test helpers of the crypto primitives: deterministic random bytes and the
// OpenSSL references (EVP digests, HMAC, PBKDF2). Hex text of bytes is
// testing_support/hex_text.h.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Crypto::Primitive::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes randomBytes(std::mt19937_64& random, std::size_t n) {
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// The OpenSSL message digest of algorithm number 1 (MD5), 2 (SHA-1), 3
// (SHA-256), 4 (SHA-384) or 5 (SHA-512).
inline const EVP_MD* opensslMD(std::int32_t number) {
  switch (number) {
    case 1:
      return EVP_md5();
    case 2:
      return EVP_sha1();
    case 3:
      return EVP_sha256();
    case 4:
      return EVP_sha384();
    case 5:
      return EVP_sha512();
    default:
      throw std::invalid_argument("algorithm number");
  }
}

inline Bytes opensslDigest(std::int32_t number, const Bytes& message) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(message.data(), message.size(), out.data(), &length, opensslMD(number), nullptr) !=
      1) {
    throw std::runtime_error("EVP_Digest");
  }
  out.resize(length);
  return out;
}

inline Bytes opensslHMAC(std::int32_t number, const Bytes& key, const Bytes& message) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  static const std::uint8_t none = 0;  // OpenSSL refuses a null key, even of length 0
  if (::HMAC(opensslMD(number), key.empty() ? &none : key.data(), static_cast<int>(key.size()),
             message.data(), message.size(), out.data(), &length) == nullptr) {
    throw std::runtime_error("HMAC");
  }
  out.resize(length);
  return out;
}

inline Bytes opensslPBKDF2(const Bytes& password, const Bytes& salt, int iterations,
                           std::size_t length) {
  Bytes out(length);
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                        static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(length), out.data()) != 1) {
    throw std::runtime_error("PKCS5_PBKDF2_HMAC");
  }
  return out;
}

}  // namespace Crypto::Primitive::testing
