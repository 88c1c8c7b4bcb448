// The secure store's cipher: three chained DES-CBC passes over a whole
// payload under a 24-byte key (K1, K2, K3), the default key that stands in
// for an all-zero key, the scrambling that turns the checksum-key value
// into the HMAC key of the record checksum, and the fixed-width text fields
// of the record headers.
//
// The default key and the checksum key are built from the key material of
// the installation (docs/secure-store.md), which the file layer loads from
// its settings file and hands here with stashbox_setKeyMaterial before the
// first payload is enciphered; nothing of it is compiled in. Keys built
// from it live in the caller's stack frame for one call and are wiped.
// Everything works in place on caller-owned memory; after the material is
// set, any number of threads may encipher at once.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t STASHBOX_KEY_LENGTH = 24;

// The five values of the key material settings.
struct StashBoxKeyMaterial {
  std::uint8_t defaultKeyEnciphered[24];
  std::uint8_t defaultKeyDecipheringKey[16];  // KA | KB
  std::uint8_t checksumScramblingValue[8];
  std::uint8_t checksumScramblingKey[8];
  std::uint8_t checksumKeyValue[16];
};

// Makes a copy of `material` the process's key material (null: none, and
// the old copy is wiped).
void stashbox_setKeyMaterial(const StashBoxKeyMaterial* material) noexcept;
// Whether key material is set.
bool stashbox_hasKeyMaterial() noexcept;
// The 16-byte checksum-key value of the material into `value` (zeros when
// none is set); the caller wipes it after use.
void stashbox_checksumKeyValue(std::uint8_t* value) noexcept;

// The three passes under the 24-byte key record `key` (an all-zero record
// means the default key): encrypt K1, decrypt K2, encrypt K3; decryption
// runs them backwards. With a key length below 24, K1 takes the first
// min(length, 8) bytes, K2 the next min(length - 8, 8), K3 the next
// min(length - 16, 8), each zero-filled.
void stashbox_encrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                      std::uint16_t length) noexcept;
void stashbox_decrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                      std::uint16_t length) noexcept;

// Enciphers the `length` bytes at `buffer` in place under the DES key that
// the scrambling material gives: 0, or 1 (buffer unchanged) for a length
// below 8.
std::int32_t stashbox_checksumKey(std::uint8_t* buffer, std::int32_t length) noexcept;

// Fills `width` bytes at `field` with min(strlen(text), width) bytes of
// `text` and blanks behind (all blanks without text); no NUL. Nothing for a
// null field or a width of 0 or below.
void stashbox_padField(char* field, const char* text, std::int32_t width) noexcept;
// Copies the field without its trailing blanks (0x20 only) and a NUL into
// `text` (width + 1 bytes).
void stashbox_trimField(char* text, const char* field, std::int32_t width) noexcept;
