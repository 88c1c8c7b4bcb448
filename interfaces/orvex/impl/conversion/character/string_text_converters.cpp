// Character values into bytes and text: BINARY, Latin-1 (ASCII), UTF-16,
// UTF-8, CESU-8 and UTF-32.
#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/conversion/character/character_value.h"
#include "interfaces/orvex/impl/conversion/character/string_converters.h"
#include "interfaces/orvex/impl/conversion/delivered_characters.h"
#include "interfaces/orvex/impl/conversion/host_delivery.h"
#include "interfaces/orvex/impl/conversion/output_conversion_exception.h"
#include "interfaces/orvex/impl/text/character_iterators.h"
#include "interfaces/orvex/impl/text/unicode_conversion.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX::Conversion::StringConverters {
namespace {

using support::UTF8::sequenceLength;

bool isHighSurrogateSequence(const std::uint8_t* p) noexcept {
  return p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xAF;
}

// The count of leading bytes below 0x80 among the `n` at `p`, eight at a
// time while they last.
std::size_t asciiPrefix(const std::uint8_t* p, std::size_t n) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

[[noreturn]] void raiseMalformed(const ConversionOptions& options) {
  raiseConversionFailed(__FILE__, __LINE__, RuntimeError::CONVERSION_FROM_TYPE_FAILED, options);
}

// The text of a character value for a text target, positioned.
CharacterText textFor(const DatabaseValue& value, HostVariable& host,
                      const ConversionOptions& options, bool alphanum, AlphanumField& field,
                      bool ownBlankRule) {
  CharacterText text = readCharacterText(value, host, options, alphanum, field);
  if (!text.done) positionText(text, options, ownBlankRule);
  return text;
}

// ---- Latin-1 ----

// The bytes of one character of the Latin-1 walk at `at` (a surrogate pair
// is one character of six bytes), or 0 where the walk stops: at a
// continuation byte in lead position, a sequence running past `end`, or a
// high surrogate without a second three-byte half.
std::size_t latin1Step(const std::uint8_t* p, std::size_t at, std::size_t end) noexcept {
  const auto n = static_cast<std::size_t>(sequenceLength(p[at]));
  if (n == 0 || n > end - at) return 0;
  if (n == 3 && isHighSurrogateSequence(p + at)) {
    const std::size_t next = at + 3;
    if (end - next < 3 || sequenceLength(p[next]) != 3) return 0;
    return 6;
  }
  return n;
}

// The end of [from, end) without its trailing blanks, found character by
// character; `end` when the walk stops at malformed data.
std::size_t trimBlankCharacters(const std::uint8_t* p, std::size_t from, std::size_t end) noexcept {
  std::size_t lastNonBlank = from;
  for (std::size_t at = from; at < end;) {
    const std::size_t step = latin1Step(p, at, end);
    if (step == 0) return end;
    if (step != 1 || p[at] != 0x20) lastNonBlank = at + step;
    at += step;
  }
  return lastNonBlank;
}

ORVEX_Retcode latin1(const CharacterText& text, HostVariable& host,
                     const ConversionOptions& options) {
  const std::uint8_t* p = text.data;
  std::size_t end = text.length;
  if (options.chopBlanks) {
    // While the value is plain ASCII its trailing blanks are found bytewise.
    std::size_t at = 0;
    std::size_t blanks = end;
    for (; at < end && p[at] < 0x80; ++at) {
      if (p[at] != 0x20) {
        blanks = end;
      } else if (blanks == end) {
        blanks = at;
      }
    }
    if (at == end) end = blanks;
  }
  const std::size_t room = bufferRoom(host);
  std::uint8_t* out = hostBytes(host);
  std::size_t at = asciiPrefix(p, end < room ? end : room);
  if (at != 0) std::memcpy(out, p, at);
  std::size_t written = at;
  std::size_t count = written;
  if (at < end) {
    // Decoding phase: from the first byte above 7F, or once the buffer is
    // full, character by character.
    if (options.chopBlanks) end = trimBlankCharacters(p, at, end);
    while (at < end) {
      const std::size_t step = latin1Step(p, at, end);
      if (step == 0) break;
      if (written < room) {
        std::uint32_t code = 0;
        if (step == 6) {
          code = 0x10000;  // every supplementary character is above 255
        } else {
          code = support::UTF8::decode(p + at, static_cast<std::int32_t>(step));
        }
        if (code > 0xFF) raiseMalformed(options);
        out[written++] = static_cast<std::uint8_t>(code);
      }
      ++count;
      at += step;
    }
  }
  setIndicator(host, static_cast<std::int64_t>(count));
  ORVEX_Retcode result = count > written ? ORVEX_DATA_TRUNC : ORVEX_OK;
  if (options.terminate) {
    if (room == 0) return ORVEX_DATA_TRUNC;
    if (written == room) {
      out[room - 1] = 0;
      return ORVEX_DATA_TRUNC;
    }
    out[written] = 0;
  }
  return result;
}

// ---- UTF-16 ----

template <bool BigEndian>
void storeUnit(std::uint8_t* out, std::uint32_t unit) noexcept {
  out[BigEndian ? 0 : 1] = static_cast<std::uint8_t>(unit >> 8);
  out[BigEndian ? 1 : 0] = static_cast<std::uint8_t>(unit);
}

// The UTF-16 unit of the one- to three-byte sequence at p; a three-byte
// surrogate half becomes that surrogate unit.
std::uint32_t utf16Unit(const std::uint8_t* p, std::size_t n) noexcept {
  if (n == 1) return p[0];
  if (n == 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
  return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
}

template <bool BigEndian>
ORVEX_Retcode utf16(const CharacterText& text, HostVariable& host,
                    const ConversionOptions& options) {
  const std::uint8_t* p = text.data;
  const std::size_t n = text.length;
  const std::size_t room = bufferRoom(host);
  std::uint8_t* out = hostBytes(host);
  std::size_t written = 0;
  std::size_t at = 0;
  if (2 * n + 1 < room) {
    // The whole value fits: runs of four ASCII bytes go four units a step.
    for (; at + 4 <= n && (p[at] | p[at + 1] | p[at + 2] | p[at + 3]) < 0x80; at += 4) {
      for (int i = 0; i < 4; ++i) storeUnit<BigEndian>(out + written + 2 * i, p[at + i]);
      written += 8;
    }
  }
  bool stopped = false;
  while (true) {
    const std::size_t left = room - written;
    if (left < 2) {
      stopped = true;
      break;
    }
    if (at >= n) break;
    if (options.terminate && left < 4) {
      stopped = true;
      break;
    }
    const auto length = static_cast<std::size_t>(sequenceLength(p[at]));
    if (length == 0 || length >= 4 || length > n - at) raiseMalformed(options);
    storeUnit<BigEndian>(out + written, utf16Unit(p + at, length));
    written += 2;
    at += length;
  }
  std::size_t rest = 0;
  const bool cut = stopped && at < n;
  if (cut) {
    for (; at < n; ++at) {
      const auto length = static_cast<std::size_t>(sequenceLength(p[at]));
      if (length == 0 || length > n - at) raiseMalformed(options);
      rest += 2;
      at += length - 1;
    }
  }
  setIndicator(host, static_cast<std::int64_t>(written + rest));
  if (options.terminate) {
    if (room - written < 2) return ORVEX_DATA_TRUNC;
    storeUnit<BigEndian>(out + written, 0);
  }
  return cut ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

// ---- UTF-8 ----

// One character of a CESU-8 value as UTF-8: its code point and the bytes it
// takes in the value.
struct Utf8Character {
  std::uint32_t code;
  std::size_t length;
};

// The character at `p` (`left` bytes remain); false for a continuation byte
// in lead position, a sequence running past the end, a low surrogate
// standing alone, and a high surrogate not followed by a three-byte low
// surrogate.
bool decodeUtf8Character(const std::uint8_t* p, std::size_t left, Utf8Character& c) noexcept {
  const auto n = static_cast<std::size_t>(sequenceLength(p[0]));
  if (n == 0 || n > left) return false;
  const std::uint32_t code = n == 1 ? p[0] : support::UTF8::decode(p, static_cast<std::int32_t>(n));
  if (code >= 0xDC00 && code <= 0xDFFF) return false;
  if (code < 0xD800 || code > 0xDBFF) {
    c = {code, n};
    return true;
  }
  const std::uint8_t* next = p + n;
  if (left - n < 3 || next[0] < 0xE0 || next[0] > 0xEF) return false;
  const std::uint32_t low = support::UTF8::decode(next, 3);
  if (low < 0xDC00 || low > 0xDFFF) return false;
  c = {0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), n + 3};
  return true;
}

// The character at `p`; a malformed one raises runtime error 33.
Utf8Character utf8Character(const std::uint8_t* p, std::size_t left,
                            const ConversionOptions& options) {
  Utf8Character c{};
  if (!decodeUtf8Character(p, left, c)) raiseMalformed(options);
  return c;
}

std::size_t utf8Length(std::uint32_t code) noexcept {
  return static_cast<std::size_t>(support::UTF8::encodedLength(code));
}

// The UTF-8 length of the value up to its end or its first malformed
// character, whichever comes first.
std::size_t wellFormedUtf8Length(const std::uint8_t* p, std::size_t n) noexcept {
  std::size_t total = 0;
  Utf8Character c{};
  for (std::size_t at = 0; at < n && decodeUtf8Character(p + at, n - at, c); at += c.length) {
    total += utf8Length(c.code);
  }
  return total;
}

ORVEX_Retcode utf8(const CharacterText& text, HostVariable& host,
                   const ConversionOptions& options) {
  const std::uint8_t* p = text.data;
  const std::size_t n = text.length;
  const std::size_t buffer = bufferRoom(host);
  std::uint8_t* out = hostBytes(host);
  if (options.terminate && buffer == 0) {
    // No room even for the terminator: cut at once, writing nothing and
    // raising nothing, also for a malformed value; the indicator still
    // tells the length the value needs.
    setIndicator(host, static_cast<std::int64_t>(wellFormedUtf8Length(p, n)));
    return ORVEX_DATA_TRUNC;
  }
  const std::size_t room = options.terminate ? buffer - 1 : buffer;
  std::size_t written = 0;
  std::size_t at = 0;
  while (at < n) {
    if (p[at] < 0x80) {
      const std::size_t left = room - written;
      const std::size_t run = asciiPrefix(p + at, n - at < left ? n - at : left);
      if (run == 0) break;
      std::memcpy(out + written, p + at, run);
      written += run;
      at += run;
      continue;
    }
    const Utf8Character c = utf8Character(p + at, n - at, options);
    const std::size_t length = utf8Length(c.code);
    if (length > room - written) break;
    if (length == 1) {
      out[written] = static_cast<std::uint8_t>(c.code);
    } else {
      support::UTF8::encode(c.code, out + written);
    }
    written += length;
    at += c.length;
  }
  std::size_t total = written;
  const bool cut = at < n;
  while (at < n) {
    const Utf8Character c = utf8Character(p + at, n - at, options);
    total += utf8Length(c.code);
    at += c.length;
  }
  setIndicator(host, static_cast<std::int64_t>(total));
  if (options.terminate) out[written] = 0;
  if (cut) host.bufferLength = static_cast<std::int64_t>(written + (options.terminate ? 1 : 0));
  return cut ? ORVEX_DATA_TRUNC : ORVEX_OK;
}

// ---- CESU-8 and UTF-32, through the conversion engine ----

// True when the bytes are CESU-8 as the engine reads it: sequences of one to
// three bytes with their continuation bytes, every surrogate half paired
// (a high one directly followed by a low one). The engine copies CESU-8
// into CESU-8 as it stands, so the CESU8 target checks it first.
bool isWellFormedCESU8(const std::uint8_t* p, std::size_t n) noexcept {
  for (std::size_t at = 0; at < n;) {
    at += asciiPrefix(p + at, n - at);
    if (at == n) break;
    const auto length = static_cast<std::size_t>(sequenceLength(p[at]));
    if (length == 0 || length > 3 || length > n - at) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if (!support::UTF8::isContinuation(p[at + i])) return false;
    }
    if (length == 3 && p[at] == 0xED && p[at + 1] >= 0xA0) {
      // A surrogate half: a high one (A0-AF) with a low one (ED B0-BF) behind it.
      if (p[at + 1] >= 0xB0 || n - at < 6 || p[at + 3] != 0xED || p[at + 4] < 0xB0 ||
          p[at + 4] > 0xBF || !support::UTF8::isContinuation(p[at + 5])) {
        return false;
      }
      at += 6;
    } else {
      at += length;
    }
  }
  return true;
}

ORVEX_Retcode converted(const CharacterText& text, HostVariable& host,
                        const ConversionOptions& options, std::int32_t encoding,
                        std::int64_t indicator) {
  setIndicator(host, indicator);
  const std::size_t room = bufferRoom(host);
  if (!options.terminate && (room == 0 || text.length == 0)) {
    return text.length == 0 ? ORVEX_OK : ORVEX_DATA_TRUNC;
  }
  std::size_t written = 0;
  const support::UC::ConvertResult r =
      support::UC::convertString(encoding, host.data, room, &written, options.terminate,
                                 ORVEX_StringEncodingType::CESU8, text.data, text.length, nullptr);
  if (r == support::UC::CONVERT_TARGET_TOO_SMALL) {
    host.bufferLength = static_cast<std::int64_t>(written);
    return ORVEX_DATA_TRUNC;
  }
  if (r != support::UC::CONVERT_SUCCESS) raiseMalformed(options);
  return ORVEX_OK;
}

}  // namespace

ORVEX_Retcode toBinary(const DatabaseValue& value, HostVariable& host,
                       const ConversionOptions& options) {
  AlphanumField field;
  CharacterText text = readCharacterText(value, host, options, false, field);
  if (!text.done) positionBytes(text, options);
  if (text.done) return text.result;
  return copyBytesToHost(text.data, text.length, host, options);
}

template <bool Alphanum>
ORVEX_Retcode toLatin1(const DatabaseValue& value, HostVariable& host,
                       const ConversionOptions& options) {
  AlphanumField field;
  const CharacterText text = textFor(value, host, options, Alphanum, field, true);
  if (text.done) return text.result;
  return latin1(text, host, options);
}

template <bool Alphanum, bool BigEndian>
ORVEX_Retcode toUCS2(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  AlphanumField field;
  const CharacterText text = textFor(value, host, options, Alphanum, field, false);
  if (text.done) return text.result;
  return utf16<BigEndian>(text, host, options);
}

template <bool Alphanum, bool BigEndian>
ORVEX_Retcode toUCS4(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  AlphanumField field;
  const CharacterText text = textFor(value, host, options, Alphanum, field, false);
  if (text.done) return text.result;
  const std::int64_t characters = countCESU8Characters(text.data, text.length);
  return converted(text, host, options,
                   BigEndian ? ORVEX_StringEncodingType::UCS4 : ORVEX_StringEncodingType::UCS4_LE,
                   4 * characters);
}

ORVEX_Retcode toUTF8(const DatabaseValue& value, HostVariable& host,
                     const ConversionOptions& options) {
  AlphanumField field;
  const CharacterText text = textFor(value, host, options, false, field, false);
  if (text.done) return text.result;
  return utf8(text, host, options);
}

ORVEX_Retcode toCESU8(const DatabaseValue& value, HostVariable& host,
                      const ConversionOptions& options) {
  AlphanumField field;
  const CharacterText text = textFor(value, host, options, false, field, false);
  if (text.done) return text.result;
  if (!isWellFormedCESU8(text.data, text.length)) raiseMalformed(options);
  return converted(text, host, options, ORVEX_StringEncodingType::CESU8,
                   static_cast<std::int64_t>(text.length));
}

template ORVEX_Retcode toLatin1<false>(const DatabaseValue&, HostVariable&,
                                       const ConversionOptions&);
template ORVEX_Retcode toLatin1<true>(const DatabaseValue&, HostVariable&,
                                      const ConversionOptions&);
template ORVEX_Retcode toUCS2<false, false>(const DatabaseValue&, HostVariable&,
                                            const ConversionOptions&);
template ORVEX_Retcode toUCS2<false, true>(const DatabaseValue&, HostVariable&,
                                           const ConversionOptions&);
template ORVEX_Retcode toUCS2<true, false>(const DatabaseValue&, HostVariable&,
                                           const ConversionOptions&);
template ORVEX_Retcode toUCS2<true, true>(const DatabaseValue&, HostVariable&,
                                          const ConversionOptions&);
template ORVEX_Retcode toUCS4<false, false>(const DatabaseValue&, HostVariable&,
                                            const ConversionOptions&);
template ORVEX_Retcode toUCS4<false, true>(const DatabaseValue&, HostVariable&,
                                           const ConversionOptions&);
template ORVEX_Retcode toUCS4<true, false>(const DatabaseValue&, HostVariable&,
                                           const ConversionOptions&);
template ORVEX_Retcode toUCS4<true, true>(const DatabaseValue&, HostVariable&,
                                          const ConversionOptions&);

}  // namespace ORVEX::Conversion::StringConverters
