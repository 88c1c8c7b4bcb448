// The long form of the client trace settings (the value of
// WYD_ORVEX_TRACEOPTS), its reader, and its rendering as the short form
// (TraceFlags, trace_flags.h).
//
// The long form is a list of items separated by ",", each a key or a key,
// "=" and a value, for example "sql=warning,SIZE=100,flush". At most 4095
// characters are read. Keys and level names are compared without regard to
// ASCII case; nothing is trimmed, so a blank belongs to the key or value it
// touches. Unknown keys are ignored and invalid values never fail: levels
// default to 15, invalid sizes become -1.
//
//   key            value                effect
//   API            level                api
//   SQL            level                sql and distribution
//   DEBUG          level                debug
//   DISTRIBUTION   level                distribution
//   PACKET         none                 packet on, packetLimit unchanged
//   PACKET         ON or UNLIMITED      packet on, packetLimit -1
//   PACKET         OFF                  packet off, packetLimit -1
//   PACKET         size                 packet on, packetLimit = size
//                                       (invalid: packet off, -1)
//   CSE, FLUSH     ignored              cse on, flush on
//   SIZE           none or empty        no change
//   SIZE           UNLIMITED or invalid fileSize -1
//   SIZE           size                 fileSize = size, at least 8192
//   OFF or NONE    ignored              everything back to the start values
//
// Pure functions on the caller's data: any thread may use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_settings.h"

namespace ORVEX {

// The result of reading a long-form text; a default-constructed record
// holds the start values.
struct ParsedTraceOptions {
  bool callTrace = false;  // never set by the long form; written as "c"
  std::int32_t api = 0;
  std::int32_t debug = 0;
  std::int32_t application = 0;  // never set by the long form; written as "G"
  std::int32_t packet = 0;       // 1: packet trace on
  std::int32_t sql = 0;
  std::int32_t distribution = 0;
  std::int64_t packetLimit = -1;  // bytes; -1: no limit
  std::int64_t fileSize = -1;     // file size limit; -1: none
  bool stopOnError = false;       // never set by the long form
  bool errorMode = false;         // never set by the long form
  std::int32_t stopCode = 0;
  std::int32_t stopCount = 0;
  std::int32_t errorCodes[TraceSettings::MAX_ERROR_CODES] = {};
  std::int32_t errorCodeCount = 0;
  std::int32_t maxOccurrences = -1;
  std::int64_t errorBufferSize =
      static_cast<std::int64_t>(TraceSettings::DEFAULT_ERROR_BUFFER_SIZE);
  bool z = false;  // never set by the long form; written as "z"
  bool cse = false;
  bool flush = false;

  // Renders the record as a TraceFlags text into `buffer` of `size` bytes
  // (cut to size - 1 characters; NUL-terminated) and returns its length.
  // Items in this order, each only when its field is set, joined by ":":
  // "c"; "A" api; "d" debug; "C"; "D" distribution; "a" sql (the "D" item
  // after it when sql is set and the levels differ, since "a" sets the
  // DISTRIBUTION level too); "z"; "F"
  // (only withValues); "G" application; "p" with packetLimit when above 0;
  // "s" fileSize when above 0; "e" stopCode and "/" stopCount when that is
  // not 0; "E" codes joined by ",", "/" errorBufferSize "/"
  // maxOccurrences. Without withValues the levels after "A", "d", "D" and
  // "a" are left out.
  std::size_t toTraceFlags(bool withValues, char* buffer, std::size_t size) const noexcept;
};

// Reads the long form `text` (NUL-terminated, or null for nothing) into
// `options`, item by item, starting from what `options` holds.
void parseTraceOptions(ParsedTraceOptions& options, const char* text) noexcept;

// The level of a level name: "NONE" 0, "FATAL" 1, "ERROR" 2, "WARNING" 3,
// "INFO" 4, "DEBUG" 15 (any case); null, empty and any other text (numbers
// included) give 15.
std::int32_t parseTraceLevel(const char* text) noexcept;
std::int32_t parseTraceLevel(const char* text, std::size_t length) noexcept;

// The size in bytes of the first `length` characters of `text`, or -1 when
// they are no size: a decimal number (read as a signed 32-bit value),
// optional blanks, optionally "K", "M" or "G" (either case; times 1024,
// 1048576, 1073741824), optionally "B" or "b", optional blanks.
std::int64_t parseTraceSize(const char* text, std::size_t length) noexcept;

}  // namespace ORVEX
