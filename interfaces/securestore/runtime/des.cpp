#include "interfaces/securestore/runtime/des.h"

#include <cstring>
#include <mutex>

#include "crypto/shared/common/wipe_memory.h"

namespace {

// The FIPS 46-3 tables in their standard form (bit 1 is the most
// significant bit).
constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};
constexpr std::uint8_t kPermutationP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                            26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                            3,  9, 19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left-rotation totals of the two key halves before each round.
constexpr std::uint8_t kRotationTotals[16] = {1,  2,  4,  6,  8,  10, 12, 14,
                                              15, 17, 19, 21, 23, 25, 27, 28};
constexpr std::uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// The precomputed tables: each S-box's output after P, by the raw 6-bit
// input; the images of IP and IP^-1 of each nibble value at each of the 16
// nibble positions (position 0 the most significant).
struct Tables {
  std::uint32_t sboxAndP[8][64];
  std::uint64_t initial[16][16];
  std::uint64_t final[16][16];
};
Tables g_tables;
std::once_flag g_tablesBuilt;

// The image under `table` (out bit j takes in bit table[j]) of a 64-bit
// value with only the nibble `value` at `position`.
std::uint64_t nibbleImage(const std::uint8_t* table, int position, int value) noexcept {
  std::uint64_t image = 0;
  for (int j = 0; j < 64; ++j) {
    const int in = table[j] - 1;  // 0 the most significant bit
    if (in / 4 == position && ((value >> (3 - in % 4)) & 1) != 0) image |= 1ull << (63 - j);
  }
  return image;
}

void buildTables() noexcept {
  for (int box = 0; box < 8; ++box) {
    for (int input = 0; input < 64; ++input) {
      const int row = ((input >> 4) & 2) | (input & 1);
      const int column = (input >> 1) & 15;
      const std::uint32_t output = std::uint32_t{kSBoxes[box][row][column]} << (28 - 4 * box);
      std::uint32_t permuted = 0;
      for (int j = 0; j < 32; ++j) {
        if (((output >> (32 - kPermutationP[j])) & 1) != 0) permuted |= 1u << (31 - j);
      }
      g_tables.sboxAndP[box][input] = permuted;
    }
  }
  for (int position = 0; position < 16; ++position) {
    for (int value = 0; value < 16; ++value) {
      g_tables.initial[position][value] = nibbleImage(kInitialPermutation, position, value);
      g_tables.final[position][value] = nibbleImage(kFinalPermutation, position, value);
    }
  }
}

const Tables& tables() noexcept {
  std::call_once(g_tablesBuilt, buildTables);
  return g_tables;
}

std::uint64_t permute(const std::uint64_t (&table)[16][16], std::uint64_t value) noexcept {
  std::uint64_t out = 0;
  for (int position = 0; position < 16; ++position) {
    out |= table[position][(value >> (60 - 4 * position)) & 15];
  }
  return out;
}

std::uint64_t load(const std::uint8_t* bytes) noexcept {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

void store(std::uint64_t value, std::uint8_t* bytes) noexcept {
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<std::uint8_t>(value);
    value >>= 8;
  }
}

// The f-function: E expansion (groups of six bits taken straight from R
// with its end bits wrapped), the round key, the S-boxes and P.
std::uint32_t roundFunction(const Tables& t, std::uint32_t r, const std::uint8_t* key) noexcept {
  const std::uint64_t wrapped = (std::uint64_t{r & 1} << 33) | (std::uint64_t{r} << 1) | (r >> 31);
  std::uint32_t out = 0;
  for (int group = 0; group < 8; ++group) {
    const auto six = static_cast<std::uint32_t>((wrapped >> (28 - 4 * group)) & 0x3F);
    out |= t.sboxAndP[group][six ^ key[group]];
  }
  return out;
}

std::uint64_t cipher(const DesKeySchedule* schedule, std::uint64_t block, bool decrypt) noexcept {
  const Tables& t = tables();
  const std::uint64_t permuted = permute(t.initial, block);
  auto left = static_cast<std::uint32_t>(permuted >> 32);
  auto right = static_cast<std::uint32_t>(permuted);
  for (int round = 0; round < 16; ++round) {
    const std::uint8_t* key = schedule->roundKeys[decrypt ? 15 - round : round];
    const std::uint32_t next = left ^ roundFunction(t, right, key);
    left = right;
    right = next;
  }
  return permute(t.final, std::uint64_t{right} << 32 | left);
}

void scheduleOf(const std::uint8_t* key, std::uint16_t keyLength,
                DesKeySchedule* schedule) noexcept {
  std::uint8_t padded[8] = {};
  std::memcpy(padded, key, keyLength < 8 ? keyLength : 8);
  desKeySchedule(padded, schedule);
  Crypto::wipeMemory(padded, sizeof padded);
}

void cbc(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data, std::uint32_t length,
         bool decrypt) noexcept {
  DesKeySchedule schedule;
  scheduleOf(key, keyLength, &schedule);
  std::uint8_t chaining[8] = {};
  std::uint32_t at = 0;
  for (; at + 8 <= length; at += 8) {
    if (decrypt) {
      desDecryptBlock(&schedule, data + at, chaining);
    } else {
      desEncryptBlock(&schedule, data + at, chaining);
    }
  }
  if (at < length) {
    // Both directions encipher the chaining value for the partial block.
    std::uint8_t stream[8];
    std::memcpy(stream, chaining, sizeof stream);
    desEncryptBlock(&schedule, stream, nullptr);
    for (std::uint32_t i = 0; at + i < length; ++i) data[at + i] ^= stream[i];
    Crypto::wipeMemory(stream, sizeof stream);
  }
  Crypto::wipeMemory(&schedule, sizeof schedule);
  Crypto::wipeMemory(chaining, sizeof chaining);
}

}  // namespace

void desKeySchedule(const std::uint8_t* key, DesKeySchedule* schedule) noexcept {
  const std::uint64_t k = load(key);
  std::uint64_t chosen = 0;  // 56 bits: C in the upper 28, D in the lower 28
  for (int j = 0; j < 56; ++j) chosen = chosen << 1 | ((k >> (64 - kPermutedChoice1[j])) & 1);
  const auto c0 = static_cast<std::uint32_t>(chosen >> 28);
  const auto d0 = static_cast<std::uint32_t>(chosen & 0x0FFFFFFF);
  auto rotate = [](std::uint32_t half, int by) {
    return ((half << by) | (half >> (28 - by))) & 0x0FFFFFFF;
  };
  for (int round = 0; round < 16; ++round) {
    const std::uint64_t cd = std::uint64_t{rotate(c0, kRotationTotals[round] % 28)} << 28 |
                             rotate(d0, kRotationTotals[round] % 28);
    for (int group = 0; group < 8; ++group) {
      std::uint8_t six = 0;
      for (int bit = 0; bit < 6; ++bit) {
        six = static_cast<std::uint8_t>(six << 1 |
                                        ((cd >> (56 - kPermutedChoice2[6 * group + bit])) & 1));
      }
      schedule->roundKeys[round][group] = six;
    }
  }
}

void desEncryptBlock(const DesKeySchedule* schedule, std::uint8_t* block,
                     std::uint8_t* chaining) noexcept {
  std::uint64_t value = load(block);
  if (chaining != nullptr) value ^= load(chaining);
  value = cipher(schedule, value, false);
  store(value, block);
  if (chaining != nullptr) store(value, chaining);
}

void desDecryptBlock(const DesKeySchedule* schedule, std::uint8_t* block,
                     std::uint8_t* chaining) noexcept {
  const std::uint64_t ciphertext = load(block);
  std::uint64_t value = cipher(schedule, ciphertext, true);
  if (chaining != nullptr) {
    value ^= load(chaining);
    store(ciphertext, chaining);
  }
  store(value, block);
}

void desCbcEncrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                   std::uint32_t length) noexcept {
  cbc(key, keyLength, data, length, false);
}

void desCbcDecrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                   std::uint32_t length) noexcept {
  cbc(key, keyLength, data, length, true);
}

void tdes2CbcDecrypt(const std::uint8_t* key, std::uint16_t keyLength, std::uint8_t* data,
                     std::uint32_t length) noexcept {
  DesKeySchedule a;
  DesKeySchedule b;
  scheduleOf(key, keyLength, &a);
  scheduleOf(key + 8, keyLength > 8 ? static_cast<std::uint16_t>(keyLength - 8) : 0, &b);
  std::uint8_t previous[8] = {};
  for (std::uint32_t at = 0; at + 8 <= length; at += 8) {
    std::uint8_t ciphertext[8];
    std::memcpy(ciphertext, data + at, 8);
    desDecryptBlock(&a, data + at, nullptr);
    desEncryptBlock(&b, data + at, nullptr);
    desDecryptBlock(&a, data + at, nullptr);
    for (int i = 0; i < 8; ++i) data[at + i] ^= previous[i];
    std::memcpy(previous, ciphertext, 8);
  }
  Crypto::wipeMemory(&a, sizeof a);
  Crypto::wipeMemory(&b, sizeof b);
  Crypto::wipeMemory(previous, sizeof previous);
}
