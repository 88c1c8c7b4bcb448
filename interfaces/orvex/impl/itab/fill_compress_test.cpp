// The fill compression: both encodings against the Python reference
// encoder and decoder (testing/fill_compress_tables.py), their size bounds
// on the worst inputs, and every numbered check of the word decoder and the
// failures of the short decoder, each on exactly sized buffers so that a
// read or write past them is caught.
#include "interfaces/orvex/impl/itab/fill_compress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testing_support/hex_text.h"

namespace ORVEX::FillCompress {
namespace {

using testing_support::Bytes;
using testing_support::unhex;

struct ReferenceRow {
  const char* group;
  const char* id;
  const char* input;
  const char* encoded;
  const char* decoded;
};
const ReferenceRow kReference[] = {
#include "interfaces/orvex/impl/itab/testing/fill_compress_rows.inc"
};

Bytes encode(bool words, const Bytes& input) {
  Bytes out(words ? maxWordsEncodedSize(input.size()) : maxShortsEncodedSize(input.size()));
  const std::uint64_t n = words ? compressWords(input.data(), input.size(), out.data())
                                : compressShorts(input.data(), input.size(), out.data());
  EXPECT_LE(n, out.size());
  out.resize(n);
  return out;
}

TEST(FillCompress, EncodesAndDecodesAsTheReference) {
  for (const ReferenceRow& row : kReference) {
    SCOPED_TRACE(std::string(row.group) + "/" + row.id);
    const bool words = std::string(row.group) == "words";
    const Bytes input = unhex(row.input);
    const Bytes encoded = encode(words, input);
    EXPECT_EQ(testing_support::upperHex(encoded.data(), encoded.size()), row.encoded);
    const Bytes expected = unhex(row.decoded);
    // Exactly what the encoding holds (a byte for an address when empty).
    Bytes decoded(std::max<std::size_t>(expected.size(), 1));
    std::uint64_t n = 0;
    if (words) {
      std::int32_t failure = -1;
      n = safelyDecompress(encoded.data(), encoded.size(), decoded.data(), expected.size(),
                           failure);
      EXPECT_EQ(failure, 0);
    } else {
      bool ok = false;
      n = decompressShorts(encoded.data(), encoded.size(), decoded.data(), expected.size(), ok);
      EXPECT_TRUE(ok);
    }
    EXPECT_EQ(n, expected.size());
    decoded.resize(expected.size());
    EXPECT_EQ(decoded, expected);
  }
}

TEST(FillCompress, StaysWithinItsBoundOnTheWorstInputs) {
  // Literals only, and literals broken by single filler units or words.
  for (const std::uint64_t length : {0u, 1u, 2u, 3u, 4u, 1015u, 1016u, 1017u, 50000u}) {
    Bytes literal(length, 0x4E);
    Bytes alternating(length);
    for (std::uint64_t i = 0; i < length; ++i) alternating[i] = (i / 4) % 2 == 0 ? 0x4E : 0;
    for (const Bytes* input : {&literal, &alternating}) {
      EXPECT_LE(encode(true, *input).size(), maxWordsEncodedSize(length)) << length;
      EXPECT_LE(encode(false, *input).size(), maxShortsEncodedSize(length)) << length;
    }
  }
}

TEST(FillCompress, ShortEncodingsOfTheSmallestInputs) {
  EXPECT_TRUE(encode(false, {}).empty());
  EXPECT_TRUE(encode(false, {0x41}).empty());
  EXPECT_EQ(encode(false, {0x41, 0x00, 0x42}), (Bytes{0x41, 0x00}));
  bool ok = false;
  std::uint8_t none = 0;
  EXPECT_EQ(decompressShorts(&none, 0, &none, 0, ok), 0u);
  EXPECT_TRUE(ok);
}

// A word encoding that fails one check, the capacity it is decoded into and
// the bytes written before the check.
struct WordFailure {
  const char* name;
  std::string encoded;
  std::uint64_t capacity;
  std::int32_t failure;
  std::uint64_t written;
};

TEST(FillCompress, WordDecoderStopsAtEachNumberedCheck) {
  const std::string block(2032, 'A');  // 254 literal words as hex digits
  const std::string fullBlock = "00FF" + block + "01";
  const WordFailure rows[] = {
      {"trailing_count_4", "04414243444546", 64, TRAILING_COUNT_TOO_LARGE, 0},
      {"full_block_cut", "00FF414243", 2000, FULL_BLOCK_PAST_GROUPS, 0},
      {"full_block_without_next_count", "00FF" + block, 2000, FULL_BLOCK_PAST_GROUPS, 0},
      {"full_block_too_large", fullBlock + "41424344", 1015, FULL_BLOCK_DOES_NOT_FIT, 0},
      {"literals_cut", "000241424344", 64, LITERALS_PAST_GROUPS, 0},
      {"literals_too_large", "00024142434441424344", 7, LITERALS_DO_NOT_FIT, 0},
      {"run_pair_cut", "00014142434403", 64, RUN_PAIR_PAST_GROUPS, 4},
      {"run_length_0", "0001414243440000", 64, RUN_LENGTH_ZERO, 4},
      {"run_code_4", "000141424344020401", 64, FILLER_CODE_TOO_LARGE, 4},
      {"run_too_large", "0001414243440300", 15, RUN_DOES_NOT_FIT, 4},
      {"trailing_past_source", "03", 64, TRAILING_PAST_SOURCE, 0},
      {"trailing_too_large", "024142", 1, TRAILING_DOES_NOT_FIT, 0},
  };
  for (const WordFailure& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes encoded = unhex(row.encoded);
    Bytes out(row.capacity);
    std::int32_t failure = 0;
    EXPECT_EQ(safelyDecompress(encoded.data(), encoded.size(), out.data(), out.size(), failure),
              row.written);
    EXPECT_EQ(failure, row.failure);
  }
  std::uint8_t byte = 0;
  std::int32_t failure = 0;
  EXPECT_EQ(safelyDecompress(nullptr, 1, &byte, 1, failure), 0u);
  EXPECT_EQ(failure, SOURCE_MISSING);
  EXPECT_EQ(safelyDecompress(&byte, 0, &byte, 1, failure), 0u);
  EXPECT_EQ(failure, SOURCE_EMPTY);
  EXPECT_EQ(safelyDecompress(&byte, 1, nullptr, 1, failure), 0u);
  EXPECT_EQ(failure, DESTINATION_MISSING);
}

TEST(FillCompress, ShortDecoderRefusesWhatReachesPastItsBytes) {
  struct Row {
    const char* name;
    std::string encoded;
    std::uint64_t capacity;
    std::uint64_t written;
  };
  const std::string block(1016, 'A');  // 254 literal units as hex digits
  const Row rows[] = {
      {"literals_cut", "034100420043", 64, 0},
      {"run_length_0", "0000414243", 64, 0},
      {"run_cut", "0005414243", 64, 0},
      {"run_too_large", "0003414243", 5, 0},
      {"literal_too_large", "0141004200", 1, 0},
      {"stray_last_byte", "0002414242", 64, 4},
      {"full_block_cut", "FF41004200", 1000, 0},
      {"full_block_without_next_count", "FF" + block, 1000, 508},
      {"full_block_too_large", "FF" + block + "00", 507, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes encoded = unhex(row.encoded);
    Bytes out(row.capacity);
    bool ok = true;
    EXPECT_EQ(decompressShorts(encoded.data(), encoded.size(), out.data(), out.size(), ok),
              row.written);
    EXPECT_FALSE(ok);
  }
  // The block fits exactly: 254 units, an empty group and no run.
  const Bytes whole = unhex("FF" + block + "00");
  Bytes out(508);
  bool ok = false;
  EXPECT_EQ(decompressShorts(whole.data(), whole.size(), out.data(), out.size(), ok), 508u);
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace ORVEX::FillCompress
