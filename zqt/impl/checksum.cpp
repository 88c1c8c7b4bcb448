// Table paths of CRC-32 (slicing by 4) and CRC-32C (slicing by 8), and the
// one-time choice between the table path and the processor instruction.
//
// The tables are built by the compiler from the exponent lists of the two
// polynomials, so they are ready before any code runs and never change.
#include "zqt/base/checksum.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#include "platform/cpu.h"

namespace zqtc {
namespace {

// Exponents of the generator polynomials; bit 31 - e of the reflected form
// is set for each exponent e.
constexpr int kCrc32Exponents[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 22, 23, 26};
constexpr int kCrc32cExponents[] = {0, 6, 8, 9, 10, 11, 13, 14, 18, 19, 20, 22, 23, 25, 26, 27, 28};

template <std::size_t N>
constexpr std::uint32_t reflected_polynomial(const int (&exponents)[N]) {
  std::uint32_t p = 0;
  for (int e : exponents) p |= std::uint32_t{1} << (31 - e);
  return p;
}

// Table 0 is the byte table; table k advances table k-1 by one more zero
// byte: T[k][i] = (T[k-1][i] >> 8) ^ T[0][T[k-1][i] & 255].
template <int Slices>
struct CrcTables {
  std::uint32_t t[Slices][256];
};

template <int Slices>
constexpr CrcTables<Slices> make_tables(std::uint32_t polynomial) {
  CrcTables<Slices> tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ polynomial : c >> 1;
    tables.t[0][i] = c;
  }
  for (int k = 1; k < Slices; ++k) {
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t prev = tables.t[k - 1][i];
      tables.t[k][i] = (prev >> 8) ^ tables.t[0][prev & 255];
    }
  }
  return tables;
}

constexpr std::uint32_t kCrc32Polynomial = reflected_polynomial(kCrc32Exponents);
constexpr std::uint32_t kCrc32cPolynomial = reflected_polynomial(kCrc32cExponents);
static_assert(kCrc32Polynomial == 0xEDB88320u);
static_assert(kCrc32cPolynomial == 0x82F63B78u);

constexpr CrcTables<4> kCrc32Tables = make_tables<4>(kCrc32Polynomial);
constexpr CrcTables<8> kCrc32cTables = make_tables<8>(kCrc32cPolynomial);

constexpr const std::uint32_t (&T0)[256] = kCrc32Tables.t[0];
constexpr const std::uint32_t (&T1)[256] = kCrc32Tables.t[1];
constexpr const std::uint32_t (&T2)[256] = kCrc32Tables.t[2];
constexpr const std::uint32_t (&T3)[256] = kCrc32Tables.t[3];
constexpr const std::uint32_t (&C0)[256] = kCrc32cTables.t[0];
constexpr const std::uint32_t (&C1)[256] = kCrc32cTables.t[1];
constexpr const std::uint32_t (&C2)[256] = kCrc32cTables.t[2];
constexpr const std::uint32_t (&C3)[256] = kCrc32cTables.t[3];
constexpr const std::uint32_t (&C4)[256] = kCrc32cTables.t[4];
constexpr const std::uint32_t (&C5)[256] = kCrc32cTables.t[5];
constexpr const std::uint32_t (&C6)[256] = kCrc32cTables.t[6];
constexpr const std::uint32_t (&C7)[256] = kCrc32cTables.t[7];

// Little-endian loads from byte pointers of any alignment.
template <typename Word>
inline Word load_le(const unsigned char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    Word r = 0;
    for (std::size_t i = 0; i < sizeof w; ++i) r = (r << 8) | ((w >> (8 * i)) & 0xFF);
    w = r;
  }
  return w;
}

inline std::uint32_t crc32_fold_byte(std::uint32_t c, unsigned char b) {
  return (c >> 8) ^ T0[(c ^ b) & 255];
}

inline std::uint32_t crc32_fold_word(std::uint32_t c, std::uint32_t w) {
  c ^= w;
  return T3[c & 255] ^ T2[(c >> 8) & 255] ^ T1[(c >> 16) & 255] ^ T0[c >> 24];
}

inline std::uint32_t crc32c_fold_byte(std::uint32_t c, unsigned char b) {
  return (c >> 8) ^ C0[(c ^ b) & 255];
}

inline std::uint32_t crc32c_fold_word32(std::uint32_t c, std::uint32_t w) {
  c ^= w;
  return C3[c & 255] ^ C2[(c >> 8) & 255] ^ C1[(c >> 16) & 255] ^ C0[c >> 24];
}

inline std::uint32_t crc32c_fold_word64(std::uint32_t c, std::uint64_t w) {
  const std::uint64_t x = w ^ c;
  return C7[x & 255] ^ C6[(x >> 8) & 255] ^ C5[(x >> 16) & 255] ^ C4[(x >> 24) & 255] ^
         C3[(x >> 32) & 255] ^ C2[(x >> 40) & 255] ^ C1[(x >> 48) & 255] ^ C0[x >> 56];
}

inline bool aligned_to(const unsigned char* p, std::size_t alignment) {
  return (reinterpret_cast<std::uintptr_t>(p) & (alignment - 1)) == 0;
}

// Walks the strided blocks and hands each one, as a word range, to `fold`.
template <typename FoldRange>
std::uint32_t strided_walk(std::uint32_t crc, const std::uint64_t* first, const std::uint64_t* last,
                           std::size_t block, std::size_t gap, std::size_t start, FoldRange fold) {
  if (block == 0 || last <= first) return crc;
  const auto n = static_cast<std::size_t>(last - first);
  if (block > n || gap > n) return crc;  // the period is longer than the range
  const std::size_t period = block + gap;
  const std::size_t periods = n / period;
  if (periods == 0) return crc;
  const std::size_t end = period * periods - gap;  // at least `block`, at most n
  for (std::size_t pos = start; pos < end; pos += period) {
    const std::size_t take = std::min(block, n - pos);
    crc = fold(crc, first + pos, first + pos + take);
  }
  return crc;
}

// The paths behind the dispatching functions. One constant set is selected
// as a whole, so a reader never sees a mix of two sets.
struct CrcPaths {
  std::uint32_t (*range32)(std::uint32_t, const std::uint32_t*, const std::uint32_t*) noexcept;
  std::uint32_t (*range64)(std::uint32_t, const std::uint64_t*, const std::uint64_t*) noexcept;
  std::uint32_t (*strided)(std::uint32_t, const std::uint64_t*, const std::uint64_t*, std::size_t,
                           std::size_t, std::size_t) noexcept;
  std::uint32_t (*word)(std::uint32_t, std::uint32_t) noexcept;
  std::uint32_t capabilities;
};

std::uint32_t range32_software(std::uint32_t crc, const std::uint32_t* first,
                               const std::uint32_t* last) noexcept {
  return last <= first ? crc : crc32c_words32(crc, first, static_cast<std::size_t>(last - first));
}

std::uint32_t range64_software(std::uint32_t crc, const std::uint64_t* first,
                               const std::uint64_t* last) noexcept {
  return last <= first ? crc : crc32c_words64(crc, first, static_cast<std::size_t>(last - first));
}

std::uint32_t word_software(std::uint32_t crc, std::uint32_t word) noexcept {
  return crc32c_fold_word32(crc, word);
}

std::uint32_t word_instruction(std::uint32_t crc, std::uint32_t word) noexcept {
  return platform::crc32c_u32(crc, word);
}

// Before the set-up has run (a static initialiser of another file may be
// first) the table path answers; it gives the same values.
constexpr CrcPaths kSoftwareBeforeSetUp = {range32_software, range64_software,
                                           impl::crc32c_strided_software, word_software, 0};
constexpr CrcPaths kSoftware = {range32_software, range64_software, impl::crc32c_strided_software,
                                word_software, impl::kCrcSetUpDone};
constexpr CrcPaths kInstruction = {impl::crc32c_range32_instruction,
                                   impl::crc32c_range64_instruction,
                                   impl::crc32c_strided_instruction, word_instruction,
                                   impl::kCrcSetUpDone | impl::kCrcUsesInstruction};

constinit std::atomic<const CrcPaths*> g_paths{&kSoftwareBeforeSetUp};

const CrcPaths& paths() noexcept {
  const CrcPaths* p = g_paths.load(std::memory_order_acquire);
  if ((p->capabilities & impl::kCrcSetUpDone) == 0) {
    crc_init();
    p = g_paths.load(std::memory_order_acquire);
  }
  return *p;
}

// Makes the choice before main, as the range functions' callers expect.
[[maybe_unused]] const std::uint32_t* const kSetUpAtStart = crc_init();

}  // namespace

const std::uint32_t* crc_init() noexcept {
  if ((g_paths.load(std::memory_order_acquire)->capabilities & impl::kCrcSetUpDone) == 0) {
    // Every thread that gets here stores the same value, so no lock is needed.
    g_paths.store(platform::has_crc32c_instruction() ? &kInstruction : &kSoftware,
                  std::memory_order_release);
  }
  return T0;
}

std::uint32_t crc32(std::uint32_t start, const void* data, std::size_t length) noexcept {
  auto p = static_cast<const unsigned char*>(data);
  std::uint32_t c = ~start;
  for (; length != 0 && !aligned_to(p, 4); --length) c = crc32_fold_byte(c, *p++);
  for (; length >= 32; length -= 32, p += 32) {
    c = crc32_fold_word(c, load_le<std::uint32_t>(p));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 4));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 8));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 12));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 16));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 20));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 24));
    c = crc32_fold_word(c, load_le<std::uint32_t>(p + 28));
  }
  for (; length >= 4; length -= 4, p += 4) c = crc32_fold_word(c, load_le<std::uint32_t>(p));
  for (; length != 0; --length) c = crc32_fold_byte(c, *p++);
  return ~c;
}

std::uint32_t crc32c(std::uint32_t start, const void* data, std::size_t length) noexcept {
  auto p = static_cast<const unsigned char*>(data);
  std::uint32_t c = ~start;
  for (; length != 0 && !aligned_to(p, 8); --length) c = crc32c_fold_byte(c, *p++);
  for (; length >= 64; length -= 64, p += 64) {
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 8));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 16));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 24));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 32));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 40));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 48));
    c = crc32c_fold_word64(c, load_le<std::uint64_t>(p + 56));
  }
  for (; length >= 8; length -= 8, p += 8) c = crc32c_fold_word64(c, load_le<std::uint64_t>(p));
  for (; length != 0; --length) c = crc32c_fold_byte(c, *p++);
  return ~c;
}

std::uint32_t crc32c_words32(std::uint32_t crc, const std::uint32_t* words,
                             std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) crc = crc32c_fold_word32(crc, words[i]);
  return crc;
}

std::uint32_t crc32c_words64(std::uint32_t crc, const std::uint64_t* words,
                             std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) crc = crc32c_fold_word64(crc, words[i]);
  return crc;
}

std::uint32_t crc32c_range32(std::uint32_t crc, const std::uint32_t* first,
                             const std::uint32_t* last) noexcept {
  return paths().range32(crc, first, last);
}

std::uint32_t crc32c_range64(std::uint32_t crc, const std::uint64_t* first,
                             const std::uint64_t* last) noexcept {
  return paths().range64(crc, first, last);
}

std::uint32_t crc32c_strided(std::uint32_t crc, const std::uint64_t* first,
                             const std::uint64_t* last, std::size_t block, std::size_t gap,
                             std::size_t start) noexcept {
  return paths().strided(crc, first, last, block, gap, start);
}

std::uint32_t crc32c_word(std::uint32_t crc, std::uint32_t word) noexcept {
  return paths().word(crc, word);
}

namespace impl {

std::uint32_t crc_capabilities() noexcept { return paths().capabilities; }

std::uint32_t crc32c_range32_instruction(std::uint32_t crc, const std::uint32_t* first,
                                         const std::uint32_t* last) noexcept {
  return platform::crc32c_range_u32(crc, first, last);
}

std::uint32_t crc32c_range64_instruction(std::uint32_t crc, const std::uint64_t* first,
                                         const std::uint64_t* last) noexcept {
  return platform::crc32c_range_u64(crc, first, last);
}

std::uint32_t crc32c_strided_software(std::uint32_t crc, const std::uint64_t* first,
                                      const std::uint64_t* last, std::size_t block, std::size_t gap,
                                      std::size_t start) noexcept {
  return strided_walk(crc, first, last, block, gap, start, range64_software);
}

std::uint32_t crc32c_strided_instruction(std::uint32_t crc, const std::uint64_t* first,
                                         const std::uint64_t* last, std::size_t block,
                                         std::size_t gap, std::size_t start) noexcept {
  return strided_walk(crc, first, last, block, gap, start, crc32c_range64_instruction);
}

}  // namespace impl
}  // namespace zqtc
