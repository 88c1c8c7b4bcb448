// The secure store's hash library: SHA-1, SHA-256, SHA-384, SHA-512
// (FIPS 180-4), MD5 (RFC 1321) and CRC-32 (ISO-HDLC, reflected polynomial
// 0xEDB88320) on caller-owned contexts; a dispatcher that selects one by
// its identifier (HA_*) and renders the digest as upper-case hexadecimal or
// Base64; the one-shot haHashAll; HMAC (RFC 2104) on the dispatcher; and the
// Base64 encoder.
//
// Rules this file keeps:
// * Nothing allocates; all state lives in the caller's context, which
//   belongs to one thread at a time. Operations report through their
//   result code (HA_*) and never abort.
// * A SHA context refuses updates after final (HA_UPDATE_AFTER_FINAL, kept
//   as its corrupted code, so that every later update and final report it
//   too); its final can be read again.
// * The block functions are the crypto layer's (crypto/shared/primitive/);
//   this file adds the result codes, the bookkeeping and the dispatcher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/primitive/md5.h"
#include "crypto/shared/primitive/sha1.h"
#include "crypto/shared/primitive/sha256.h"
#include "crypto/shared/primitive/sha512.h"

// Algorithm identifiers.
inline constexpr std::int32_t HA_MD5 = 0xA501;
inline constexpr std::int32_t HA_SHA1 = 0xA502;
inline constexpr std::int32_t HA_SHA256 = 0xA503;
inline constexpr std::int32_t HA_SHA512 = 0xA504;
inline constexpr std::int32_t HA_SHA384 = 0xA505;
inline constexpr std::int32_t HA_CRC32 = 0xC320;

// Result codes.
inline constexpr std::int32_t HA_OK = 0;
inline constexpr std::int32_t HA_NULL_ARGUMENT = 1;  // or a message too long to count
inline constexpr std::int32_t HA_UPDATE_AFTER_FINAL = 3;
inline constexpr std::int32_t HA_UNKNOWN_ALGORITHM = 4;
inline constexpr std::int32_t HA_KEY_BLOCK_TOO_SMALL = 5;
inline constexpr std::int32_t HA_BASE64_FAILED = 6;

// The Base64 variants of haBase64Encode.
inline constexpr std::int32_t HA_BASE64_STANDARD = 5;  // "+" and "/"
inline constexpr std::int32_t HA_BASE64_URL = 6;       // "-" and "_"

// A SHA context: the block function's state, the bit count (low and high
// words), the computed flag, the corrupted code and the digest of final.
template <class Core, class Word, std::size_t DigestSize>
struct ShaContext {
  Core core;
  Word lengthLow;
  Word lengthHigh;
  std::int32_t computed;
  std::int32_t corrupted;
  std::uint8_t digest[DigestSize];
};
using Sha1Context = ShaContext<Crypto::Primitive::SHA1, std::uint32_t, 20>;
using Sha256Context = ShaContext<Crypto::Primitive::SHA256, std::uint32_t, 32>;
using Sha384Context = ShaContext<Crypto::Primitive::SHA384, std::uint64_t, 48>;
using Sha512Context = ShaContext<Crypto::Primitive::SHA512, std::uint64_t, 64>;

struct Md5Context {
  Crypto::Primitive::MD5 core;
};

struct Crc32Context {
  std::uint32_t crc;
  std::int32_t finished;
};

// 0, or HA_NULL_ARGUMENT for a null context.
std::int32_t Sha1Init(Sha1Context* context) noexcept;
std::int32_t Sha256Init(Sha256Context* context) noexcept;
std::int32_t Sha384Init(Sha384Context* context) noexcept;
std::int32_t Sha512Init(Sha512Context* context) noexcept;
// 0 (also for length 0, whatever the other arguments); HA_NULL_ARGUMENT
// for a null context or data, or when the bit count would overflow (then
// also the corrupted code); HA_UPDATE_AFTER_FINAL; the corrupted code.
std::int32_t Sha1Update(Sha1Context* context, const void* data, std::int32_t length) noexcept;
std::int32_t Sha256Update(Sha256Context* context, const void* data, std::int32_t length) noexcept;
std::int32_t Sha384Update(Sha384Context* context, const void* data, std::int32_t length) noexcept;
std::int32_t Sha512Update(Sha512Context* context, const void* data, std::int32_t length) noexcept;
// Pads on the first call only, then writes the digest (big-endian) on every
// call: 0; HA_NULL_ARGUMENT; the corrupted code.
std::int32_t Sha1Final(Sha1Context* context, std::uint8_t* digest) noexcept;
std::int32_t Sha256Final(Sha256Context* context, std::uint8_t* digest) noexcept;
std::int32_t Sha384Final(Sha384Context* context, std::uint8_t* digest) noexcept;
std::int32_t Sha512Final(Sha512Context* context, std::uint8_t* digest) noexcept;

// Null arguments or length 0 do nothing. Md5Final writes the 16-byte digest
// and wipes the context.
void Md5Init(Md5Context* context) noexcept;
void Md5Update(Md5Context* context, const void* data, std::uint32_t length) noexcept;
void Md5Final(std::uint8_t* digest, Md5Context* context) noexcept;

// Successive updates chain (start value 0); Crc32Final writes the CRC as
// 4 bytes, most significant first.
void Crc32Init(Crc32Context* context) noexcept;
void Crc32Update(Crc32Context* context, const void* data, std::uint32_t length) noexcept;
void Crc32Final(Crc32Context* context, std::uint8_t* digest) noexcept;

// The dispatcher's context.
struct haContext {
  std::uint32_t blockSize;
  std::uint32_t digestSize;
  std::int32_t algorithm;
  alignas(
      16) unsigned char state[sizeof(Sha512Context) > sizeof(Sha1Context) ? sizeof(Sha512Context)
                                                                          : sizeof(Sha1Context)];
  std::uint8_t digest[64];
  char hex[129];
  std::uint32_t hexLength;
  std::uint8_t keyBlock[128];
  char base64[89];
  std::uint32_t base64Length;
};

// Clears the whole context, then sets sizes and identifier and initialises
// the algorithm: its result, HA_NULL_ARGUMENT, HA_UNKNOWN_ALGORITHM.
std::int32_t haInit(haContext* context, std::int32_t algorithm) noexcept;
// 0 for length 0; HA_NULL_ARGUMENT for a null context, or null data with a
// length; HA_UNKNOWN_ALGORITHM; else the algorithm's update result.
std::int32_t haUpdate(haContext* context, const void* data, std::int32_t length) noexcept;
// Writes the digest field and the sizes.
std::int32_t haFinal(haContext* context) noexcept;
// The digest as upper-case hexadecimal in `hex` (length 2 × digest size).
std::int32_t haToHex(haContext* context) noexcept;
// The digest in standard Base64 in `base64`; HA_BASE64_FAILED on failure.
std::int32_t haToBase64(haContext* context) noexcept;
// haInit, haUpdate, haFinal, then haToHex when `hex` is 1 and haToBase64
// when `base64` is 1; the first non-zero result.
std::int32_t haHashAll(haContext* context, const void* data, std::int32_t length,
                       std::int32_t algorithm, std::int32_t hex, std::int32_t base64) noexcept;

// HMAC: init with the key (HA_NULL_ARGUMENT for a null key or context or
// key length 0), any number of updates (HA_NULL_ARGUMENT for null data or
// context or length 0), final (the HMAC in the digest field; hex and
// Base64 as for haHashAll). The key block is cleared at the end.
std::int32_t haHmacInit(std::int32_t algorithm, const void* key, std::int32_t keyLength,
                        haContext* context) noexcept;
std::int32_t haHmacUpdate(const void* data, std::int32_t length, haContext* context) noexcept;
std::int32_t haHmacFinal(std::int32_t hex, std::int32_t base64, haContext* context) noexcept;
// Builds the key block K0 of block-size bytes from `key` into the
// context's key block: HA_KEY_BLOCK_TOO_SMALL when a long key's digest does
// not fit.
std::int32_t haHmacKeyBlock(haContext* context, const void* key, std::int32_t keyLength) noexcept;

// Base64 of `length` bytes at `data` into `output` of `capacity` bytes,
// without NUL: with `lineLength` > 0 the separator follows every full line
// and the last line. `*written` receives the length. 0; -1 null data with a
// length, or a line length without separator; -2 unknown variant; -3 the
// capacity is too small (nothing written).
std::int32_t haBase64Encode(const void* data, std::uint32_t length, std::int32_t variant,
                            std::uint32_t lineLength, const char* separator, char* output,
                            std::uint32_t capacity, std::uint32_t* written) noexcept;
