#include "crypto/shared/primitive/pbkdf2.h"

#include <cstring>

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/hmac.h"
#include "crypto/shared/primitive/impl/primitive_trace.h"
#include "crypto/shared/primitive/impl/sha256_compress.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Primitive {

namespace {

constexpr std::size_t kLength = SHA256::digestLength;  // hLen

[[noreturn]] void refuse(const char* text, const char* file, std::int32_t line) {
  impl::tracePBKDF2Refusal(text);
  zqtc::raise_exception(zqtc::runtime_error(file, line, text));
}

void storeBigEndian(const std::uint32_t* words, std::uint8_t* out) noexcept {
  for (int i = 0; i < 8; ++i) {
    out[4 * i + 0] = static_cast<std::uint8_t>(words[i] >> 24);
    out[4 * i + 1] = static_cast<std::uint8_t>(words[i] >> 16);
    out[4 * i + 2] = static_cast<std::uint8_t>(words[i] >> 8);
    out[4 * i + 3] = static_cast<std::uint8_t>(words[i]);
  }
}

// A 32-byte message after the 64-byte key block, padded as one block: the
// digest bytes, 0x80, zeros and the bit count 768.
void padDigestBlock(std::uint8_t* block) noexcept {
  std::memset(block + kLength, 0, SHA256::blockLength - kLength);
  block[kLength] = 0x80;
  block[62] = 0x03;
}

// The state of one derivation; everything in it is wiped at the end.
struct Derivation {
  HMACSHA256 keyed;                              // after init with the password
  std::uint32_t innerKeyed[8];                   // chaining words after the ipad block
  std::uint32_t outerKeyed[8];                   // and after the opad block
  std::uint8_t innerBlock[SHA256::blockLength];  // U(j-1), padded
  std::uint8_t outerBlock[SHA256::blockLength];  // the inner digest, padded
  std::uint32_t state[8];
  std::uint32_t sum[8];  // U1 ^ U2 ^ ... as words
  std::uint8_t bytes[kLength];

  ~Derivation() {
    wipeMemory(innerKeyed, sizeof innerKeyed);
    wipeMemory(outerKeyed, sizeof outerKeyed);
    wipeMemory(innerBlock, sizeof innerBlock);
    wipeMemory(outerBlock, sizeof outerBlock);
    wipeMemory(state, sizeof state);
    wipeMemory(sum, sizeof sum);
    wipeMemory(bytes, sizeof bytes);
  }
};

// T_i = U1 ^ ... ^ Uc for block number `index`, into d.bytes.
void deriveBlock(Derivation& d, const Buffer& salt, std::uint32_t index, std::uint64_t iterations,
                 impl::SHA256Compress compress) noexcept {
  // U1 = HMAC(password, salt | INT(i)).
  HMACSHA256 first = d.keyed;
  first.update(salt.data(), salt.size());
  const std::uint8_t number[4] = {
      static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
      static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
  first.update(number, sizeof number);
  first.final(d.innerBlock, kLength);
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t* p = d.innerBlock + 4 * i;
    d.sum[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  }
  // Uj = HMAC(password, U(j-1)): one compression each from the keyed
  // inner and outer states.
  for (std::uint64_t j = 2; j <= iterations; ++j) {
    std::memcpy(d.state, d.innerKeyed, sizeof d.state);
    compress(d.state, d.innerBlock, 1);
    storeBigEndian(d.state, d.outerBlock);
    std::memcpy(d.state, d.outerKeyed, sizeof d.state);
    compress(d.state, d.outerBlock, 1);
    storeBigEndian(d.state, d.innerBlock);
    for (int i = 0; i < 8; ++i) d.sum[i] ^= d.state[i];
  }
  storeBigEndian(d.sum, d.bytes);
}

}  // namespace

void PBKDF2HMACSHA256::derive(const zqtc::basic_string<char>& password, const Buffer& salt,
                              std::uint64_t outputLength, std::uint64_t iterations,
                              Buffer& output) {
  if (outputLength > std::uint64_t{0xFFFFFFFF} * kLength) {
    refuse("derived key too long", __FILE__, __LINE__);
  }
  if (salt.data() == nullptr || salt.size() == 0)
    refuse("The salt must be set", __FILE__, __LINE__);
  if (iterations == 0) refuse("rounds must be at least one", __FILE__, __LINE__);
  if (outputLength == 0) refuse("The outputSize must be set", __FILE__, __LINE__);

  output.clear(false);
  output.resize(outputLength, false, false);
  if (std::uint8_t* storage = output.data()) wipeMemory(storage, output.capacity());

  // The password is read in place: no copy of it is made.
  Derivation d;
  d.keyed.init(password.data(), password.size());
  std::memcpy(d.innerKeyed, d.keyed.innerChainingWords(), sizeof d.innerKeyed);
  std::memcpy(d.outerKeyed, d.keyed.outerChainingWords(), sizeof d.outerKeyed);
  padDigestBlock(d.innerBlock);
  padDigestBlock(d.outerBlock);
  const impl::SHA256Compress compress = impl::sha256Compress();

  std::uint64_t missing = outputLength;
  for (std::uint32_t index = 1; missing > 0; ++index) {
    const std::size_t count = missing < kLength ? static_cast<std::size_t>(missing) : kLength;
    deriveBlock(d, salt, index, iterations, compress);
    output.append(d.bytes, count);
    missing -= count;
  }
}

}  // namespace Crypto::Primitive
