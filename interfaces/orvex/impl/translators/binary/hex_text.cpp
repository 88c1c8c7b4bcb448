#include "interfaces/orvex/impl/translators/binary/hex_text.h"

namespace ORVEX::Conversion {

namespace {

// The next character of the source, false at the end.
bool nextCharacter(SourceEncoding source, const std::uint8_t*& p, const std::uint8_t* end,
                   std::uint32_t& c) noexcept {
  const std::int64_t left = end - p;
  switch (source) {
    case SourceEncoding::ASCII:
      if (left < 1) return false;
      c = *p++;
      return true;
    case SourceEncoding::UTF8:
      if (left < 1) return false;
      c = decodeUTF8Character(p, end);
      return true;
    case SourceEncoding::UCS2_BE:
    case SourceEncoding::UCS2_LE:
      if (left < 2) return false;
      c = source == SourceEncoding::UCS2_LE ? (std::uint32_t{p[1]} << 8 | p[0])
                                            : (std::uint32_t{p[0]} << 8 | p[1]);
      p += 2;
      return true;
    case SourceEncoding::UCS4_BE:
    case SourceEncoding::UCS4_LE:
      if (left < 4) return false;
      c = source == SourceEncoding::UCS4_LE
              ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
                 p[0])
              : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
                 p[3]);
      p += 4;
      return true;
  }
  return false;
}

bool isWhitespace(std::uint32_t c) noexcept { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

int digitValue(std::uint32_t c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace

HexTextScan scanHexText(SourceEncoding source, const std::uint8_t* begin,
                        const std::uint8_t* end) noexcept {
  HexTextScan scan;
  const std::uint8_t* p = begin;
  std::uint32_t c = 0;
  // Leading whitespace.
  const std::uint8_t* at = p;
  bool more = nextCharacter(source, p, end, c);
  while (more && isWhitespace(c)) {
    at = p;
    more = nextCharacter(source, p, end, c);
  }
  scan.quoted = at;
  // The digit run, up to whitespace or the end; then whitespace only.
  bool digitsOnly = true;
  while (more && !isWhitespace(c)) {
    if (digitValue(c) < 0) digitsOnly = false;
    ++scan.digits;
    more = nextCharacter(source, p, end, c);
  }
  while (more) {
    if (!isWhitespace(c)) return scan;
    more = nextCharacter(source, p, end, c);
  }
  scan.valid = digitsOnly;
  return scan;
}

void decodeHexText(SourceEncoding source, const HexTextScan& scan, const std::uint8_t* end,
                   std::uint8_t* out) noexcept {
  const std::uint8_t* p = scan.quoted;
  std::uint32_t c = 0;
  std::uint64_t remaining = scan.digits;
  if (remaining % 2 == 1) {
    nextCharacter(source, p, end, c);
    *out++ = static_cast<std::uint8_t>(digitValue(c));
    --remaining;
  }
  for (; remaining != 0; remaining -= 2) {
    nextCharacter(source, p, end, c);
    const int high = digitValue(c);
    nextCharacter(source, p, end, c);
    *out++ = static_cast<std::uint8_t>(high << 4 | digitValue(c));
  }
}

}  // namespace ORVEX::Conversion
