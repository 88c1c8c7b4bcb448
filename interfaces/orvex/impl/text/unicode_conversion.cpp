#include "interfaces/orvex/impl/text/unicode_conversion.h"

#include <cstring>

#include "interfaces/orvex/impl/text/encoding_units.h"
#include "interfaces/orvex/impl/text/pair_converters.h"
#include "interfaces/orvex/impl/text/string_analysis.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/exception.h"

namespace support::UC {

using StringEncoding = ORVEX_StringEncodingType;

const sp77_TypeRecord sp77_EncodingType = {"sp77_Encoding"};

void throwInvalidCharacterEncoding(const char* file, std::int32_t line) {
  zqtc::raise_exception(invalid_character_encoding(file, line));
}

namespace {

using impl::store16;
using impl::store32;

// ---- Output operations of the descriptors ----

bool appendAsciiBytes(std::uint8_t*& cursor, std::size_t& room, const char* text,
                      std::size_t length) {
  const std::size_t n = length < room ? length : room;
  if (n == 0 && length > 0) return false;
  std::memcpy(cursor, text, n);
  cursor += n;
  room -= n;
  return true;
}

template <std::size_t Width, bool Big>
bool appendAsciiUnits(std::uint8_t*& cursor, std::size_t& room, const char* text,
                      std::size_t length) {
  const std::size_t fit = room / Width;
  const std::size_t n = length < fit ? length : fit;
  if (n == 0 && length > 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if constexpr (Width == 2) {
      store16<Big>(cursor + 2 * i, byte);
    } else {
      store32<Big>(cursor + 4 * i, byte);
    }
  }
  cursor += n * Width;
  room -= n * Width;
  return true;
}

// UTF-8 and CESU-8: all of the text or nothing.
bool appendAsciiSequences(std::uint8_t*& cursor, std::size_t& room, const char* text,
                          std::size_t length) {
  std::size_t need = length;
  for (std::size_t i = 0; i < length; ++i) need += static_cast<std::uint8_t>(text[i]) >> 7;
  if (need > room) return false;
  for (std::size_t i = 0; i < length; ++i) {
    cursor += UTF8::encode(static_cast<std::uint8_t>(text[i]), cursor);
  }
  room -= need;
  return true;
}

void fillBytes(std::uint8_t*& cursor, std::size_t& room, char c, std::size_t count) {
  const std::size_t n = count < room ? count : room;
  std::memset(cursor, static_cast<unsigned char>(c), n);
  cursor += n;
  room -= n;
}

template <std::size_t Width, bool Big>
void fillUnits(std::uint8_t*& cursor, std::size_t& room, char c, std::size_t count) {
  while (count > 0 && room >= Width) {
    appendAsciiUnits<Width, Big>(cursor, room, &c, 1);
    --count;
  }
}

void fillSequences(std::uint8_t*& cursor, std::size_t& room, char c, std::size_t count) {
  while (count > 0 && appendAsciiSequences(cursor, room, &c, 1)) --count;
}

// ---- The descriptors ----

constexpr bool BE = true;
constexpr bool LE = false;

const sp77_Encoding ENCODING_ASCII = {&sp77_EncodingType,
                                      "encodingAscii",
                                      0,
                                      &appendAsciiBytes,
                                      &impl::asciiStringInfo,
                                      &impl::asciiWholeCharacterLength,
                                      &fillBytes,
                                      1,
                                      1,
                                      {0, 0, 0, 0}};
const sp77_Encoding ENCODING_UCS2 = {&sp77_EncodingType,
                                     "encodingUCS2",
                                     20,
                                     &appendAsciiUnits<2, BE>,
                                     &impl::ucs2StringInfo,
                                     &impl::ucs2WholeCharacterLength,
                                     &fillUnits<2, BE>,
                                     2,
                                     2,
                                     {0, 0, 0, 0}};
const sp77_Encoding ENCODING_UCS2_SWAPPED = {&sp77_EncodingType,
                                             "encodingUCS2Swapped",
                                             19,
                                             &appendAsciiUnits<2, LE>,
                                             &impl::ucs2StringInfo,
                                             &impl::ucs2WholeCharacterLength,
                                             &fillUnits<2, LE>,
                                             2,
                                             2,
                                             {0, 0, 0, 0}};
const sp77_Encoding ENCODING_UTF8 = {&sp77_EncodingType,
                                     "encodingUTF8",
                                     22,
                                     &appendAsciiSequences,
                                     &impl::utf8StringInfo,
                                     &impl::utf8WholeCharacterLength,
                                     &fillSequences,
                                     0,
                                     1,
                                     {0, 0, 0, 0}};
const sp77_Encoding ENCODING_UCS4 = {&sp77_EncodingType,
                                     "encodingUCS4",
                                     23,
                                     &appendAsciiUnits<4, BE>,
                                     &impl::ucs4StringInfo,
                                     &impl::ucs4WholeCharacterLength,
                                     &fillUnits<4, BE>,
                                     4,
                                     4,
                                     {0, 0, 0, 0}};
const sp77_Encoding ENCODING_UCS4_SWAPPED = {&sp77_EncodingType,
                                             "encodingUCS4Swapped",
                                             24,
                                             &appendAsciiUnits<4, LE>,
                                             &impl::ucs4StringInfo,
                                             &impl::ucs4WholeCharacterLength,
                                             &fillUnits<4, LE>,
                                             4,
                                             4,
                                             {0, 0, 0, 0}};
const sp77_Encoding ENCODING_CESU8 = {&sp77_EncodingType,
                                      "encodingCESU8",
                                      25,
                                      &appendAsciiSequences,
                                      &impl::cesu8StringInfo,
                                      &impl::utf8WholeCharacterLength,
                                      &fillSequences,
                                      0,
                                      1,
                                      {0, 0, 0, 0}};

// The matrix index of a descriptor, from its class code; -1 for none.
std::int32_t matrixIndex(const sp77_Encoding& e) noexcept {
  switch (e.classCode) {
    case 0:
      return 0;
    case 20:
      return 1;
    case 19:
      return 2;
    case 22:
      return 3;
    case 23:
      return 4;
    case 24:
      return 5;
    case 25:
      return 6;
    default:
      return -1;
  }
}

ConvertResult publicResult(EngineResult r) noexcept {
  switch (r) {
    case ENGINE_OK:
      return CONVERT_SUCCESS;
    case ENGINE_SOURCE_INCOMPLETE:
      return CONVERT_SOURCE_INCOMPLETE;
    case ENGINE_TARGET_TOO_SMALL:
      return CONVERT_TARGET_TOO_SMALL;
    default:
      return CONVERT_ERROR;
  }
}

}  // namespace

const sp77_Encoding* encodingDescriptor(std::int32_t encoding) noexcept {
  switch (encoding) {
    case StringEncoding::Ascii:
      return &ENCODING_ASCII;
    case StringEncoding::UCS2:
      return &ENCODING_UCS2;
    case StringEncoding::UCS2_LE:
      return &ENCODING_UCS2_SWAPPED;
    case StringEncoding::UTF8:
      return &ENCODING_UTF8;
    case StringEncoding::CESU8:
      return &ENCODING_CESU8;
    case StringEncoding::UCS4:
      return &ENCODING_UCS4;
    case StringEncoding::UCS4_LE:
      return &ENCODING_UCS4_SWAPPED;
    default:
      return nullptr;
  }
}

bool stringInfo(std::int32_t encoding, const void* data, std::int64_t length, bool lengthInBytes,
                StringMeasure& measure) {
  const sp77_Encoding* descriptor = encodingDescriptor(encoding);
  if (descriptor == nullptr) {
    measure = StringMeasure{};
    measure.corrupted = true;
    return true;
  }
  return descriptor->stringInfo(data, length, lengthInBytes, measure);
}

bool stringInfo(std::int32_t encoding, const void* data, std::int64_t length, bool lengthInBytes,
                std::int64_t& characters, std::int64_t& bytes, bool& terminated, bool& corrupted,
                bool& incomplete) {
  StringMeasure measure;
  const bool result = stringInfo(encoding, data, length, lengthInBytes, measure);
  characters = measure.characters;
  bytes = measure.bytes;
  terminated = measure.terminated;
  corrupted = measure.corrupted;
  incomplete = measure.incomplete;
  return result;
}

EngineResult sp77_Encoding::convertFrom(void* out, std::size_t room, std::size_t* written,
                                        const sp77_Encoding* source, const void* sourceData,
                                        std::size_t sourceBytes, std::size_t* consumed) const {
  if (written != nullptr) *written = 0;
  if (consumed != nullptr) *consumed = 0;
  if (source == nullptr || out == nullptr || written == nullptr || consumed == nullptr ||
      (sourceData == nullptr && sourceBytes != 0)) {
    return ENGINE_MISSING_ARGUMENT;
  }
  if (room == 0) return ENGINE_TARGET_TOO_SMALL;
  const std::int32_t sourceIndex = matrixIndex(*source);
  if (sourceIndex < 0) return ENGINE_SOURCE_UNSUPPORTED;
  const std::int32_t targetIndex = matrixIndex(*this);
  if (targetIndex < 0) return ENGINE_TARGET_UNSUPPORTED;
  if (sourceBytes == 0) return ENGINE_OK;

  const auto* in = static_cast<const std::uint8_t*>(sourceData);
  std::size_t whole = 0;
  const bool cut = source->wholeCharacterLength(in, sourceBytes, whole);
  auto* target = static_cast<std::uint8_t*>(out);
  impl::Cursor cursor{in, in + whole, target, target + room};
  const EngineResult result = impl::convertPair(sourceIndex, targetIndex, cursor);
  *written = static_cast<std::size_t>(cursor.out - target);
  *consumed = static_cast<std::size_t>(cursor.in - in);
  if (result != ENGINE_OK) return result;
  return cut ? ENGINE_SOURCE_INCOMPLETE : ENGINE_OK;
}

ConvertResult convertString(std::int32_t targetEncoding, void* out, std::size_t room,
                            std::size_t* written, bool terminate, std::int32_t sourceEncoding,
                            const void* source, std::size_t sourceBytes, const void** sourceStop) {
  if (written != nullptr) *written = 0;
  if (sourceStop != nullptr) *sourceStop = source;
  const sp77_Encoding* target = encodingDescriptor(targetEncoding);
  if (target == nullptr || out == nullptr) return CONVERT_ERROR;
  auto* bytes = static_cast<std::uint8_t*>(out);
  const auto unit = static_cast<std::size_t>(target->terminatorSize);
  if (terminate) {
    if (room < unit) return CONVERT_ERROR;
    if (room == unit) {
      std::memcpy(bytes, target->terminator, unit);
      if (written != nullptr) *written = unit;
      return sourceBytes == 0 ? CONVERT_SUCCESS : CONVERT_TARGET_TOO_SMALL;
    }
    room -= unit;
  }
  std::size_t converted = 0;
  std::size_t consumed = 0;
  const EngineResult result = target->convertFrom(
      out, room, &converted, encodingDescriptor(sourceEncoding), source, sourceBytes, &consumed);
  if (terminate) {
    std::memcpy(bytes + converted, target->terminator, unit);
    converted += unit;
  }
  if (written != nullptr) *written = converted;
  if (sourceStop != nullptr) *sourceStop = static_cast<const std::uint8_t*>(source) + consumed;
  return publicResult(result);
}

std::int64_t cesu8ByteLength(std::int32_t encoding, const void* data, std::int64_t byteCount) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (byteCount < 0 || (p == nullptr && encoding != StringEncoding::CESU8)) byteCount = 0;
  const auto n = static_cast<std::size_t>(byteCount);
  std::int64_t total = 0;
  switch (encoding) {
    case StringEncoding::Ascii:
      for (std::size_t i = 0; i < n; ++i) total += p[i] < 0x80 ? 1 : 2;
      return total;
    case StringEncoding::UCS2:
    case StringEncoding::UCS2_LE:
      for (std::size_t i = 0; i + 2 <= n; i += 2) {
        const std::uint32_t unit = encoding == StringEncoding::UCS2 ? impl::load16<true>(p + i)
                                                                    : impl::load16<false>(p + i);
        total += UTF8::encodedLength(unit);
      }
      return total;
    case StringEncoding::UTF8:
      // What the conversion writes: sequences of up to three bytes as they
      // stand, a four-byte sequence as a six-byte surrogate pair.
      for (std::size_t i = 0; i < n;) {
        const std::int32_t length = UTF8::sequenceLength(p[i]);
        const std::size_t step = length == 0 ? 1 : static_cast<std::size_t>(length);
        total += length == 4 ? 6 : static_cast<std::int64_t>(step);
        i += step;
      }
      return total;
    case StringEncoding::CESU8:
      return byteCount;
    default:
      throwInvalidCharacterEncoding(__FILE__, __LINE__);
  }
}

}  // namespace support::UC
