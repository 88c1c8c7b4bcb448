#include "zqt/base/checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/cpu.h"

namespace {

constexpr std::uint32_t kCrc32Poly = 0xEDB88320u;
constexpr std::uint32_t kCrc32cPoly = 0x82F63B78u;

// Raw reflected CRC, one bit at a time: the reference for every path.
std::uint32_t bitwise_raw(std::uint32_t poly, std::uint32_t c, const void* data, std::size_t n) {
  auto p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ poly : c >> 1;
  }
  return c;
}

std::uint32_t bitwise_crc(std::uint32_t poly, std::uint32_t start, const void* data,
                          std::size_t n) {
  return ~bitwise_raw(poly, ~start, data, n);
}

// The words' bytes, least significant first, as the raw functions read them.
template <typename Word>
std::vector<unsigned char> le_bytes(const std::vector<Word>& words) {
  std::vector<unsigned char> bytes;
  for (Word w : words) {
    for (std::size_t i = 0; i < sizeof(Word); ++i)
      bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
  }
  return bytes;
}

template <typename Word>
std::vector<Word> random_words(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Word> w(n);
  for (auto& x : w) x = static_cast<Word>(rng());
  return w;
}

bool has_instruction() { return platform::has_crc32c_instruction(); }

TEST(Checksum, PublishedCheckValues) {
  const char text[] = "123456789";
  EXPECT_EQ(zqtc::crc32(0, text, 9), 0xCBF43926u);
  EXPECT_EQ(zqtc::crc32c(0, text, 9), 0xE3069283u);
}

TEST(Checksum, ByteTableFromSetUp) {
  const std::uint32_t* table = zqtc::crc_init();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(zqtc::crc_init(), table);
  EXPECT_EQ(table[1], 0x77073096u);
  for (unsigned i = 0; i < 256; ++i) {
    const auto byte = static_cast<unsigned char>(i);
    ASSERT_EQ(table[i], bitwise_raw(kCrc32Poly, 0, &byte, 1)) << i;
  }
  const std::uint32_t caps = zqtc::impl::crc_capabilities();
  EXPECT_NE(caps & zqtc::impl::kCrcSetUpDone, 0u);
  EXPECT_EQ((caps & zqtc::impl::kCrcUsesInstruction) != 0, has_instruction());
}

// Every length 0-300 at every alignment 0-15, against the bit-at-a-time
// reference and, for CRC-32, zlib; with a non-zero start value too.
TEST(Checksum, ByteFunctionsAtEveryLengthAndAlignment) {
  const auto storage = random_words<std::uint64_t>(48, 7);  // 384 bytes, 8-aligned
  const auto* base = reinterpret_cast<const unsigned char*>(storage.data());
  for (std::size_t align = 0; align < 16; ++align) {
    for (std::size_t n = 0; n <= 300; ++n) {
      const unsigned char* p = base + align;
      const auto start = static_cast<std::uint32_t>(n * 0x9E3779B9u);
      ASSERT_EQ(zqtc::crc32(0, p, n), bitwise_crc(kCrc32Poly, 0, p, n)) << align << " " << n;
      ASSERT_EQ(zqtc::crc32(0, p, n), ::crc32(0, p, static_cast<uInt>(n))) << align << " " << n;
      ASSERT_EQ(zqtc::crc32(start, p, n), ::crc32(start, p, static_cast<uInt>(n)))
          << align << " " << n;
      ASSERT_EQ(zqtc::crc32c(0, p, n), bitwise_crc(kCrc32cPoly, 0, p, n)) << align << " " << n;
      ASSERT_EQ(zqtc::crc32c(start, p, n), bitwise_crc(kCrc32cPoly, start, p, n))
          << align << " " << n;
    }
  }
}

TEST(Checksum, PiecewiseEqualsWhole) {
  const auto storage = random_words<std::uint64_t>(64, 8);
  const auto* p = reinterpret_cast<const unsigned char*>(storage.data());
  const std::size_t n = storage.size() * 8;
  for (std::size_t cut : {1u, 3u, 8u, 31u, 64u, 200u, 511u}) {
    EXPECT_EQ(zqtc::crc32(zqtc::crc32(0, p, cut), p + cut, n - cut), zqtc::crc32(0, p, n));
    EXPECT_EQ(zqtc::crc32c(zqtc::crc32c(0, p, cut), p + cut, n - cut), zqtc::crc32c(0, p, n));
  }
}

TEST(Checksum, EmptyInputReturnsTheStartValue) {
  const std::uint64_t word = 0x0123456789ABCDEFu;
  const auto* w32 = reinterpret_cast<const std::uint32_t*>(&word);
  for (std::uint32_t s : {0u, 1u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
    EXPECT_EQ(zqtc::crc32(s, &word, 0), s);
    EXPECT_EQ(zqtc::crc32c(s, &word, 0), s);
    EXPECT_EQ(zqtc::crc32(s, nullptr, 0), s);
    EXPECT_EQ(zqtc::crc32c_words32(s, w32, 0), s);
    EXPECT_EQ(zqtc::crc32c_words64(s, &word, 0), s);
    EXPECT_EQ(zqtc::crc32c_range32(s, w32, w32), s);
    EXPECT_EQ(zqtc::crc32c_range64(s, &word, &word), s);
    EXPECT_EQ(zqtc::crc32c_range64(s, &word + 1, &word), s);  // reversed
    EXPECT_EQ(zqtc::crc32c_strided(s, &word, &word, 2, 1, 0), s);
    EXPECT_EQ(zqtc::impl::crc32c_strided_software(s, &word, &word, 2, 1, 0), s);
    if (has_instruction()) {
      EXPECT_EQ(zqtc::impl::crc32c_range32_instruction(s, w32, w32), s);
      EXPECT_EQ(zqtc::impl::crc32c_range64_instruction(s, &word, &word), s);
      EXPECT_EQ(zqtc::impl::crc32c_strided_instruction(s, &word, &word, 2, 1, 0), s);
    }
  }
}

// The raw word functions are the bit-at-a-time update of the words' bytes,
// least significant first, and the byte function is that update between
// two inversions.
TEST(Checksum, RawWordFunctionsAgainstReference) {
  for (std::size_t n : {1u, 2u, 7u, 8u, 9u, 100u}) {
    const auto w32 = random_words<std::uint32_t>(n, n);
    const auto w64 = random_words<std::uint64_t>(n, n + 1000);
    const auto b32 = le_bytes(w32);
    const auto b64 = le_bytes(w64);
    for (std::uint32_t s : {0u, 0xFFFFFFFFu, 0x12345678u}) {
      EXPECT_EQ(zqtc::crc32c_words32(s, w32.data(), n),
                bitwise_raw(kCrc32cPoly, s, b32.data(), b32.size()));
      EXPECT_EQ(zqtc::crc32c_words64(s, w64.data(), n),
                bitwise_raw(kCrc32cPoly, s, b64.data(), b64.size()));
      EXPECT_EQ(zqtc::crc32c_range32(s, w32.data(), w32.data() + n),
                zqtc::crc32c_words32(s, w32.data(), n));
      EXPECT_EQ(zqtc::crc32c_range64(s, w64.data(), w64.data() + n),
                zqtc::crc32c_words64(s, w64.data(), n));
      EXPECT_EQ(~zqtc::crc32c_words64(~s, w64.data(), n), zqtc::crc32c(s, b64.data(), b64.size()));
    }
  }
}

TEST(Checksum, ProcessorAndTablePathsAgree) {
  if (!has_instruction()) GTEST_SKIP() << "no CRC-32C instruction on this processor";
  std::mt19937_64 rng(9);
  for (int i = 0; i < 2000; ++i) {
    const auto crc = static_cast<std::uint32_t>(rng());
    const auto word = static_cast<std::uint32_t>(rng());
    const std::uint32_t expected = zqtc::crc32c_words32(crc, &word, 1);
    ASSERT_EQ(platform::crc32c_u32(crc, word), expected);
    ASSERT_EQ(zqtc::crc32c_word(crc, word), expected);
  }
  for (std::size_t n = 0; n <= 70; ++n) {
    const auto w32 = random_words<std::uint32_t>(n, n + 1);
    const auto w64 = random_words<std::uint64_t>(n, n + 2);
    const auto s = static_cast<std::uint32_t>(rng());
    ASSERT_EQ(zqtc::impl::crc32c_range32_instruction(s, w32.data(), w32.data() + n),
              zqtc::crc32c_words32(s, w32.data(), n));
    ASSERT_EQ(zqtc::impl::crc32c_range64_instruction(s, w64.data(), w64.data() + n),
              zqtc::crc32c_words64(s, w64.data(), n));
    for (std::size_t block : {1u, 2u, 5u}) {
      for (std::size_t gap : {0u, 1u, 3u}) {
        for (std::size_t start : {0u, 1u, 4u}) {
          ASSERT_EQ(
              zqtc::impl::crc32c_strided_instruction(s, w64.data(), w64.data() + n, block, gap,
                                                     start),
              zqtc::impl::crc32c_strided_software(s, w64.data(), w64.data() + n, block, gap, start))
              << n << " " << block << " " << gap << " " << start;
        }
      }
    }
  }
}

TEST(Checksum, SingleWordIsOneRawUpdate) {
  // The table path spelled out: the word xor the start value through C3 to C0,
  // low byte first; here with the byte reference.
  const std::uint32_t pid = 4242;
  const std::uint32_t node = 0x04030201u;
  const unsigned char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(zqtc::crc32c_word(pid, node), bitwise_raw(kCrc32cPoly, pid, bytes, 4));
}

// Folds the words that the strided walk selects, listed by index.
std::uint32_t fold_listed(std::uint32_t s, const std::vector<std::uint64_t>& words,
                          std::initializer_list<std::size_t> indices) {
  for (std::size_t i : indices) s = zqtc::crc32c_words64(s, &words[i], 1);
  return s;
}

TEST(Checksum, StridedBlocks) {
  struct Case {
    std::size_t n, block, gap, start;
    std::initializer_list<std::size_t> folded;
  } cases[] = {
      {10, 2, 1, 0, {0, 1, 3, 4, 6, 7}},
      {10, 2, 1, 1, {1, 2, 4, 5, 7, 8}},
      {10, 2, 1, 2, {2, 3, 5, 6}},
      {10, 1, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {10, 3, 2, 0, {0, 1, 2, 5, 6, 7}},
      {10, 10, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {10, 11, 0, 0, {}},  // the period is longer than the range
      {10, 2, 9, 0, {}},
      {10, 0, 1, 0, {}},  // a block of 0 folds in nothing
      {10, 0, 0, 0, {}},
      {10, 2, 1, 10, {}},
      // A start beyond the gap would reach past the end: the block is cut.
      {10, 4, 1, 2, {2, 3, 4, 5, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " block " << c.block << " gap " << c.gap
                                    << " start " << c.start);
    // Exactly n words on the heap, so that a read past the end is caught.
    const auto words = random_words<std::uint64_t>(c.n, c.n + c.block);
    const std::uint32_t s = 0xA5A5A5A5u;
    const std::uint32_t expected = fold_listed(s, words, c.folded);
    const std::uint64_t* first = words.data();
    const std::uint64_t* last = first + c.n;
    EXPECT_EQ(zqtc::crc32c_strided(s, first, last, c.block, c.gap, c.start), expected);
    EXPECT_EQ(zqtc::impl::crc32c_strided_software(s, first, last, c.block, c.gap, c.start),
              expected);
    if (has_instruction()) {
      EXPECT_EQ(zqtc::impl::crc32c_strided_instruction(s, first, last, c.block, c.gap, c.start),
                expected);
    }
  }
  const std::vector<std::uint64_t> one(1, 5);
  EXPECT_EQ(zqtc::crc32c_strided(7, one.data(), one.data() + 1, SIZE_MAX, SIZE_MAX, 0), 7u);
}

}  // namespace
