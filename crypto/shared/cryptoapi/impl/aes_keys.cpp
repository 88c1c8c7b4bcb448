#include "crypto/shared/cryptoapi/aes_keys.h"

#include "crypto/shared/openssl/openssl_calls.h"

#include <cstring>
#include <new>

#include "crypto/shared/cryptoapi/impl/provider_data.h"
#include "crypto/shared/cryptoapi/last_error.h"

namespace Crypto::CryptoApi {

struct KeyData {
  ~KeyData() {
    EVP_CIPHER_CTX_free(context);  // cleanses the key schedule
    OPENSSL_cleanse(key, sizeof key);
    marker = 0;
  }
  std::uint32_t marker;
  std::uint8_t key[32];
  std::uint8_t iv[16];
  bool padding = true;
  EVP_CIPHER_CTX* context = nullptr;
  int keyedFor = -1;  // the direction the context holds the key for (1 encrypt, 0 decrypt)
  bool fresh = true;  // the next call starts a message from `iv`
};

namespace {

constexpr std::uint32_t kKeyMarker = 0x4341504bu;
constexpr std::uint32_t kBlock = 16;

bool validKey(const KeyData* key) noexcept { return key != nullptr && key->marker == kKeyMarker; }

const EVP_CIPHER* aes256cbc() noexcept { return EVP_aes_256_cbc(); }

// Makes the context ready for the next bytes of a message in `direction`.
bool prepare(KeyData& k, int direction) noexcept {
  if (k.context == nullptr) {
    k.context = EVP_CIPHER_CTX_new();
    if (k.context == nullptr) return false;
  }
  if (k.keyedFor != direction) {
    if (EVP_CipherInit_ex(k.context, aes256cbc(), nullptr, k.key, k.iv, direction) != 1) {
      return false;
    }
    k.keyedFor = direction;
    k.fresh = false;
  } else if (k.fresh) {
    if (EVP_CipherInit_ex(k.context, nullptr, nullptr, nullptr, k.iv, -1) != 1) return false;
    k.fresh = false;
  }
  return EVP_CIPHER_CTX_set_padding(k.context, 0) == 1;
}

bool run(KeyData& k, const std::uint8_t* in, std::uint32_t length, std::uint8_t* out) noexcept {
  int written = 0;
  return length == 0 ||
         (EVP_CipherUpdate(k.context, out, &written, in, static_cast<int>(length)) == 1 &&
          static_cast<std::uint32_t>(written) == length);
}

}  // namespace

bool acquireContext(ProviderHandle& provider, ProviderKind kind) noexcept {
  provider = nullptr;
  if (kind != ProviderKind::Aes && kind != ProviderKind::Full) {
    return failWith(Error::InvalidParameter);
  }
  auto* made = new (std::nothrow) ProviderData{kProviderMarker, kind};
  if (made == nullptr) return failWith(Error::NoMemory);
  provider = made;
  return true;
}

bool releaseContext(ProviderHandle provider) noexcept {
  if (provider == nullptr || provider->marker != kProviderMarker) {
    return failWith(Error::InvalidHandle);
  }
  provider->marker = 0;
  delete provider;
  return true;
}

bool importAes256Key(ProviderHandle provider, const std::uint8_t* key, std::uint32_t length,
                     KeyHandle& imported) noexcept {
  imported = nullptr;
  if (provider == nullptr || provider->marker != kProviderMarker ||
      provider->kind != ProviderKind::Aes) {
    return failWith(Error::InvalidHandle);
  }
  if (key == nullptr || length != sizeof KeyData::key) return failWith(Error::InvalidParameter);
  auto* made = new (std::nothrow) KeyData{};
  if (made == nullptr) return failWith(Error::NoMemory);
  made->marker = kKeyMarker;
  std::memcpy(made->key, key, sizeof made->key);
  imported = made;
  return true;
}

bool duplicateKey(KeyHandle key, KeyHandle& copy) noexcept {
  copy = nullptr;
  if (!validKey(key)) return failWith(Error::InvalidHandle);
  auto* made = new (std::nothrow) KeyData{};
  if (made == nullptr) return failWith(Error::NoMemory);
  made->marker = kKeyMarker;
  std::memcpy(made->key, key->key, sizeof made->key);
  std::memcpy(made->iv, key->iv, sizeof made->iv);
  made->padding = key->padding;
  copy = made;
  return true;
}

bool destroyKey(KeyHandle key) noexcept {
  if (!validKey(key)) return failWith(Error::InvalidHandle);
  delete key;
  return true;
}

bool setKeyIV(KeyHandle key, const std::uint8_t* iv, std::uint32_t length) noexcept {
  if (!validKey(key)) return failWith(Error::InvalidHandle);
  if (iv == nullptr || length != kBlock) return failWith(Error::InvalidParameter);
  std::memcpy(key->iv, iv, kBlock);
  key->fresh = true;
  return true;
}

bool setKeyPadding(KeyHandle key, bool pkcs5) noexcept {
  if (!validKey(key)) return failWith(Error::InvalidHandle);
  key->padding = pkcs5;
  return true;
}

bool encrypt(KeyHandle key, bool final, const void* input, std::uint32_t inputLength, void* output,
             std::uint32_t& outputLength) noexcept {
  if (!validKey(key)) return failWith(Error::InvalidHandle);
  if (input == nullptr && inputLength > 0) return failWith(Error::InvalidParameter);
  const std::uint32_t rest = inputLength % kBlock;
  const bool pad = final && key->padding;
  if (rest != 0 && !pad) return failWith(Error::BadLength);
  const std::uint32_t whole = inputLength - rest;
  const std::uint32_t needed = pad ? whole + kBlock : inputLength;
  if (output == nullptr) {
    outputLength = needed;
    return true;
  }
  if (outputLength < needed) {
    outputLength = needed;
    return failWith(Error::MoreData);
  }
  const auto* in = static_cast<const std::uint8_t*>(input);
  auto* out = static_cast<std::uint8_t*>(output);
  if (!prepare(*key, 1) || !run(*key, in, whole, out)) return failWith(Error::LibraryFailure);
  if (pad) {
    std::uint8_t last[kBlock];
    if (rest > 0) std::memcpy(last, in + whole, rest);
    std::memset(last + rest, static_cast<int>(kBlock - rest), kBlock - rest);
    const bool done = run(*key, last, kBlock, out + whole);
    OPENSSL_cleanse(last, sizeof last);
    if (!done) return failWith(Error::LibraryFailure);
  }
  if (final) key->fresh = true;
  outputLength = needed;
  return true;
}

bool decrypt(KeyHandle key, bool final, const void* input, std::uint32_t inputLength, void* output,
             std::uint32_t& outputLength) noexcept {
  if (!validKey(key)) return failWith(Error::InvalidHandle);
  if (input == nullptr && inputLength > 0) return failWith(Error::InvalidParameter);
  if (inputLength % kBlock != 0) return failWith(Error::BadLength);
  const bool unpad = final && key->padding;
  if (unpad && inputLength == 0) return failWith(Error::BadLength);
  const auto* in = static_cast<const std::uint8_t*>(input);
  if (!unpad) {
    if (output == nullptr) {
      outputLength = inputLength;
      return true;
    }
    if (outputLength < inputLength) {
      outputLength = inputLength;
      return failWith(Error::MoreData);
    }
    if (!prepare(*key, 0) || !run(*key, in, inputLength, static_cast<std::uint8_t*>(output))) {
      return failWith(Error::LibraryFailure);
    }
    if (final) key->fresh = true;
    outputLength = inputLength;
    return true;
  }
  // The plain text is made in a work area first: its length is known only
  // once the padding has been read, and nothing may go beyond the space.
  auto* work = static_cast<std::uint8_t*>(OPENSSL_malloc(inputLength));
  if (work == nullptr) return failWith(Error::NoMemory);
  bool ok = prepare(*key, 0) && run(*key, in, inputLength, work);
  key->fresh = true;
  if (!ok) {
    OPENSSL_clear_free(work, inputLength);
    return failWith(Error::LibraryFailure);
  }
  const std::uint8_t n = work[inputLength - 1];
  ok = n >= 1 && n <= kBlock;
  for (std::uint32_t i = inputLength - (ok ? n : 1); ok && i < inputLength; ++i) ok = work[i] == n;
  if (!ok) {
    OPENSSL_clear_free(work, inputLength);
    return failWith(Error::BadData);
  }
  const std::uint32_t plain = inputLength - n;
  if (output == nullptr || outputLength < plain) {
    OPENSSL_clear_free(work, inputLength);
    outputLength = plain;
    if (output == nullptr) return true;
    return failWith(Error::MoreData);
  }
  std::memcpy(output, work, plain);
  OPENSSL_clear_free(work, inputLength);
  outputLength = plain;
  return true;
}

bool generateRandom(ProviderHandle provider, void* buffer, std::uint32_t length) noexcept {
  if (provider == nullptr || provider->marker != kProviderMarker) {
    return failWith(Error::InvalidHandle);
  }
  if (buffer == nullptr && length > 0) return failWith(Error::InvalidParameter);
  if (length > 0 &&
      RAND_bytes(static_cast<unsigned char*>(buffer), static_cast<int>(length)) != 1) {
    return failWith(Error::LibraryFailure);
  }
  return true;
}

}  // namespace Crypto::CryptoApi
