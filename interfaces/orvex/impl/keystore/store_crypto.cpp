#include "interfaces/orvex/keystore/store_crypto.h"

#include <cstring>
#include <utility>

#include "basisclient/system/unique_id.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/provider.h"
#include "zqt/base/allocator.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/string.h"

namespace ORVEX {
namespace {

constexpr std::size_t BLOCK = 64;

// A SHA-256 context of the provider, released on every way out.
class Sha256 {
 public:
  explicit Sha256(Crypto::Provider::Provider& provider) : provider_(provider) {
    provider_.initHash(context_, Crypto::Provider::HashType::SHA256);
  }
  ~Sha256() { provider_.releaseHash(context_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, std::size_t n) { provider_.updateHash(context_, data, n); }
  void final(std::uint8_t* out) { provider_.finalHash(context_, out, SHA256_LENGTH); }

 private:
  Crypto::Provider::Provider& provider_;
  Crypto::Provider::HashContext context_ = nullptr;
};

struct Wiped {
  std::uint8_t bytes[BLOCK];
  ~Wiped() { Crypto::wipeMemory(bytes, sizeof bytes); }
};

void writeBigEndian32(std::uint8_t* out, std::uint32_t value) noexcept {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// HMAC of the two pieces `a` and `b` (b may be empty).
void hmacTwoPieces(std::uint8_t* out, const std::uint8_t* key, std::size_t keyLength,
                   const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b,
                   std::size_t bLength, Crypto::Provider::Provider& provider) {
  Wiped padded;
  std::memset(padded.bytes, 0, BLOCK);
  if (keyLength > BLOCK) {
    Sha256 hash(provider);
    hash.update(key, keyLength);
    hash.final(padded.bytes);
  } else if (keyLength > 0) {
    std::memcpy(padded.bytes, key, keyLength);
  }
  Wiped pad;
  Wiped inner;
  for (std::size_t i = 0; i < BLOCK; ++i) pad.bytes[i] = padded.bytes[i] ^ 0x36;
  {
    Sha256 hash(provider);
    hash.update(pad.bytes, BLOCK);
    if (aLength > 0) hash.update(a, aLength);
    if (bLength > 0) hash.update(b, bLength);
    hash.final(inner.bytes);
  }
  for (std::size_t i = 0; i < BLOCK; ++i) pad.bytes[i] = padded.bytes[i] ^ 0x5c;
  Sha256 hash(provider);
  hash.update(pad.bytes, BLOCK);
  hash.update(inner.bytes, SHA256_LENGTH);
  hash.final(out);
}

// The provider's own PBKDF2-HMAC-SHA256, where it has one: the same bytes
// as the loop below, computed from HMAC states kept across the iterations
// (the loop starts two hash contexts an iteration; a store's 25,000
// iterations took a tenth of a second). False where the provider lacks the
// derivation or refuses the input (an empty password or salt, or no
// iterations), which the loop then computes; the password's copy and the
// output are wiped when they go.
bool derivedByTheProvider(std::uint8_t* out, std::size_t outputLength, const char* password,
                          const std::uint8_t* salt, std::size_t saltLength,
                          std::uint32_t iterations, Crypto::Provider::Provider& provider) {
  if (password == nullptr || *password == '\0' || saltLength == 0 || iterations == 0) {
    return false;
  }
  struct WipedPassword {
    zqtc::string text;
    ~WipedPassword() {
      // The only owner of its characters, made from the caller's text.
      if (!text.empty()) Crypto::wipeMemory(const_cast<char*>(text.data()), text.size());
    }
  } copy{zqtc::string(password)};
  Crypto::DynamicBuffer derived(zqtc::allocator::get_default(), outputLength);
  try {
    provider.deriveKeyPBKDF2(copy.text, Crypto::ReferenceBuffer(salt, saltLength), outputLength,
                             iterations, derived);
  } catch (const zqtc::runtime_error& e) {
    e.caught();
    return false;
  }
  if (derived.size() != outputLength) return false;
  std::memcpy(out, std::as_const(derived).data(), outputLength);
  return true;
}

}  // namespace

void hmacSha256(std::uint8_t* out, const std::uint8_t* key, std::size_t keyLength,
                const std::uint8_t* message, std::size_t messageLength,
                Crypto::Provider::Provider& provider) {
  hmacTwoPieces(out, key, keyLength, message, messageLength, nullptr, 0, provider);
}

void pbkdf2HmacSha256(std::uint8_t* out, std::size_t outputLength, const char* password,
                      const std::uint8_t* salt, std::size_t saltLength, std::uint32_t iterations,
                      Crypto::Provider::Provider& provider) {
  if (outputLength == 0) return;
  if (derivedByTheProvider(out, outputLength, password, salt, saltLength, iterations, provider)) {
    return;
  }
  const auto* key = reinterpret_cast<const std::uint8_t*>(password == nullptr ? "" : password);
  std::size_t keyLength = std::strlen(reinterpret_cast<const char*>(key));
  // HMAC keys a password longer than its block with the password's hash:
  // taken once here, every iteration costs what a short password's does
  // (else each one hashed the whole password again, and a long wrong
  // password cost seconds before it was refused). The output is the same.
  Wiped hashedKey;
  if (keyLength > BLOCK) {
    Sha256 hash(provider);
    hash.update(key, keyLength);
    hash.final(hashedKey.bytes);
    key = hashedKey.bytes;
    keyLength = SHA256_LENGTH;
  }
  Wiped u;
  Wiped t;
  std::size_t done = 0;
  for (std::uint32_t block = 1; done < outputLength; ++block) {
    std::uint8_t counter[4];
    writeBigEndian32(counter, block);
    hmacTwoPieces(u.bytes, key, keyLength, salt, saltLength, counter, 4, provider);
    std::memcpy(t.bytes, u.bytes, SHA256_LENGTH);
    for (std::uint32_t j = 1; j < iterations; ++j) {
      hmacSha256(u.bytes, key, keyLength, u.bytes, SHA256_LENGTH, provider);
      for (std::size_t i = 0; i < SHA256_LENGTH; ++i) t.bytes[i] ^= u.bytes[i];
    }
    const std::size_t n = outputLength - done < SHA256_LENGTH ? outputLength - done : SHA256_LENGTH;
    std::memcpy(out + done, t.bytes, n);
    done += n;
  }
}

void aesCbcNoPadding(bool encrypt, const std::uint8_t* key, const std::uint8_t* iv,
                     const std::uint8_t* in, std::uint8_t* out, std::size_t n,
                     Crypto::Provider::Provider& provider) {
  struct Context {
    Crypto::Provider::Provider& provider;
    Crypto::Provider::AESContext context = nullptr;
    ~Context() {
      if (context != nullptr) provider.releaseAESContext(context);
    }
  } aes{provider};
  provider.createAESContext(aes.context);
  std::uint32_t written = static_cast<std::uint32_t>(n);
  std::uint32_t last = 16;
  if (encrypt) {
    provider.aesEncryptInit(aes.context, "aes-256-cbc", key, iv, false);
    provider.aesEncryptUpdate(aes.context, in, static_cast<std::uint32_t>(n), out, written);
    std::uint8_t rest[16];
    provider.aesEncryptFinal(aes.context, rest, last);
  } else {
    provider.aesDecryptInit(aes.context, "aes-256-cbc", key, iv, false);
    provider.aesDecryptUpdate(aes.context, in, static_cast<std::uint32_t>(n), out, written);
    std::uint8_t rest[16];
    provider.aesDecryptFinal(aes.context, rest, last);
  }
}

bool isStrongPassword(const char* text) noexcept {
  if (text == nullptr) return false;
  bool upper = false;
  bool lower = false;
  bool digit = false;
  std::size_t length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++length;  // characters, not bytes
    upper = upper || (*p >= 'A' && *p <= 'Z');
    lower = lower || (*p >= 'a' && *p <= 'z');
    digit = digit || (*p >= '0' && *p <= '9');
  }
  return length >= 8 && upper && lower && digit;
}

void generateUniqueId(std::uint8_t (&out)[16]) noexcept {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  System::newUniqueId(low, high);
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
    out[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  }
}

}  // namespace ORVEX
