// Byte strings for the tests of interfaces/orvex: writing them as
// upper-case hexadecimal and reading them back (blanks are skipped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace support::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes unhex(const char* text) {
  auto nibble = [](char c) {
    return c <= '9' ? c - '0' : (c <= 'F' ? c - 'A' + 10 : c - 'a' + 10);
  };
  Bytes out;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == ' ') continue;
    out.push_back(static_cast<std::uint8_t>(nibble(p[0]) * 16 + nibble(p[1])));
    ++p;
  }
  return out;
}

inline std::string hex(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string hex(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  return hex(Bytes(p, p + n));
}

}  // namespace support::testing
