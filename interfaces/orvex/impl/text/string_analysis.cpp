#include "interfaces/orvex/impl/text/string_analysis.h"

#include <cstring>
#include <limits>

#include "interfaces/orvex/impl/text/encoding_units.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace support::UC::impl {
namespace {

constexpr std::int64_t UNBOUNDED = std::numeric_limits<std::int64_t>::max();

// The byte and character limits of an analysis: a negative length means
// zero-terminated, otherwise it bounds bytes or characters.
struct Limits {
  std::int64_t bytes;
  std::int64_t characters;
};

Limits limitsOf(std::int64_t length, bool lengthInBytes) noexcept {
  if (length < 0) return {UNBOUNDED, UNBOUNDED};
  return lengthInBytes ? Limits{length, UNBOUNDED} : Limits{UNBOUNDED, length};
}

bool finish(StringMeasure& measure) noexcept { return measure.corrupted || measure.incomplete; }

template <std::size_t Width>
bool fixedUnitStringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                         StringMeasure& measure) {
  measure = StringMeasure{};
  if (data == nullptr) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const auto width = static_cast<std::int64_t>(Width);
  std::int64_t units = UNBOUNDED;
  bool partialUnit = false;
  if (length >= 0) {
    units = lengthInBytes ? length / width : length;
    partialUnit = lengthInBytes && length % width != 0;
  }
  std::int64_t n = 0;
  for (; n < units; ++n) {
    const std::uint8_t* unit = p + n * width;
    bool zero = true;
    for (std::size_t i = 0; i < Width && zero; ++i) zero = unit[i] == 0;
    if (zero) {
      measure.terminated = true;
      break;
    }
  }
  measure.incomplete = !measure.terminated && partialUnit;
  measure.characters = n;
  measure.bytes = n * width;
  return finish(measure);
}

// UTF-8, and CESU-8 when `Cesu` is set: a sequence starting ED A0-AF must
// be the six bytes of a surrogate pair and then counts as one character.
template <bool Cesu>
bool sequenceStringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                        StringMeasure& measure) {
  measure = StringMeasure{};
  if (data == nullptr) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const Limits limits = limitsOf(length, lengthInBytes);
  std::int64_t pos = 0;
  std::int64_t characters = 0;
  // Checks the byte at pos + i of the current character with `expected`;
  // false when the analysis ends there.
  auto follows = [&](std::int64_t i, bool (*expected)(std::uint8_t)) {
    if (pos + i >= limits.bytes) {
      measure.incomplete = true;
      return false;
    }
    if (!expected(p[pos + i])) {
      measure.corrupted = true;
      return false;
    }
    return true;
  };
  auto continuation = [](std::uint8_t b) { return UTF8::isContinuation(b); };
  while (characters < limits.characters && pos < limits.bytes) {
    const std::uint8_t lead = p[pos];
    if (lead == 0) {
      measure.terminated = true;
      break;
    }
    const std::int32_t sequence = UTF8::sequenceLength(lead);
    if (sequence == 0) {
      measure.corrupted = true;
      break;
    }
    bool whole = true;
    for (std::int64_t i = 1; i < sequence && whole; ++i) whole = follows(i, continuation);
    if (!whole) break;
    std::int64_t step = sequence;
    if (Cesu && sequence == 3 && isEncodedHighSurrogate(p + pos)) {
      whole = follows(3, [](std::uint8_t b) { return b == 0xED; }) &&
              follows(4, [](std::uint8_t b) { return b >= 0xB0 && b <= 0xBF; }) &&
              follows(5, continuation);
      if (!whole) break;
      step = 6;
    }
    pos += step;
    ++characters;
  }
  measure.characters = characters;
  measure.bytes = pos;
  return finish(measure);
}

}  // namespace

bool asciiStringInfo(const void* data, std::int64_t length, bool, StringMeasure& measure) {
  measure = StringMeasure{};
  if (data == nullptr) return false;
  const char* text = static_cast<const char*>(data);
  if (length < 0) {
    measure.bytes = static_cast<std::int64_t>(std::strlen(text));
    measure.terminated = true;
  } else {
    const void* zero = std::memchr(text, 0, static_cast<std::size_t>(length));
    measure.terminated = zero != nullptr;
    measure.bytes = zero == nullptr ? length : static_cast<const char*>(zero) - text;
  }
  measure.characters = measure.bytes;
  return false;
}

bool ucs2StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                    StringMeasure& measure) {
  return fixedUnitStringInfo<2>(data, length, lengthInBytes, measure);
}

bool ucs4StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                    StringMeasure& measure) {
  return fixedUnitStringInfo<4>(data, length, lengthInBytes, measure);
}

bool utf8StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                    StringMeasure& measure) {
  return sequenceStringInfo<false>(data, length, lengthInBytes, measure);
}

bool cesu8StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                     StringMeasure& measure) {
  return sequenceStringInfo<true>(data, length, lengthInBytes, measure);
}

bool asciiWholeCharacterLength(const std::uint8_t*, std::size_t n, std::size_t& aligned) {
  aligned = n;
  return false;
}

bool ucs2WholeCharacterLength(const std::uint8_t*, std::size_t n, std::size_t& aligned) {
  aligned = n & ~std::size_t{1};
  return aligned != n;
}

bool ucs4WholeCharacterLength(const std::uint8_t*, std::size_t n, std::size_t& aligned) {
  aligned = n & ~std::size_t{3};
  return aligned != n;
}

bool utf8WholeCharacterLength(const std::uint8_t* data, std::size_t n, std::size_t& aligned) {
  aligned = n;
  if (n == 0 || data[n - 1] < 0x80) return false;
  if (!UTF8::isContinuation(data[n - 1])) {
    aligned = n - 1;  // a lead byte with nothing behind it
    return true;
  }
  // Back over the continuation bytes (at most those of one sequence) to the
  // byte that starts them.
  std::size_t start = n - 1;
  while (start > 0 && n - start < 6 && UTF8::isContinuation(data[start])) --start;
  const std::uint8_t lead = data[start];
  if (lead < 0xC0) return false;  // no lead byte: left to the converter
  const auto have = n - start;
  const auto need = static_cast<std::size_t>(UTF8::sequenceLength(lead));
  if (need > have) aligned = start;
  if (have > need) aligned = start + need;
  return aligned != n;
}

}  // namespace support::UC::impl

namespace support::UC {

using StringEncoding = ORVEX_StringEncodingType;

std::size_t wholeCharacterPrefix(std::int32_t encoding, const std::uint8_t* data, std::size_t total,
                                 std::size_t n) noexcept {
  using namespace impl;
  if (n >= total) return total;
  switch (encoding) {
    case StringEncoding::UCS2:
    case StringEncoding::UCS2_LE: {
      n &= ~std::size_t{1};
      if (n >= 2 && n + 2 <= total) {
        const bool big = encoding == StringEncoding::UCS2;
        const std::uint32_t before = big ? load16<true>(data + n - 2) : load16<false>(data + n - 2);
        const std::uint32_t after = big ? load16<true>(data + n) : load16<false>(data + n);
        if (isHighSurrogate(before) && isLowSurrogate(after)) n -= 2;
      }
      return n;
    }
    case StringEncoding::UCS4:
    case StringEncoding::UCS4_LE:
      return n & ~std::size_t{3};
    case StringEncoding::UTF8:
    case StringEncoding::CESU8: {
      // data[n] exists: step back while it continues a sequence.
      for (int steps = 0; n > 0 && steps < 5 && UTF8::isContinuation(data[n]); ++steps) --n;
      if (encoding == StringEncoding::CESU8 && n >= 3 && n + 3 <= total &&
          isEncodedHighSurrogate(data + n - 3) && isEncodedLowSurrogate(data + n)) {
        n -= 3;
      }
      return n;
    }
    default:
      return n;
  }
}

}  // namespace support::UC
