#include "interfaces/orvex/impl/statement/command_text.h"

#include <cstring>

#include "interfaces/orvex/impl/connection/statement_roles.h"

namespace ORVEX {

namespace {

// The bytes of `length` (NTS: up to the zero unit) of `data` in an
// encoding of `unit`-byte units; a one-byte encoding's zero unit is the
// first zero byte, which the C library finds a word at a time.
std::int64_t inputLength(const char* data, std::int64_t length, std::int32_t unit) noexcept {
  if (length != EncodedString::NTS && length != -1) return length;
  if (unit == 1) return static_cast<std::int64_t>(std::strlen(data));
  std::int64_t n = 0;
  for (;; n += unit) {
    bool zero = true;
    for (std::int32_t i = 0; i < unit; ++i) zero = zero && data[n + i] == 0;
    if (zero) return n;
  }
}

// True when the bytes from `at` on start with a zero unit.
bool zeroUnitAt(const char* data, std::int64_t length, std::int64_t at,
                std::int32_t unit) noexcept {
  if (at + unit > length) return false;
  for (std::int32_t i = 0; i < unit; ++i) {
    if (data[at + i] != 0) return false;
  }
  return true;
}

}  // namespace

ORVEX_StringEncodingType::Encoding commandEncoding(
    const Session::StatementSettingsView& settings) noexcept {
  return commandEncoding(settings.sessionSettings());
}

ORVEX_StringEncodingType::Encoding commandEncoding(const StatementSettings& settings) noexcept {
  return settings.cesu8Sql ? ORVEX_StringEncodingType::CESU8 : ORVEX_StringEncodingType::UTF8;
}

bool toCommandText(const Session::StatementSettingsView& settings, const char* sql,
                   std::int64_t length, ORVEX_StringEncodingType::Encoding encoding,
                   EncodedString& text) {
  const ORVEX_StringEncodingType::Encoding target = commandEncoding(settings);
  if (sql == nullptr || text.encoding() != target) {
    text.set("", 0, target);
    if (sql == nullptr) return true;
  }
  // Converted straight from the caller's bytes: the text is copied once.
  const std::int64_t kept = text.setConverted(sql, length, encoding);
  if (kept < 0) return false;
  // An ASCII text is kept up to its first zero byte, which ends it.
  if (encoding == ORVEX_StringEncodingType::Ascii) return true;
  const std::int32_t unit = characterUnitSize(encoding);
  const std::int64_t given = inputLength(sql, length, unit);
  return kept >= given || zeroUnitAt(sql, given, kept, unit);
}

}  // namespace ORVEX
