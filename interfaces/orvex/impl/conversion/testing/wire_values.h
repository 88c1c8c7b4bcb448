// Column values in their wire form (docs/wire-protocol.md, "Column
// values"), for the tests of the output converters.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ORVEX::Conversion::testing {

using Bytes = std::vector<std::uint8_t>;

// A character or binary value behind the shortest value length header.
inline Bytes withLengthHeader(const std::string& data) {
  Bytes out;
  const std::size_t n = data.size();
  if (n <= 245) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFFFF) {
    out.insert(out.end(), {246, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
  } else {
    out.insert(out.end(), {247, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline const Bytes NULL_CHARACTER_VALUE = {255};

// An integer column value: flag byte 1, then `size` little-endian bytes.
inline Bytes integerValue(std::int64_t v, std::size_t size) {
  Bytes out{1};
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

inline Bytes nullIntegerValue(std::size_t size) { return Bytes(size + 1, 0); }

// The CESU-8 form of UTF-8 text: each character above U+FFFF as its two
// surrogates, three bytes each.
inline std::string cesu8(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xF0 && lead < 0xF8 && i + 4 <= utf8.size()) {
      std::uint32_t c = lead & 0x07u;
      for (int k = 1; k < 4; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
      c -= 0x10000;
      for (const std::uint32_t unit : {0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)}) {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
      }
      i += 4;
    } else {
      out += utf8[i++];
    }
  }
  return out;
}

}  // namespace ORVEX::Conversion::testing
