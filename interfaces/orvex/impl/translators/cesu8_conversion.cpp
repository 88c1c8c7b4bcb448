#include "interfaces/orvex/impl/translators/cesu8_conversion.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"

namespace ORVEX::Conversion {

namespace {

// One character step of a source: the code point at p, p moved past it;
// false at the end (or before a trailing partial unit).
struct AsciiStep {
  static bool next(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& c) noexcept {
    if (p >= end) return false;
    c = *p++;
    return true;
  }
};

template <bool LittleEndian>
struct UCS2Step {
  static bool next(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& c) noexcept {
    if (end - p < 2) return false;
    c = LittleEndian ? (std::uint32_t{p[1]} << 8 | p[0]) : (std::uint32_t{p[0]} << 8 | p[1]);
    p += 2;
    return true;
  }
};

template <bool LittleEndian>
struct UCS4Step {
  static bool next(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& c) noexcept {
    if (end - p < 4) return false;
    c = LittleEndian ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                        std::uint32_t{p[1]} << 8 | p[0])
                     : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                        std::uint32_t{p[2]} << 8 | p[3]);
    p += 4;
    return true;
  }
};

struct UTF8Step {
  static bool next(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& c) noexcept {
    if (p >= end) return false;
    c = decodeUTF8Character(p, end);
    return true;
  }
};

// The end of the run of bytes below 0x80 that starts at `p`: eight bytes a
// step while they fit, then one by one.
const std::uint8_t* sevenBitRunEnd(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if ((word & HIGH_BITS) != 0) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
  return p;
}

std::uint32_t cesu8Length(std::uint32_t c) noexcept {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 6;
}

template <class Step>
CESU8Scan scan(const std::uint8_t* p, const std::uint8_t* end) noexcept {
  CESU8Scan s;
  std::uint32_t c = 0;
  while (Step::next(p, end, c)) {
    s.length += cesu8Length(c);
    if (c >= 0x80) s.sevenBit = false;
  }
  return s;
}

template <class Step>
std::uint64_t write(const std::uint8_t* p, const std::uint8_t* end, bool sevenBit,
                    std::uint8_t* out) noexcept {
  std::uint8_t* const start = out;
  std::uint32_t c = 0;
  if (sevenBit) {
    while (Step::next(p, end, c)) *out++ = static_cast<std::uint8_t>(c);
  } else {
    while (Step::next(p, end, c)) out += encodeCESU8(c, out);
  }
  return static_cast<std::uint64_t>(out - start);
}

}  // namespace

SourceEncoding sourceEncodingOf(std::int32_t hostType) noexcept {
  switch (hostType) {
    case ORVEX_HOSTTYPE_UCS2_BE:
      return SourceEncoding::UCS2_BE;
    case ORVEX_HOSTTYPE_UCS2_LE:
      return SourceEncoding::UCS2_LE;
    case ORVEX_HOSTTYPE_UCS4_BE:
      return SourceEncoding::UCS4_BE;
    case ORVEX_HOSTTYPE_UCS4_LE:
      return SourceEncoding::UCS4_LE;
    case ORVEX_HOSTTYPE_UTF8:
      return SourceEncoding::UTF8;
    default:
      return SourceEncoding::ASCII;
  }
}

std::uint32_t decodeUTF8Character(const std::uint8_t*& p, const std::uint8_t* end) noexcept {
  static constexpr std::uint32_t OFFSETS[7] = {0,          0,           0x3080,     0xE2080,
                                               0x3C82080u, 0xFA082080u, 0x82082080u};
  const std::uint8_t lead = *p;
  const int n = lead < 0x80   ? 1
                : lead < 0xC0 ? 0
                : lead < 0xE0 ? 2
                : lead < 0xF0 ? 3
                : lead < 0xF8 ? 4
                : lead < 0xFC ? 5
                              : 6;
  if (n == 0 || end - p < n) {
    p = end;
    return 0;
  }
  std::uint32_t c = 0;
  for (int i = 0; i < n; ++i) c = (c << 6) + p[i];
  p += n;
  return c - OFFSETS[n];
}

std::uint32_t encodeCESU8(std::uint32_t c, std::uint8_t* out) noexcept {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = 0xED;
  out[1] = static_cast<std::uint8_t>(0xA0 | (((c >> 16) - 1) & 0x0F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 10) & 0x3F));
  out[3] = 0xED;
  out[4] = static_cast<std::uint8_t>(0xB0 | ((c >> 6) & 0x0F));
  out[5] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 6;
}

CESU8Scan scanCESU8Length(SourceEncoding source, const std::uint8_t* begin,
                          const std::uint8_t* end) noexcept {
  switch (source) {
    case SourceEncoding::ASCII: {
      // A byte below 0x80 is one byte of CESU-8, any other two.
      const std::uint8_t* const run = sevenBitRunEnd(begin, end);
      CESU8Scan s;
      s.length = static_cast<std::uint64_t>(end - begin);
      for (const std::uint8_t* p = run; p < end; ++p) s.length += *p < 0x80 ? 0 : 1;
      s.sevenBit = run == end;
      return s;
    }
    case SourceEncoding::UCS2_BE:
      return scan<UCS2Step<false>>(begin, end);
    case SourceEncoding::UCS2_LE:
      return scan<UCS2Step<true>>(begin, end);
    case SourceEncoding::UCS4_BE:
      return scan<UCS4Step<false>>(begin, end);
    case SourceEncoding::UCS4_LE:
      return scan<UCS4Step<true>>(begin, end);
    case SourceEncoding::UTF8: {
      // A byte below 0x80 is a character of its own, the same in CESU-8.
      const std::uint8_t* const run = sevenBitRunEnd(begin, end);
      if (run == end) return {static_cast<std::uint64_t>(end - begin), true};
      CESU8Scan s = scan<UTF8Step>(run, end);
      s.length += static_cast<std::uint64_t>(run - begin);
      return s;
    }
  }
  return {};
}

std::uint64_t writeCESU8(SourceEncoding source, const std::uint8_t* begin, const std::uint8_t* end,
                         bool sevenBit, std::uint8_t* out) noexcept {
  switch (source) {
    case SourceEncoding::ASCII:
      if (sevenBit) {
        if (end > begin) std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
        return static_cast<std::uint64_t>(end - begin);
      }
      return write<AsciiStep>(begin, end, false, out);
    case SourceEncoding::UCS2_BE:
      return write<UCS2Step<false>>(begin, end, sevenBit, out);
    case SourceEncoding::UCS2_LE:
      return write<UCS2Step<true>>(begin, end, sevenBit, out);
    case SourceEncoding::UCS4_BE:
      return write<UCS4Step<false>>(begin, end, sevenBit, out);
    case SourceEncoding::UCS4_LE:
      return write<UCS4Step<true>>(begin, end, sevenBit, out);
    case SourceEncoding::UTF8: {
      // The leading run of bytes below 0x80 is copied as it stands. (A
      // range that scanned as 7-bit may still hold a lead byte 80-BF,
      // which ends it as code point 0.)
      const std::uint8_t* const run = sevenBitRunEnd(begin, end);
      const auto copied = static_cast<std::size_t>(run - begin);
      if (copied != 0) std::memcpy(out, begin, copied);
      if (run == end) return copied;
      return copied + write<UTF8Step>(run, end, sevenBit, out + copied);
    }
  }
  return 0;
}

bool isValidCESU8(const std::uint8_t* data, std::uint64_t length) noexcept {
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + length;
  while (p < end) {
    const std::uint8_t lead = *p;
    const std::uint8_t* next = p;
    const std::uint32_t c = decodeUTF8Character(next, end);
    if (c == 0 && lead != 0) return false;         // lead byte 80-BF or a truncated sequence
    if (c >= 0xDC00 && c <= 0xDFFF) return false;  // a low surrogate alone
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (next >= end) return false;
      const std::uint32_t low = decodeUTF8Character(next, end);
      if (low < 0xDC00 || low > 0xDFFF) return false;
    }
    p = next;
  }
  return true;
}

}  // namespace ORVEX::Conversion
