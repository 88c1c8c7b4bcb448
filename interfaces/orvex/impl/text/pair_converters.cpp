#include "interfaces/orvex/impl/text/pair_converters.h"

#include <cstring>

#include "interfaces/orvex/impl/text/encoding_units.h"
#include "interfaces/orvex/impl/text/utf8_bulk_conversion.h"

namespace support::UC::impl {
namespace {

constexpr std::uint8_t REPLACEMENT_ASCII = 0x3F;  // "?"
constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr std::uint32_t MAX_CODE_POINT = 0x10FFFF;
constexpr std::uint32_t MAX_UTF8_VALUE = 0x7FFFFFFF;

constexpr bool BE = true;
constexpr bool LE = false;

// ---- Writing one character ----

// A character is written whole or not at all: the room is checked first.

// Writes `value` (below 10000, or a supplementary code point as its two
// surrogates) in CESU-8; returns the bytes written (1 to 3, or 6).
std::size_t putCESU8(std::uint8_t* out, std::uint32_t value) noexcept {
  if (value < 0x10000) return static_cast<std::size_t>(UTF8::encode(value, out));
  const std::uint32_t offset = value - 0x10000;
  UTF8::encode(0xD800 + (offset >> 10), out);
  UTF8::encode(0xDC00 + (offset & 0x3FF), out + 3);
  return 6;
}

// Copies one sequence of up to three bytes (a loop: cheaper than a call).
void copySequence(const std::uint8_t* in, std::uint8_t* out, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) out[i] = in[i];
}

constexpr std::size_t cesu8Length(std::uint32_t value) noexcept {
  return value < 0x10000 ? static_cast<std::size_t>(UTF8::encodedLength(value)) : 6;
}

// Writes a code point as one 2-byte unit or as a surrogate pair.
template <bool Big>
std::size_t putUTF16(std::uint8_t* out, std::uint32_t value) noexcept {
  if (value < 0x10000) {
    store16<Big>(out, value);
    return 2;
  }
  const std::uint32_t offset = value - 0x10000;
  store16<Big>(out, 0xD800 + (offset >> 10));
  store16<Big>(out + 2, 0xDC00 + (offset & 0x3FF));
  return 4;
}

// Write one unit or one encoded character at the cursor when it fits, else
// report that the target is too small.
template <bool Big>
EngineResult putUnit16(Cursor& c, std::uint32_t unit) noexcept {
  if (c.outLeft() < 2) return ENGINE_TARGET_TOO_SMALL;
  store16<Big>(c.out, unit);
  c.out += 2;
  return ENGINE_OK;
}

template <bool Big>
EngineResult putUnit32(Cursor& c, std::uint32_t value) noexcept {
  if (c.outLeft() < 4) return ENGINE_TARGET_TOO_SMALL;
  store32<Big>(c.out, value);
  c.out += 4;
  return ENGINE_OK;
}

EngineResult putUTF8(Cursor& c, std::uint32_t value) noexcept {
  if (static_cast<std::size_t>(UTF8::encodedLength(value)) > c.outLeft()) {
    return ENGINE_TARGET_TOO_SMALL;
  }
  c.out += UTF8::encode(value, c.out);
  return ENGINE_OK;
}

EngineResult putCESU8(Cursor& c, std::uint32_t value) noexcept {
  if (cesu8Length(value) > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
  c.out += putCESU8(c.out, value);
  return ENGINE_OK;
}

// Hands every unit of `Width` bytes to `write`, which writes it (ENGINE_OK)
// or tells why it cannot; a partial last unit is SOURCE_INCOMPLETE.
template <std::size_t Width, bool Big, class Write>
EngineResult eachUnit(Cursor& c, Write write) noexcept {
  while (c.in < c.inEnd) {
    if (c.inLeft() < Width) return ENGINE_SOURCE_INCOMPLETE;
    const std::uint32_t unit = Width == 2 ? load16<Big>(c.in) : load32<Big>(c.in);
    const EngineResult result = write(c, unit);
    if (result != ENGINE_OK) return result;
    c.in += Width;
  }
  return ENGINE_OK;
}

// ---- Reading UCS-2 ----

// One step of a UCS-2 source: a unit, or a high surrogate together with the
// low surrogate right behind it.
struct UCS2Step {
  EngineResult status;  // SOURCE_INCOMPLETE for a partial unit
  std::uint32_t unit;   // the first unit
  std::uint32_t low;    // the second unit of a pair, else 0
  std::size_t length;   // 2, or 4 for a pair
  bool highAtEnd;       // a high surrogate with no whole unit behind it
};

template <bool Big>
UCS2Step readUCS2(const Cursor& c) noexcept {
  if (c.inLeft() < 2) return {ENGINE_SOURCE_INCOMPLETE, 0, 0, 0, false};
  const std::uint32_t unit = load16<Big>(c.in);
  if (isHighSurrogate(unit)) {
    if (c.inLeft() < 4) return {ENGINE_OK, unit, 0, 2, true};
    const std::uint32_t next = load16<Big>(c.in + 2);
    if (isLowSurrogate(next)) return {ENGINE_OK, unit, next, 4, false};
  }
  return {ENGINE_OK, unit, 0, 2, false};
}

// ---- Reading CESU-8 ----

// One step of a CESU-8 source: a sequence, or a high surrogate with the
// three-byte low surrogate behind it (length 6, value the code point).
struct CESU8Step {
  EngineResult status;
  std::uint32_t value;
  std::size_t length;
  bool pair;
  bool brokenHigh;  // a high surrogate followed by anything but a low one
};

// Reads one step; a high surrogate whose partner is cut by the end of the
// source is SOURCE_INCOMPLETE unless `loneHighAtEndIsCharacter`.
CESU8Step readCESU8(const Cursor& c, bool loneHighAtEndIsCharacter) noexcept {
  const Sequence s = readSequence(c.in, c.inEnd);
  if (s.status != ENGINE_OK) return {s.status, 0, 0, false, false};
  const auto length = static_cast<std::size_t>(s.length);
  if (length != 3 || !isHighSurrogate(s.value)) return {ENGINE_OK, s.value, length, false, false};
  const std::uint8_t* next = c.in + 3;
  if (next == c.inEnd) {
    if (loneHighAtEndIsCharacter) return {ENGINE_OK, s.value, 3, false, true};
    return {ENGINE_SOURCE_INCOMPLETE, 0, 0, false, false};
  }
  const Sequence low = readSequence(next, c.inEnd);
  if (low.status == ENGINE_SOURCE_INCOMPLETE && !loneHighAtEndIsCharacter) {
    return {ENGINE_SOURCE_INCOMPLETE, 0, 0, false, false};
  }
  if (low.status == ENGINE_OK && low.length == 3 && isLowSurrogate(low.value)) {
    return {ENGINE_OK, combineSurrogates(s.value, low.value), 6, true, false};
  }
  return {ENGINE_OK, s.value, 3, false, true};
}

// Lead bytes that never start a CESU-8 character: continuation bytes and
// the leads of four- to six-byte sequences.
constexpr bool isInvalidCESU8Lead(std::uint8_t lead) noexcept {
  return UTF8::isContinuation(lead) || lead >= 0xF0;
}

// ---- Same encoding ----

// Copies what fits, cut back to whole characters of `encoding`.
template <std::int32_t Encoding>
EngineResult copyWhole(Cursor& c) noexcept {
  std::size_t n = c.inLeft();
  EngineResult result = ENGINE_OK;
  if (n > c.outLeft()) {
    n = wholeCharacterPrefix(Encoding, c.in, c.inLeft(), c.outLeft());
    result = ENGINE_TARGET_TOO_SMALL;
  }
  std::memcpy(c.out, c.in, n);
  c.in += n;
  c.out += n;
  return result;
}

template <EngineResult Result>
EngineResult unsupported(Cursor&) noexcept {
  return Result;
}

// ---- From ASCII ----

template <std::size_t Width, bool Big>
EngineResult asciiToUnits(Cursor& c) noexcept {
  const std::size_t fit = c.outLeft() / Width;
  const std::size_t n = c.inLeft() < fit ? c.inLeft() : fit;
  if constexpr (Width == 2) {
    widenToUnits16<Big>(c.in, c.out, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) store32<Big>(c.out + 4 * i, c.in[i]);
  }
  c.in += n;
  c.out += n * Width;
  return c.in == c.inEnd ? ENGINE_OK : ENGINE_TARGET_TOO_SMALL;
}

// ASCII to UTF-8 or CESU-8 (the same bytes).
EngineResult asciiToUTF8(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    const std::size_t run =
        copyAsciiRun(c.in, c.out, c.inLeft() < c.outLeft() ? c.inLeft() : c.outLeft());
    c.in += run;
    c.out += run;
    if (c.in == c.inEnd) break;
    const std::size_t need = *c.in < 0x80 ? 1 : 2;
    if (need > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
    c.out += UTF8::encode(*c.in, c.out);
    ++c.in;
  }
  return ENGINE_OK;
}

// ---- From UCS-2 ----

template <bool Big>
EngineResult ucs2ToASCII(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    if (c.inLeft() < 2) return ENGINE_SOURCE_INCOMPLETE;
    if (c.outLeft() < 1) return ENGINE_TARGET_TOO_SMALL;
    const std::uint32_t unit = load16<Big>(c.in);
    std::size_t length = 2;
    if (isSurrogate(unit) && c.inLeft() >= 4 && isSurrogate(load16<Big>(c.in + 2))) length = 4;
    *c.out++ = unit < 0x100 ? static_cast<std::uint8_t>(unit) : REPLACEMENT_ASCII;
    c.in += length;
  }
  return ENGINE_OK;
}

// UCS-2 into the other byte order: the two bytes of every unit exchanged; a
// pair is written whole or not at all.
template <bool Big>
EngineResult ucs2Swap(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    const UCS2Step step = readUCS2<Big>(c);
    if (step.status != ENGINE_OK) return step.status;
    if (step.length > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
    for (std::size_t i = 0; i < step.length; i += 2) {
      c.out[i] = c.in[i + 1];
      c.out[i + 1] = c.in[i];
    }
    c.in += step.length;
    c.out += step.length;
  }
  return ENGINE_OK;
}

template <bool Big>
EngineResult ucs2ToUTF8(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    const UCS2Step step = readUCS2<Big>(c);
    if (step.status != ENGINE_OK) return step.status;
    if (step.highAtEnd) return ENGINE_SOURCE_INCOMPLETE;
    std::uint32_t value = step.unit;
    if (step.length == 4) {
      value = combineSurrogates(step.unit, step.low);
    } else if (isHighSurrogate(step.unit)) {
      return ENGINE_SOURCE_INVALID;
    }
    const EngineResult put = putUTF8(c, value);
    if (put != ENGINE_OK) return put;
    c.in += step.length;
  }
  return ENGINE_OK;
}

// Every unit becomes its own sequence; a pair is written whole or not at all.
template <bool Big>
EngineResult ucs2ToCESU8(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    const UCS2Step step = readUCS2<Big>(c);
    if (step.status != ENGINE_OK) return step.status;
    const std::uint32_t value =
        step.length == 4 ? combineSurrogates(step.unit, step.low) : step.unit;
    const EngineResult put = putCESU8(c, value);
    if (put != ENGINE_OK) return put;
    c.in += step.length;
  }
  return ENGINE_OK;
}

// Same byte order only; UCS-4 holds no surrogates.
template <bool Big>
EngineResult ucs2ToUCS4(Cursor& c) noexcept {
  return eachUnit<2, Big>(c, [](Cursor& out, std::uint32_t unit) {
    return isSurrogate(unit) ? ENGINE_SOURCE_UNSUPPORTED : putUnit32<Big>(out, unit);
  });
}

// ---- From UTF-8 ----

// UTF-8 or CESU-8 (`Cesu`: a surrogate pair is one character) to ASCII:
// C2 and C3 sequences give 80-FF, every longer sequence "?".
template <bool Cesu>
EngineResult sequencesToASCII(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    if (c.outLeft() < 1) return ENGINE_TARGET_TOO_SMALL;
    const std::uint8_t lead = *c.in;
    if (lead < 0x80) {
      *c.out++ = lead;
      ++c.in;
      continue;
    }
    if (lead < 0xC2) return ENGINE_SOURCE_INVALID;
    EngineResult status;
    std::size_t length;
    if constexpr (Cesu) {
      const CESU8Step step = readCESU8(c, true);
      status = step.status;
      length = step.length;
    } else {
      const Sequence s = readSequence(c.in, c.inEnd);
      status = s.status;
      length = static_cast<std::size_t>(s.length);
    }
    if (status != ENGINE_OK) return status;
    *c.out++ = lead <= 0xC3 ? static_cast<std::uint8_t>((lead << 6) | (c.in[1] & 0x3F))
                            : REPLACEMENT_ASCII;
    c.in += length;
  }
  return ENGINE_OK;
}

// The bulk path (utf8_bulk_conversion.h) takes what it can; each character
// it leaves is taken here, then the bulk path goes on behind it.
template <bool Big>
EngineResult utf8ToUCS2(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    bulkUTF8ToUCS2<Big>(c);
    if (c.in == c.inEnd) break;
    if (*c.in < 0x80) {
      const std::size_t fit = c.outLeft() / 2;
      const std::size_t run = widenAsciiRun<Big>(c.in, c.out, c.inLeft() < fit ? c.inLeft() : fit);
      if (run == 0) return ENGINE_TARGET_TOO_SMALL;
      c.in += run;
      c.out += 2 * run;
      continue;
    }
    const Sequence s = readSequence(c.in, c.inEnd);
    if (s.status != ENGINE_OK) return s.status;
    const std::uint32_t value = s.value > MAX_CODE_POINT ? REPLACEMENT_CHARACTER : s.value;
    if ((value < 0x10000 ? 2u : 4u) > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
    c.out += putUTF16<Big>(c.out, value);
    c.in += s.length;
  }
  return ENGINE_OK;
}

template <bool Big>
EngineResult utf8ToUCS4(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    const Sequence s = readSequence(c.in, c.inEnd);
    if (s.status != ENGINE_OK) return s.status;
    if (isSurrogate(s.value)) return ENGINE_SOURCE_INVALID;
    const EngineResult put = putUnit32<Big>(c, s.value);
    if (put != ENGINE_OK) return put;
    c.in += s.length;
  }
  return ENGINE_OK;
}

// The bulk path first, as in utf8ToUCS2.
EngineResult utf8ToCESU8(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    bulkUTF8ToCESU8(c);
    if (c.in == c.inEnd) break;
    if (*c.in < 0x80) {
      const std::size_t run =
          copyAsciiRun(c.in, c.out, c.inLeft() < c.outLeft() ? c.inLeft() : c.outLeft());
      if (run == 0) return ENGINE_TARGET_TOO_SMALL;
      c.in += run;
      c.out += run;
      continue;
    }
    if (*c.in >= 0xF8) return ENGINE_SOURCE_INVALID;
    const Sequence s = readSequence(c.in, c.inEnd);
    if (s.status != ENGINE_OK) return s.status;
    if (s.length <= 3) {
      const auto length = static_cast<std::size_t>(s.length);
      if (length > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
      copySequence(c.in, c.out, length);
      c.out += length;
    } else {
      // Only a supplementary code point has a surrogate-pair form.
      if (s.value < 0x10000 || s.value > MAX_CODE_POINT) return ENGINE_SOURCE_INVALID;
      if (c.outLeft() < 6) return ENGINE_TARGET_TOO_SMALL;
      c.out += putCESU8(c.out, s.value);
    }
    c.in += s.length;
  }
  return ENGINE_OK;
}

// ---- From UCS-4 ----

template <bool Big>
EngineResult ucs4ToUCS2(Cursor& c) noexcept {
  return eachUnit<4, Big>(c, [](Cursor& out, std::uint32_t value) {
    if (value > 0xFFFF || isSurrogate(value)) return ENGINE_SOURCE_UNSUPPORTED;
    return putUnit16<Big>(out, value);
  });
}

template <bool Big>
EngineResult ucs4ToUTF8(Cursor& c) noexcept {
  return eachUnit<4, Big>(c, [](Cursor& out, std::uint32_t value) {
    return value > MAX_UTF8_VALUE ? ENGINE_SOURCE_INVALID : putUTF8(out, value);
  });
}

template <bool Big>
EngineResult ucs4ToCESU8(Cursor& c) noexcept {
  return eachUnit<4, Big>(c, [](Cursor& out, std::uint32_t value) {
    return value > MAX_CODE_POINT ? ENGINE_SOURCE_INVALID : putCESU8(out, value);
  });
}

// ---- From CESU-8 ----

// Every sequence becomes one unit; a pair is written whole or not at all.
// A four- to six-byte sequence above U+10FFFF becomes U+FFFD; one of
// U+10000 to U+10FFFF, which CESU-8 writes as a surrogate pair, is refused
// rather than cut to its low 16 bits.
template <bool Big>
EngineResult cesu8ToUCS2(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    if (UTF8::isContinuation(*c.in)) return ENGINE_SOURCE_INVALID;
    const CESU8Step step = readCESU8(c, true);
    if (step.status != ENGINE_OK) return step.status;
    std::uint32_t value = step.value;
    if (step.length >= 4 && !step.pair) {
      if (value > MAX_CODE_POINT) {
        value = REPLACEMENT_CHARACTER;
      } else if (value >= 0x10000) {
        return ENGINE_SOURCE_INVALID;
      }
    }
    const std::size_t need = step.pair ? 4 : 2;
    if (need > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
    c.out += putUTF16<Big>(c.out, value);
    c.in += step.length;
  }
  return ENGINE_OK;
}

EngineResult cesu8ToUTF8(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    if (isInvalidCESU8Lead(*c.in)) return ENGINE_SOURCE_INVALID;
    const CESU8Step step = readCESU8(c, false);
    if (step.status != ENGINE_OK) return step.status;
    if (step.brokenHigh) return ENGINE_SOURCE_INVALID;
    const std::size_t need = step.pair ? 4 : step.length;
    if (need > c.outLeft()) return ENGINE_TARGET_TOO_SMALL;
    if (step.pair) {
      UTF8::encode(step.value, c.out);
    } else {
      copySequence(c.in, c.out, need);  // the sequence as it stands
    }
    c.out += need;
    c.in += step.length;
  }
  return ENGINE_OK;
}

template <bool Big>
EngineResult cesu8ToUCS4(Cursor& c) noexcept {
  while (c.in < c.inEnd) {
    if (isInvalidCESU8Lead(*c.in)) return ENGINE_SOURCE_INVALID;
    const CESU8Step step = readCESU8(c, false);
    if (step.status != ENGINE_OK) return step.status;
    if (!step.pair && isSurrogate(step.value)) return ENGINE_SOURCE_INVALID;
    const EngineResult put = putUnit32<Big>(c, step.value);
    if (put != ENGINE_OK) return put;
    c.in += step.length;
  }
  return ENGINE_OK;
}

using Converter = EngineResult (*)(Cursor&) noexcept;

// Runs `Convert` on a local copy of the cursor: its positions then live in
// registers, not reloaded after every byte written (bytes may alias them).
template <Converter Convert>
EngineResult local(Cursor& shared) noexcept {
  Cursor c = shared;
  const EngineResult result = Convert(c);
  shared = c;
  return result;
}

constexpr Converter S5 = &unsupported<ENGINE_SOURCE_UNSUPPORTED>;
constexpr Converter T6 = &unsupported<ENGINE_TARGET_UNSUPPORTED>;

// Rows by source, columns by target: ASCII, UCS-2 BE, UCS-2 LE, UTF-8,
// UCS-4 BE, UCS-4 LE, CESU-8.
constexpr Converter PAIRS[MATRIX_SIZE][MATRIX_SIZE] = {
    {&local<&copyWhole<1>>, &local<&asciiToUnits<2, BE>>, &local<&asciiToUnits<2, LE>>,
     &local<&asciiToUTF8>, &local<&asciiToUnits<4, BE>>, &local<&asciiToUnits<4, LE>>,
     &local<&asciiToUTF8>},
    {&local<&ucs2ToASCII<BE>>, &local<&copyWhole<2>>, &local<&ucs2Swap<BE>>,
     &local<&ucs2ToUTF8<BE>>, &local<&ucs2ToUCS4<BE>>, T6, &local<&ucs2ToCESU8<BE>>},
    {&local<&ucs2ToASCII<LE>>, &local<&ucs2Swap<LE>>, &local<&copyWhole<3>>,
     &local<&ucs2ToUTF8<LE>>, T6, &local<&ucs2ToUCS4<LE>>, &local<&ucs2ToCESU8<LE>>},
    {&local<&sequencesToASCII<false>>, &local<&utf8ToUCS2<BE>>, &local<&utf8ToUCS2<LE>>,
     &local<&copyWhole<4>>, &local<&utf8ToUCS4<BE>>, &local<&utf8ToUCS4<LE>>, &local<&utf8ToCESU8>},
    {S5, &local<&ucs4ToUCS2<BE>>, T6, &local<&ucs4ToUTF8<BE>>, S5, S5, &local<&ucs4ToCESU8<BE>>},
    {S5, T6, &local<&ucs4ToUCS2<LE>>, &local<&ucs4ToUTF8<LE>>, S5, S5, &local<&ucs4ToCESU8<LE>>},
    {&local<&sequencesToASCII<true>>, &local<&cesu8ToUCS2<BE>>, &local<&cesu8ToUCS2<LE>>,
     &local<&cesu8ToUTF8>, &local<&cesu8ToUCS4<BE>>, &local<&cesu8ToUCS4<LE>>,
     &local<&copyWhole<5>>},
};

}  // namespace

EngineResult convertPair(std::int32_t sourceIndex, std::int32_t targetIndex,
                         Cursor& cursor) noexcept {
  return PAIRS[sourceIndex][targetIndex](cursor);
}

}  // namespace support::UC::impl
