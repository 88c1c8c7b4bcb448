// The encodings of a LOB handle's data host types: the characters a read
// delivers and the encoding of a search pattern, one table for both.
#include "interfaces/orvex/impl/lob_exchange/lob_value_reads.h"

#include <gtest/gtest.h>

#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX {
namespace {

TEST(LOBValueEncodings, CharacterAndPatternEncodingsByDataHostType) {
  constexpr std::int32_t NONE = -1;
  const struct {
    std::int32_t dataHostType;
    std::int32_t characters;
    std::int32_t pattern;
  } cases[] = {
      {1, NONE, ORVEX_StringEncodingType::Ascii},  // BINARY: bytes
      {2, ORVEX_StringEncodingType::Ascii, ORVEX_StringEncodingType::Ascii},
      {4, ORVEX_StringEncodingType::UTF8, ORVEX_StringEncodingType::UTF8},
      {20, ORVEX_StringEncodingType::UCS2, ORVEX_StringEncodingType::UCS2},
      {21, ORVEX_StringEncodingType::UCS2_LE, ORVEX_StringEncodingType::UCS2_LE},
      {0, NONE, ORVEX_StringEncodingType::Ascii},
      {3, NONE, ORVEX_StringEncodingType::Ascii},
      {22, NONE, ORVEX_StringEncodingType::Ascii},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lobCharacterEncoding(c.dataHostType), c.characters) << c.dataHostType;
    EXPECT_EQ(lobPatternEncoding(c.dataHostType), c.pattern) << c.dataHostType;
  }
}

}  // namespace
}  // namespace ORVEX
