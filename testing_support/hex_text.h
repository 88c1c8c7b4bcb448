// Hexadecimal text of bytes, for the expectations of tests: bytes written as
// two digits each, in upper case ("0A1B") or lower case ("0a1b"), with an
// optional separator between bytes ("0A 1B"), and such text read back into
// bytes. Test support only: a text that is not hexadecimal throws
// std::invalid_argument, which fails the test that wrote it.
//
// The library testing_support (testing_support/) holds test support for the tests of every library
// (each names it in its TEST_DEPS), header-only: the hexadecimal text of bytes in upper or lower
// case, with or without a separator between bytes, and its reading back (hex_text.h); the copies of
// a secret in the process's own heap, read through /proc/self/mem (heap_scan.h); the seed corpus
// writer of the fuzz targets' seed scripts (seed_corpus.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

namespace detail {

inline std::string hexText(const void* data, std::size_t n, const char (&digits)[17],
                           char separator) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::string out;
  out.reserve(separator == 0 ? 2 * n : 3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    if (separator != 0 && i != 0) out += separator;
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline constexpr char UPPER_DIGITS[17] = "0123456789ABCDEF";
inline constexpr char LOWER_DIGITS[17] = "0123456789abcdef";

}  // namespace detail

// The `n` bytes at `data` (which may be null when `n` is 0), two upper-case
// digits each, `separator` between bytes unless it is 0.
inline std::string upperHex(const void* data, std::size_t n, char separator = 0) {
  return detail::hexText(data, n, detail::UPPER_DIGITS, separator);
}
inline std::string upperHex(std::span<const std::uint8_t> bytes, char separator = 0) {
  return upperHex(bytes.data(), bytes.size(), separator);
}
inline std::string upperHex(std::string_view bytes, char separator = 0) {
  return upperHex(bytes.data(), bytes.size(), separator);
}

// The same in lower-case digits.
inline std::string lowerHex(const void* data, std::size_t n, char separator = 0) {
  return detail::hexText(data, n, detail::LOWER_DIGITS, separator);
}
inline std::string lowerHex(std::span<const std::uint8_t> bytes, char separator = 0) {
  return lowerHex(bytes.data(), bytes.size(), separator);
}
inline std::string lowerHex(std::string_view bytes, char separator = 0) {
  return lowerHex(bytes.data(), bytes.size(), separator);
}

// The bytes of `text`: pairs of digits in either case, with any number of
// blanks between bytes ("02 00 41", "0200aB"). Throws std::invalid_argument
// for any other character and for a digit without its pair.
inline Bytes unhex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    const int high = detail::hexDigit(text[i]);
    const int low = i + 1 < text.size() ? detail::hexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0) {
      throw std::invalid_argument("not hexadecimal text: \"" + std::string(text) + "\"");
    }
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    ++i;
  }
  return out;
}

// The bytes of `text` (as unhex) in a string, for tests that keep byte
// strings as text.
inline std::string unhexString(std::string_view text) {
  const Bytes bytes = unhex(text);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace testing_support
