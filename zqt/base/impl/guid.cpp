// GUID text reading (zqt/base/guid.h).
#include "zqt/base/guid.h"

#include <cstddef>
#include <cstring>

#include "zqt/base/exception.h"
#include "zqt/base/zqt_except.h"

namespace zqtc::impl {

namespace {

constexpr std::size_t kGuidLength = 36;

// The dash positions and the lines their failures are reported at.
struct dash_check {
  std::size_t position;
  std::int32_t line;
};
constexpr dash_check kDashes[] = {{8, 166}, {13, 170}, {18, 174}, {23, 178}};

[[noreturn]] void throw_invalid_symbol(std::int32_t line, char symbol) {
  invalid_guid_symbol e(line, symbol);
  raise_exception(e);
}

}  // namespace

std::uint32_t guid_hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  throw_invalid_symbol(156, c);
}

void parse_guid(const char* text, guid& result) {
  // The text up to its zero, at most 36 characters, padded with zeros: a
  // short text then fails at the first position reached past its end.
  char padded[kGuidLength] = {};
  std::memcpy(padded, text, ::strnlen(text, kGuidLength));
  for (const dash_check& dash : kDashes) {
    if (padded[dash.position] != '-') throw_invalid_symbol(dash.line, padded[dash.position]);
  }
  // The 32 digits in text order: the first 16 make the high word.
  std::uint64_t words[2] = {0, 0};
  std::size_t digits = 0;
  for (std::size_t i = 0; i < kGuidLength; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    std::uint64_t& word = words[digits++ / 16];
    word = (word << 4) | guid_hex_digit(padded[i]);
  }
  result = guid{words[0], words[1]};
}

}  // namespace zqtc::impl
