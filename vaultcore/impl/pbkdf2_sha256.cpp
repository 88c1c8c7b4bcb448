// PBKDF2-HMAC-SHA256 on the compression; see pbkdf2_sha256.h. The build
// compiles this file alone with OPENSSL_SUPPRESS_DEPRECATED: the
// compression entry (SHA256_Transform) is among OpenSSL's deprecated
// low-level entries, and no non-deprecated entry starts a digest from a
// kept state without copying a provider context.
#include "vaultcore/impl/pbkdf2_sha256.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cstring>

namespace vaultcore::impl {
namespace {

constexpr std::size_t kDigest = SHA256_DIGEST_LENGTH;  // hLen
constexpr std::size_t kBlock = SHA256_CBLOCK;

// The chaining words as the digest's big-endian bytes.
void storeDigest(const SHA256_CTX& state, std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < 8; ++i) {
    out[4 * i + 0] = static_cast<std::uint8_t>(state.h[i] >> 24);
    out[4 * i + 1] = static_cast<std::uint8_t>(state.h[i] >> 16);
    out[4 * i + 2] = static_cast<std::uint8_t>(state.h[i] >> 8);
    out[4 * i + 3] = static_cast<std::uint8_t>(state.h[i]);
  }
}

// Everything one derivation keeps; wiped when it ends.
struct Derivation {
  SHA256_CTX inner;  // after the ipad block of the key
  SHA256_CTX outer;  // after the opad block
  SHA256_CTX work;
  std::uint8_t innerBlock[kBlock];  // U(j-1), padded as the message after one block
  std::uint8_t outerBlock[kBlock];  // the inner digest, padded alike
  std::uint8_t sum[kDigest];        // U1 ^ U2 ^ ...
  std::uint8_t pad[kBlock];

  ~Derivation() { OPENSSL_cleanse(this, sizeof *this); }
};

// A 32-byte message after one 64-byte block, padded as the last block: the
// bytes, 0x80, zeros and the bit count 768.
void padAfterOneBlock(std::uint8_t* block) noexcept {
  std::memset(block + kDigest, 0, kBlock - kDigest);
  block[kDigest] = 0x80;
  block[kBlock - 2] = 0x03;
}

// The inner and outer states of HMAC keyed with the password.
void keyStates(Derivation& d, const std::uint8_t* password, std::size_t length) noexcept {
  std::memset(d.pad, 0, sizeof d.pad);
  if (length > kBlock) {
    SHA256(password, length, d.pad);
  } else if (length > 0) {
    std::memcpy(d.pad, password, length);
  }
  for (std::uint8_t& b : d.pad) b ^= 0x36;
  SHA256_Init(&d.inner);
  SHA256_Update(&d.inner, d.pad, sizeof d.pad);
  for (std::uint8_t& b : d.pad) b ^= 0x36 ^ 0x5C;
  SHA256_Init(&d.outer);
  SHA256_Update(&d.outer, d.pad, sizeof d.pad);
}

// T_i = U1 ^ ... ^ Uc of block number `index` into d.sum.
void deriveBlock(Derivation& d, const std::uint8_t* salt, std::size_t saltLength,
                 std::uint32_t index, std::uint64_t iterations) noexcept {
  // U1 = HMAC(password, salt | INT(index)), through the ordinary updates.
  const std::uint8_t number[4] = {
      static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
      static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
  d.work = d.inner;
  if (saltLength > 0) SHA256_Update(&d.work, salt, saltLength);
  SHA256_Update(&d.work, number, sizeof number);
  SHA256_Final(d.outerBlock, &d.work);
  d.work = d.outer;
  SHA256_Update(&d.work, d.outerBlock, kDigest);
  SHA256_Final(d.innerBlock, &d.work);
  padAfterOneBlock(d.innerBlock);
  padAfterOneBlock(d.outerBlock);
  std::memcpy(d.sum, d.innerBlock, kDigest);
  // Uj = HMAC(password, U(j-1)): one compression from each keyed state.
  for (std::uint64_t j = 2; j <= iterations; ++j) {
    d.work = d.inner;
    SHA256_Transform(&d.work, d.innerBlock);
    storeDigest(d.work, d.outerBlock);
    d.work = d.outer;
    SHA256_Transform(&d.work, d.outerBlock);
    storeDigest(d.work, d.innerBlock);
    for (std::size_t i = 0; i < kDigest; ++i) d.sum[i] ^= d.innerBlock[i];
  }
}

}  // namespace

bool pbkdf2HmacSha256(const std::uint8_t* password, std::size_t passwordLength,
                      const std::uint8_t* salt, std::size_t saltLength, std::uint64_t iterations,
                      std::uint8_t* out, std::size_t length) noexcept {
  if (iterations == 0 || length / kDigest > 0xFFFFFFFFu ||
      (length / kDigest == 0xFFFFFFFFu && length % kDigest != 0)) {
    return false;
  }
  Derivation d;
  keyStates(d, password, passwordLength);
  std::size_t written = 0;
  for (std::uint32_t index = 1; written < length; ++index) {
    deriveBlock(d, salt, saltLength, index, iterations);
    const std::size_t count = length - written < kDigest ? length - written : kDigest;
    std::memcpy(out + written, d.sum, count);
    written += count;
  }
  return true;
}

}  // namespace vaultcore::impl
