// The Data Encryption Standard (FIPS 46-3), table-driven: the key schedule,
// single blocks with optional chaining, DES in CBC mode over a whole buffer
// with an all-zero IV, and two-key triple DES in CBC decryption.
//
// Everything works in place on caller-owned memory and allocates nothing.
// The precomputed tables (the S-boxes combined with the permutation P, and
// the initial and final permutations by nibble) are built once, under a
// once-only initialisation, before the first block; after that every
// operation may run on any number of threads at once. The operations trust
// their arguments and cannot fail.
#pragma once

#include <cstdint>

// 16 round keys of 48 bits, each as eight 6-bit groups (one byte a group).
struct DesKeySchedule {
  std::uint8_t roundKeys[16][8];
};

// Builds the schedule of the 8-byte `key` (parity bits ignored).
void desKeySchedule(const std::uint8_t* key, DesKeySchedule* schedule) noexcept;

// Enciphers the 8 bytes at `block` in place. With a chaining value, the
// block is XORed with it first and the ciphertext becomes the new chaining
// value.
void desEncryptBlock(const DesKeySchedule* schedule, std::uint8_t* block,
                     std::uint8_t* chaining) noexcept;

// Deciphers the 8 bytes at `block` in place. With a chaining value, the
// result is XORed with it and the ciphertext becomes the new chaining
// value.
void desDecryptBlock(const DesKeySchedule* schedule, std::uint8_t* block,
                     std::uint8_t* chaining) noexcept;

// DES-CBC with an all-zero IV over `length` bytes in place, under the first
// min(keyLength, 8) bytes of `key` (zero-filled to 8). A last partial block
// of n bytes is XORed, in both directions, with the first n bytes of the
// encryption of the chaining value; encrypting and then decrypting restores
// any length.
void desCbcEncrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                   std::uint32_t length) noexcept;
void desCbcDecrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                   std::uint32_t length) noexcept;

// Two-key triple DES in CBC decryption with an all-zero IV over the whole
// 8-byte blocks of `data` in place: each block deciphered with KA (key
// bytes 0-7), enciphered with KB (8-15), deciphered with KA, then XORed
// with the previous ciphertext block.
void tdes2CbcDecrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                     std::uint32_t length) noexcept;
