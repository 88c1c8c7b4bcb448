// The conversion engine of the connectivity library: measuring raw
// character data and converting it between the seven encodings of
// ORVEX_StringEncodingType (ASCII, UCS-2 and UCS-4 in both byte orders,
// UTF-8, CESU-8).
//
// Rules every operation keeps:
// * Every reader takes the end of its input and every writer the end of its
//   output, and neither looks past them. A character that does not fit is
//   not written: converters write whole characters only (a UTF-16
//   surrogate pair, in UCS-2 or CESU-8, counts as one) and report how far
//   they got, so callers can continue or report truncation.
// * ASCII is 8-bit text: a byte 80-FF is U+0080-U+00FF. A character that
//   ASCII cannot hold becomes "?" (3F), which is no error.
// * No allocation, no state: the descriptors and the pair table are
//   constant, and every function may run on any number of threads.
// Failures are results, never exceptions; of the functions here only
// cesu8ByteLength raises invalid_character_encoding (EncodedString raises it
// for the encodings its operations do not support).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "zqt/base/error_definition.h"
#include "zqt/base/stdexcept.h"

namespace support::UC {

ZQTC_ERROR_DEFINITION(ERR_SUPPORT_INVALID_CHARACTER_ENCODING, 200901, "Invalid character encoding")

// Raised for an encoding an operation does not support. Serialised, it
// reads back as a zqtc::runtime_error.
class invalid_character_encoding
    : public zqtc::typed_exception<invalid_character_encoding, zqtc::runtime_error,
                                   zqtc::exception_index::runtime_error> {
 public:
  invalid_character_encoding(const char* file, std::int32_t line) noexcept
      : typed_exception(file, line, ERR_SUPPORT_INVALID_CHARACTER_ENCODING()) {}
  explicit invalid_character_encoding(zqtc::impl::empty_exception_t e) noexcept
      : typed_exception(e) {}
};

// Raises invalid_character_encoding at `file`:`line`.
[[noreturn]] void throwInvalidCharacterEncoding(const char* file, std::int32_t line);

// Results of the pair converters and of sp77_Encoding::convertFrom.
enum EngineResult : std::int32_t {
  ENGINE_OK = 0,                 // all source characters converted
  ENGINE_SOURCE_INCOMPLETE = 1,  // the source ends inside a character
  ENGINE_SOURCE_INVALID = 2,     // invalid source data; stopped before it
  ENGINE_TARGET_TOO_SMALL = 3,   // stopped before the first character that does not fit
  // Unknown source, pair not supported, or a character the pair cannot carry.
  ENGINE_SOURCE_UNSUPPORTED = 5,
  ENGINE_TARGET_UNSUPPORTED = 6,  // unknown target or pair not supported
  ENGINE_MISSING_ARGUMENT = 7,
};

// Results of convertString, the form the rest of the library uses.
enum ConvertResult : std::int32_t {
  CONVERT_SUCCESS = 0,
  CONVERT_SOURCE_INCOMPLETE = 1,
  CONVERT_ERROR = 2,  // invalid data, an unsupported pair, or no room for the terminator
  CONVERT_TARGET_TOO_SMALL = 3,
};

// What the string analysis found, counted before the point where it
// stopped; a zero character ends the text and is not counted.
struct StringMeasure {
  std::int64_t characters = 0;
  std::int64_t bytes = 0;
  bool terminated = false;  // a zero character ended the text
  bool corrupted = false;   // malformed data ended the analysis
  bool incomplete = false;  // a character ran past the given count
};

// The class record every descriptor refers to; the formatted output engine
// recognises a descriptor by it.
struct sp77_TypeRecord {
  const char* name;  // "sp77_Encoding"
};
extern const sp77_TypeRecord sp77_EncodingType;

// One static, read-only record per encoding.
struct sp77_Encoding {
  // Writes the `length` bytes of 8-bit text at `text` at `cursor`, advancing
  // it and reducing `room` (bytes) by what was written. Returns false on
  // failure: nothing fits (ASCII, UCS-2, UCS-4, which otherwise write what
  // fits), or the whole text does not fit (UTF-8, CESU-8, which then write
  // nothing).
  using AppendAscii = bool (*)(std::uint8_t*& cursor, std::size_t& room, const char* text,
                               std::size_t length);
  // The string analysis (see stringInfo below) of `data`; `length` -1 means
  // zero-terminated. Returns corrupted || incomplete.
  using StringInfo = bool (*)(const void* data, std::int64_t length, bool lengthInBytes,
                              StringMeasure& measure);
  // Cuts the byte count `n` of `data` back to whole characters into
  // `aligned`; true when bytes were cut.
  using WholeCharacterLength = bool (*)(const std::uint8_t* data, std::size_t n,
                                        std::size_t& aligned);
  // Writes as many of `count` copies of the 8-bit character `c` as fit.
  using FillChar = void (*)(std::uint8_t*& cursor, std::size_t& room, char c, std::size_t count);

  const sp77_TypeRecord* classReference;
  const char* name;  // "encodingAscii", "encodingUCS2", ...
  std::int32_t
      classCode;  // 0 ASCII, 20 UCS-2 BE, 19 UCS-2 LE, 22 UTF-8, 23/24 UCS-4 BE/LE, 25 CESU-8
  AppendAscii appendAscii;
  StringInfo stringInfo;
  WholeCharacterLength wholeCharacterLength;
  FillChar fillChar;
  std::int32_t fixedCharacterSize;  // 1, 2 or 4; 0 for UTF-8 and CESU-8
  std::int32_t terminatorSize;      // bytes of the encoded zero character: 1, 2 or 4
  std::uint8_t terminator[4];

  // Converts `sourceBytes` bytes of `source` text into `out` (room `room`
  // bytes) in this encoding, writing no terminator. `written` and
  // `consumed` receive the bytes written and read (whole characters). A
  // source ending inside a character converts what comes before it and
  // gives ENGINE_SOURCE_INCOMPLETE. Missing arguments give
  // ENGINE_MISSING_ARGUMENT; a room of 0 gives ENGINE_TARGET_TOO_SMALL.
  EngineResult convertFrom(void* out, std::size_t room, std::size_t* written,
                           const sp77_Encoding* source, const void* sourceData,
                           std::size_t sourceBytes, std::size_t* consumed) const;

  // The formatted output engine with this descriptor as output encoding
  // (interfaces/orvex/impl/text/format_engine.h).
  std::int32_t format(void* buffer, std::size_t size, const char* text, va_list args) const;
};

// The descriptor of an ORVEX_StringEncodingType value: 1 ASCII, 2 UCS-2 BE,
// 3 UCS-2 LE, 4 UTF-8, 5 CESU-8, 8 UCS-4 BE, 9 UCS-4 LE; null otherwise.
const sp77_Encoding* encodingDescriptor(std::int32_t encoding) noexcept;

// Measures `data` by the analysis of `encoding`. `length` -1 means
// zero-terminated, else it counts bytes (lengthInBytes) or characters. The
// text ends at a zero character, before malformed data (UTF-8, CESU-8:
// corrupted), before a character that would run past the count
// (incomplete), and at whole units (UCS-2, UCS-4: incomplete for a partial
// unit). Returns corrupted || incomplete; an encoding without descriptor
// counts nothing and reports corrupted.
bool stringInfo(std::int32_t encoding, const void* data, std::int64_t length, bool lengthInBytes,
                std::int64_t& characters, std::int64_t& bytes, bool& terminated, bool& corrupted,
                bool& incomplete);
bool stringInfo(std::int32_t encoding, const void* data, std::int64_t length, bool lengthInBytes,
                StringMeasure& measure);

// Converts `sourceBytes` bytes of `source` from `sourceEncoding` into `out`
// (room `room` bytes) in `targetEncoding`. With `terminate`, one zero unit
// of the target follows the converted bytes (also after a failed
// conversion) and counts in `written`; a room below one unit gives
// CONVERT_ERROR with nothing written; a room of exactly one unit receives
// only the terminator (CONVERT_SUCCESS for an empty source, else
// CONVERT_TARGET_TOO_SMALL). `written` and `sourceStop` (source plus the
// bytes consumed) may be null.
ConvertResult convertString(std::int32_t targetEncoding, void* out, std::size_t room,
                            std::size_t* written, bool terminate, std::int32_t sourceEncoding,
                            const void* source, std::size_t sourceBytes, const void** sourceStop);

// The longest prefix of at most n of the `total` bytes of text at `data`
// in `encoding` that ends on a character boundary: UCS-2 and UCS-4 at whole
// units, UTF-8 and CESU-8 before a lead byte, and never between the two
// halves of a surrogate pair (UCS-2, CESU-8). Reads no byte at or past
// `total`. For truncated copies into a caller's buffer.
std::size_t wholeCharacterPrefix(std::int32_t encoding, const std::uint8_t* data, std::size_t total,
                                 std::size_t n) noexcept;

// The bytes `byteCount` bytes of `data` need in CESU-8, as the conversion
// writes them: ASCII 1 or 2 per byte; UCS-2 1 to 3 per unit; UTF-8 a
// sequence of up to three bytes as it stands (1, 2 or 3) and 6 for a
// four-byte sequence; CESU-8 the count itself. Any other encoding raises
// invalid_character_encoding.
std::int64_t cesu8ByteLength(std::int32_t encoding, const void* data, std::int64_t byteCount);

}  // namespace support::UC
