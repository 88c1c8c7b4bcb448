#include "interfaces/securestore/runtime/hash_functions.h"

#include <cstring>
#include <new>

#include "crypto/shared/common/wipe_memory.h"
#include "zqt/base/checksum.h"

namespace {

template <class Context>
std::int32_t shaInit(Context* context) noexcept {
  if (context == nullptr) return HA_NULL_ARGUMENT;
  context->core.init();
  context->lengthLow = 0;
  context->lengthHigh = 0;
  context->computed = 0;
  context->corrupted = 0;
  std::memset(context->digest, 0, sizeof context->digest);
  return HA_OK;
}

// Adds `bytes` × 8 to the two-word bit count; false when it overflows.
template <class Word>
bool countBits(Word& low, Word& high, std::uint64_t bytes) noexcept {
  constexpr unsigned kBits = sizeof(Word) * 8;
  if constexpr (kBits == 32) {
    const std::uint64_t total = (std::uint64_t{high} << 32 | low) + 0;
    const std::uint64_t bits = bytes * 8;
    if (total > ~std::uint64_t{0} - bits) return false;
    const std::uint64_t sum = total + bits;
    low = static_cast<Word>(sum);
    high = static_cast<Word>(sum >> 32);
  } else {
    const std::uint64_t bits = bytes * 8;
    const Word sum = low + bits;
    const Word carry = sum < low ? 1 : 0;
    if (high + carry < high) return false;
    low = sum;
    high += carry;
  }
  return true;
}

template <class Context>
std::int32_t shaUpdate(Context* context, const void* data, std::int32_t length) noexcept {
  if (length == 0) return HA_OK;
  if (context == nullptr || data == nullptr || length < 0) return HA_NULL_ARGUMENT;
  if (context->corrupted != 0) return context->corrupted;
  if (context->computed != 0) {
    context->corrupted = HA_UPDATE_AFTER_FINAL;
    return HA_UPDATE_AFTER_FINAL;
  }
  if (!countBits(context->lengthLow, context->lengthHigh, static_cast<std::uint64_t>(length))) {
    context->corrupted = HA_NULL_ARGUMENT;
    return HA_NULL_ARGUMENT;
  }
  context->core.update(data, static_cast<std::size_t>(length));
  return HA_OK;
}

template <class Context>
std::int32_t shaFinal(Context* context, std::uint8_t* digest) noexcept {
  if (context == nullptr || digest == nullptr) return HA_NULL_ARGUMENT;
  if (context->corrupted != 0) return context->corrupted;
  if (context->computed == 0) {
    context->core.final(context->digest, sizeof context->digest);
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->computed = 1;
  }
  std::memcpy(digest, context->digest, sizeof context->digest);
  return HA_OK;
}

// The algorithm state of a dispatcher context, built in place by haInit.
template <class T>
T* stateOf(haContext* context) noexcept {
  return std::launder(reinterpret_cast<T*>(context->state));
}

struct AlgorithmSizes {
  std::uint32_t block;
  std::uint32_t digest;
};

bool sizesOf(std::int32_t algorithm, AlgorithmSizes* sizes) noexcept {
  switch (algorithm) {
    case HA_MD5:
      *sizes = {64, 16};
      return true;
    case HA_SHA1:
      *sizes = {64, 20};
      return true;
    case HA_SHA256:
      *sizes = {64, 32};
      return true;
    case HA_SHA512:
      *sizes = {128, 64};
      return true;
    case HA_SHA384:
      *sizes = {128, 48};
      return true;
    case HA_CRC32:
      *sizes = {4, 4};
      return true;
    default:
      return false;
  }
}

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::int32_t Sha1Init(Sha1Context* context) noexcept { return shaInit(context); }
std::int32_t Sha256Init(Sha256Context* context) noexcept { return shaInit(context); }
std::int32_t Sha384Init(Sha384Context* context) noexcept { return shaInit(context); }
std::int32_t Sha512Init(Sha512Context* context) noexcept { return shaInit(context); }

std::int32_t Sha1Update(Sha1Context* context, const void* data, std::int32_t length) noexcept {
  return shaUpdate(context, data, length);
}
std::int32_t Sha256Update(Sha256Context* context, const void* data, std::int32_t length) noexcept {
  return shaUpdate(context, data, length);
}
std::int32_t Sha384Update(Sha384Context* context, const void* data, std::int32_t length) noexcept {
  return shaUpdate(context, data, length);
}
std::int32_t Sha512Update(Sha512Context* context, const void* data, std::int32_t length) noexcept {
  return shaUpdate(context, data, length);
}

std::int32_t Sha1Final(Sha1Context* context, std::uint8_t* digest) noexcept {
  return shaFinal(context, digest);
}
std::int32_t Sha256Final(Sha256Context* context, std::uint8_t* digest) noexcept {
  return shaFinal(context, digest);
}
std::int32_t Sha384Final(Sha384Context* context, std::uint8_t* digest) noexcept {
  return shaFinal(context, digest);
}
std::int32_t Sha512Final(Sha512Context* context, std::uint8_t* digest) noexcept {
  return shaFinal(context, digest);
}

void Md5Init(Md5Context* context) noexcept {
  if (context != nullptr) context->core.init();
}

void Md5Update(Md5Context* context, const void* data, std::uint32_t length) noexcept {
  if (context == nullptr || data == nullptr || length == 0) return;
  context->core.update(data, length);
}

void Md5Final(std::uint8_t* digest, Md5Context* context) noexcept {
  if (context == nullptr || digest == nullptr) return;
  // The crypto layer's final zeroes the whole state.
  context->core.final(digest, 16);
}

void Crc32Init(Crc32Context* context) noexcept {
  if (context == nullptr) return;
  context->crc = 0;
  context->finished = 0;
}

void Crc32Update(Crc32Context* context, const void* data, std::uint32_t length) noexcept {
  if (context == nullptr || data == nullptr || length == 0) return;
  // zqtc::crc32 inverts on entry and exit, so that successive calls chain.
  context->crc = zqtc::crc32(context->crc, data, length);
}

void Crc32Final(Crc32Context* context, std::uint8_t* digest) noexcept {
  if (context == nullptr || digest == nullptr) return;
  digest[0] = static_cast<std::uint8_t>(context->crc >> 24);
  digest[1] = static_cast<std::uint8_t>(context->crc >> 16);
  digest[2] = static_cast<std::uint8_t>(context->crc >> 8);
  digest[3] = static_cast<std::uint8_t>(context->crc);
  context->finished = 1;
}

std::int32_t haInit(haContext* context, std::int32_t algorithm) noexcept {
  if (context == nullptr) return HA_NULL_ARGUMENT;
  Crypto::wipeMemory(context, sizeof *context);
  AlgorithmSizes sizes;
  if (!sizesOf(algorithm, &sizes)) return HA_UNKNOWN_ALGORITHM;
  context->blockSize = sizes.block;
  context->digestSize = sizes.digest;
  context->algorithm = algorithm;
  switch (algorithm) {
    case HA_MD5:
      Md5Init(new (context->state) Md5Context);
      return HA_OK;
    case HA_SHA1:
      return Sha1Init(new (context->state) Sha1Context);
    case HA_SHA256:
      return Sha256Init(new (context->state) Sha256Context);
    case HA_SHA512:
      return Sha512Init(new (context->state) Sha512Context);
    case HA_SHA384:
      return Sha384Init(new (context->state) Sha384Context);
    default:
      Crc32Init(new (context->state) Crc32Context);
      return HA_OK;
  }
}

std::int32_t haUpdate(haContext* context, const void* data, std::int32_t length) noexcept {
  if (length == 0) return HA_OK;
  if (context == nullptr || data == nullptr) return HA_NULL_ARGUMENT;
  switch (context->algorithm) {
    case HA_MD5:
      Md5Update(stateOf<Md5Context>(context), data, static_cast<std::uint32_t>(length));
      return HA_OK;
    case HA_SHA1:
      return Sha1Update(stateOf<Sha1Context>(context), data, length);
    case HA_SHA256:
      return Sha256Update(stateOf<Sha256Context>(context), data, length);
    case HA_SHA512:
      return Sha512Update(stateOf<Sha512Context>(context), data, length);
    case HA_SHA384:
      return Sha384Update(stateOf<Sha384Context>(context), data, length);
    case HA_CRC32:
      Crc32Update(stateOf<Crc32Context>(context), data, static_cast<std::uint32_t>(length));
      return HA_OK;
    default:
      return HA_UNKNOWN_ALGORITHM;
  }
}

std::int32_t haFinal(haContext* context) noexcept {
  if (context == nullptr) return HA_NULL_ARGUMENT;
  AlgorithmSizes sizes;
  if (!sizesOf(context->algorithm, &sizes)) return HA_UNKNOWN_ALGORITHM;
  context->blockSize = sizes.block;
  context->digestSize = sizes.digest;
  switch (context->algorithm) {
    case HA_MD5:
      Md5Final(context->digest, stateOf<Md5Context>(context));
      return HA_OK;
    case HA_SHA1:
      return Sha1Final(stateOf<Sha1Context>(context), context->digest);
    case HA_SHA256:
      return Sha256Final(stateOf<Sha256Context>(context), context->digest);
    case HA_SHA512:
      return Sha512Final(stateOf<Sha512Context>(context), context->digest);
    case HA_SHA384:
      return Sha384Final(stateOf<Sha384Context>(context), context->digest);
    default:
      Crc32Final(stateOf<Crc32Context>(context), context->digest);
      return HA_OK;
  }
}

std::int32_t haToHex(haContext* context) noexcept {
  if (context == nullptr) return HA_NULL_ARGUMENT;
  AlgorithmSizes sizes;
  if (!sizesOf(context->algorithm, &sizes)) return HA_UNKNOWN_ALGORITHM;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::uint32_t i = 0; i < context->digestSize; ++i) {
    context->hex[2 * i] = kDigits[context->digest[i] >> 4];
    context->hex[2 * i + 1] = kDigits[context->digest[i] & 15];
  }
  context->hex[2 * context->digestSize] = '\0';
  context->hexLength = 2 * context->digestSize;
  return HA_OK;
}

std::int32_t haToBase64(haContext* context) noexcept {
  if (context == nullptr) return HA_NULL_ARGUMENT;
  std::memset(context->base64, 0, sizeof context->base64);
  std::uint32_t written = 0;
  if (haBase64Encode(context->digest, context->digestSize, HA_BASE64_STANDARD, 0, nullptr,
                     context->base64, sizeof context->base64 - 1, &written) != 0) {
    return HA_BASE64_FAILED;
  }
  context->base64Length = written;
  return HA_OK;
}

std::int32_t haHashAll(haContext* context, const void* data, std::int32_t length,
                       std::int32_t algorithm, std::int32_t hex, std::int32_t base64) noexcept {
  if (const std::int32_t rc = haInit(context, algorithm); rc != HA_OK) return rc;
  if (const std::int32_t rc = haUpdate(context, data, length); rc != HA_OK) return rc;
  if (const std::int32_t rc = haFinal(context); rc != HA_OK) return rc;
  if (hex == 1) {
    if (const std::int32_t rc = haToHex(context); rc != HA_OK) return rc;
  }
  if (base64 == 1) {
    if (const std::int32_t rc = haToBase64(context); rc != HA_OK) return rc;
  }
  return HA_OK;
}

std::int32_t haHmacKeyBlock(haContext* context, const void* key, std::int32_t keyLength) noexcept {
  const std::uint32_t block = context->blockSize;
  std::memset(context->keyBlock, 0, sizeof context->keyBlock);
  const auto length = static_cast<std::uint32_t>(keyLength);
  if (length <= block) {
    std::memcpy(context->keyBlock, key, length);
    return HA_OK;
  }
  haContext keyHash;
  std::int32_t rc = haHashAll(&keyHash, key, keyLength, context->algorithm, 0, 0);
  if (rc == HA_OK && keyHash.digestSize > block) rc = HA_KEY_BLOCK_TOO_SMALL;
  if (rc == HA_OK) std::memcpy(context->keyBlock, keyHash.digest, keyHash.digestSize);
  Crypto::wipeMemory(&keyHash, sizeof keyHash);
  return rc;
}

std::int32_t haHmacInit(std::int32_t algorithm, const void* key, std::int32_t keyLength,
                        haContext* context) noexcept {
  if (key == nullptr || context == nullptr || keyLength <= 0) return HA_NULL_ARGUMENT;
  if (const std::int32_t rc = haInit(context, algorithm); rc != HA_OK) return rc;
  if (const std::int32_t rc = haHmacKeyBlock(context, key, keyLength); rc != HA_OK) return rc;
  std::uint8_t pad[128];
  for (std::uint32_t i = 0; i < context->blockSize; ++i) {
    pad[i] = static_cast<std::uint8_t>(context->keyBlock[i] ^ 0x36);
  }
  const std::int32_t rc = haUpdate(context, pad, static_cast<std::int32_t>(context->blockSize));
  Crypto::wipeMemory(pad, sizeof pad);
  return rc;
}

std::int32_t haHmacUpdate(const void* data, std::int32_t length, haContext* context) noexcept {
  if (data == nullptr || context == nullptr || length == 0) return HA_NULL_ARGUMENT;
  return haUpdate(context, data, length);
}

std::int32_t haHmacFinal(std::int32_t hex, std::int32_t base64, haContext* context) noexcept {
  if (context == nullptr) return HA_NULL_ARGUMENT;
  std::int32_t rc = haFinal(context);
  std::uint8_t inner[64];
  std::uint8_t pad[128];
  const std::uint32_t digestSize = context->digestSize;
  const std::uint32_t block = context->blockSize;
  if (rc == HA_OK) {
    std::memcpy(inner, context->digest, digestSize);
    for (std::uint32_t i = 0; i < block; ++i) {
      pad[i] = static_cast<std::uint8_t>(context->keyBlock[i] ^ 0x5c);
    }
    rc = haInit(context, context->algorithm);
  }
  if (rc == HA_OK) rc = haUpdate(context, pad, static_cast<std::int32_t>(block));
  if (rc == HA_OK) rc = haUpdate(context, inner, static_cast<std::int32_t>(digestSize));
  if (rc == HA_OK) rc = haFinal(context);
  if (rc == HA_OK && hex == 1) rc = haToHex(context);
  if (rc == HA_OK && base64 == 1) rc = haToBase64(context);
  Crypto::wipeMemory(context->keyBlock, sizeof context->keyBlock);
  Crypto::wipeMemory(inner, sizeof inner);
  Crypto::wipeMemory(pad, sizeof pad);
  return rc;
}

std::int32_t haBase64Encode(const void* data, std::uint32_t length, std::int32_t variant,
                            std::uint32_t lineLength, const char* separator, char* output,
                            std::uint32_t capacity, std::uint32_t* written) noexcept {
  if (written != nullptr) *written = 0;
  if (data == nullptr) return length == 0 ? 0 : -1;
  if (lineLength > 0 && separator == nullptr) return -1;
  const char* alphabet = variant == HA_BASE64_STANDARD ? kStandardAlphabet
                         : variant == HA_BASE64_URL    ? kUrlAlphabet
                                                       : nullptr;
  if (alphabet == nullptr) return -2;
  const std::uint64_t characters = 4 * ((std::uint64_t{length} + 2) / 3);
  const std::uint64_t separatorLength = lineLength > 0 ? std::strlen(separator) : 0;
  const std::uint64_t lines = lineLength > 0 ? (characters + lineLength - 1) / lineLength : 0;
  if (characters + lines * separatorLength > capacity) return -3;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t out = 0;
  std::uint32_t onLine = 0;
  auto put = [&](char c) {
    output[out++] = c;
    if (lineLength > 0 && ++onLine == lineLength) {
      std::memcpy(output + out, separator, separatorLength);
      out += static_cast<std::uint32_t>(separatorLength);
      onLine = 0;
    }
  };
  std::uint32_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const std::uint32_t group =
        std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    put(alphabet[group >> 18]);
    put(alphabet[(group >> 12) & 63]);
    put(alphabet[(group >> 6) & 63]);
    put(alphabet[group & 63]);
  }
  if (const std::uint32_t rest = length - i; rest > 0) {
    const std::uint32_t group =
        std::uint32_t{bytes[i]} << 16 | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    put(alphabet[group >> 18]);
    put(alphabet[(group >> 12) & 63]);
    put(rest == 2 ? alphabet[(group >> 6) & 63] : '=');
    put('=');
  }
  if (lineLength > 0 && onLine > 0) {
    std::memcpy(output + out, separator, separatorLength);
    out += static_cast<std::uint32_t>(separatorLength);
  }
  if (written != nullptr) *written = out;
  return 0;
}
