// Character traits of the template library's strings and streams: the two
// character types of the system, char (single byte) and char16_t (2-byte).
//
// Characters compare as unsigned code units (a char above 0x7F sorts after
// every 7-bit character), so text order is byte order for char and code-unit
// order for char16_t. Every range operation takes an explicit length and
// reads exactly that many characters; only length() looks for a zero. The
// int_type of each form holds every character value and one more, eof().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zqtc {

template <class CharT>
struct char_traits;

template <>
struct char_traits<char> {
  using char_type = char;
  using int_type = std::int32_t;

  static constexpr bool eq(char a, char b) noexcept { return a == b; }
  static constexpr bool lt(char a, char b) noexcept {
    return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  }
  // Negative, zero or positive as [a, a + n) sorts before, equal to or after
  // [b, b + n).
  static int compare(const char* a, const char* b, std::size_t n) noexcept {
    return n == 0 ? 0 : std::memcmp(a, b, n);
  }
  // The number of characters before the first zero of a zero-terminated text.
  static std::size_t length(const char* s) noexcept { return std::strlen(s); }
  // The first of the n characters at s equal to c, or null.
  static const char* find(const char* s, std::size_t n, char c) noexcept {
    return n == 0 ? nullptr : static_cast<const char*>(std::memchr(s, c, n));
  }
  // Copies n characters; the ranges may overlap. Returns to.
  static char* move(char* to, const char* from, std::size_t n) noexcept {
    if (n != 0) std::memmove(to, from, n);
    return to;
  }
  // Copies n characters; the ranges must not overlap. Returns to.
  static char* copy(char* to, const char* from, std::size_t n) noexcept {
    if (n != 0) std::memcpy(to, from, n);
    return to;
  }
  // Fills n characters with c. Returns to.
  static char* assign(char* to, std::size_t n, char c) noexcept {
    if (n != 0) std::memset(to, static_cast<unsigned char>(c), n);
    return to;
  }
  static constexpr void assign(char& to, char c) noexcept { to = c; }

  static constexpr int_type eof() noexcept { return -1; }
  static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
  static constexpr char to_char_type(int_type c) noexcept { return static_cast<char>(c); }
  // The character's unsigned value (0 to 255), never eof().
  static constexpr int_type to_int_type(char c) noexcept { return static_cast<unsigned char>(c); }
  static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
};

template <>
struct char_traits<char16_t> {
  using char_type = char16_t;
  using int_type = std::int32_t;

  static constexpr bool eq(char16_t a, char16_t b) noexcept { return a == b; }
  static constexpr bool lt(char16_t a, char16_t b) noexcept { return a < b; }
  static int compare(const char16_t* a, const char16_t* b, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
  }
  static std::size_t length(const char16_t* s) noexcept {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
  }
  static const char16_t* find(const char16_t* s, std::size_t n, char16_t c) noexcept {
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] == c) return s + i;
    }
    return nullptr;
  }
  static char16_t* move(char16_t* to, const char16_t* from, std::size_t n) noexcept {
    if (n != 0) std::memmove(to, from, n * sizeof(char16_t));
    return to;
  }
  static char16_t* copy(char16_t* to, const char16_t* from, std::size_t n) noexcept {
    if (n != 0) std::memcpy(to, from, n * sizeof(char16_t));
    return to;
  }
  static char16_t* assign(char16_t* to, std::size_t n, char16_t c) noexcept {
    for (std::size_t i = 0; i < n; ++i) to[i] = c;
    return to;
  }
  static constexpr void assign(char16_t& to, char16_t c) noexcept { to = c; }

  static constexpr int_type eof() noexcept { return -1; }
  static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
  static constexpr char16_t to_char_type(int_type c) noexcept { return static_cast<char16_t>(c); }
  // The character's value (0 to 0xFFFF), never eof().
  static constexpr int_type to_int_type(char16_t c) noexcept { return c; }
  static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
};

}  // namespace zqtc
