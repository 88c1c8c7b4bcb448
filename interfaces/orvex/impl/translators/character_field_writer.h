// GenericTranslator: writes character values as STRING fields (type code
// 29, CESU-8 bytes) into the parameters part, whole or piece by piece.
//
// Every length is checked before a byte is written: a value that fails
// leaves the row as it was (no field added, none left open). Results:
// ORVEX_OK; ORVEX_NOT_OK with a runtime error on the item; ORVEX_BUFFER_FULL
// when the part has no room for a new value (no error; the caller starts a
// new request).
//
// Appending (`append`) extends the last value written into the row: the
// value must have been started in the 6-byte header form (`longForm`) and
// nothing may have been written behind it; its 32-bit length is rewritten
// in place. A piece that breaks either rule, or does not fit, fails with
// runtime error 32, which names the given host type for the copying
// writers (fastAddCharacterData and its two) and "BINARY" for
// addCharacterData, whatever its source encoding.
//
// Each writer below opens a method trace entry of its own name
// ("GenericTranslator::addCharacterData", ...) and traces its result.
#pragma once

#include <cstdint>
#include <cstring>

#include "interfaces/orvex/impl/translators/cesu8_conversion.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion::GenericTranslator {

// The type code of every character value.
inline constexpr std::uint8_t STRING_TYPE_CODE = 29;

// The longest value whose STRING field has the 2-byte header (type code
// and a one-byte length).
inline constexpr std::uint64_t SHORT_VALUE_LENGTH = 245;

// Copies `n` bytes and tells whether every one is below 0x80.
inline bool copySevenBit(std::uint8_t* to, const std::uint8_t* from, std::size_t n) noexcept {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + i, sizeof word);
    std::memcpy(to + i, &word, sizeof word);
    seen |= word;
  }
  for (; i < n; ++i) {
    to[i] = from[i];
    seen |= from[i];
  }
  return (seen & 0x8080808080808080u) == 0;
}

// A new value of `length` bytes (at most SHORT_VALUE_LENGTH) that is 7-bit
// text, and so its own CESU-8, written as a finished STRING field in one
// pass, as addCharacterData and fastAdd7BitData write it: true. False,
// with the row as it was, when a field is open, the field does not fit
// the room, a byte is 0x80 or above, or (`refuseTrailingBlank`) the value
// ends in a blank; the caller then takes the value the long way, which
// gives the result of each of these.
inline bool addShortSevenBitValue(ParametersPart& part, const std::uint8_t* data,
                                  std::uint64_t length, bool refuseTrailingBlank) noexcept {
  std::uint8_t* header = part.getHeader();
  if (header == nullptr || length > SHORT_VALUE_LENGTH || part.currentDataLength != 0 ||
      std::uint64_t{part.usedLength} + 2 + length > part.getRoom()) {
    return false;
  }
  if (refuseTrailingBlank && length != 0 && data[length - 1] == 0x20) return false;
  // Room for it: the row lies behind the buffer length. (Bytes written
  // behind the row before a refusal are free room.)
  std::uint8_t* at = header + Communication::Protocol::PartHeader::SIZE +
                     static_cast<std::uint32_t>(part.getBufferLength()) + part.usedLength;
  if (!copySevenBit(at + 2, data, static_cast<std::size_t>(length))) return false;
  at[0] = STRING_TYPE_CODE;
  at[1] = static_cast<std::uint8_t>(length);
  part.lastValueStart = part.usedLength;
  part.lastValueLength = static_cast<std::uint32_t>(length);
  part.usedLength += static_cast<std::uint32_t>(2 + length);
  return true;
}

// Converts [begin, end) of `source` into CESU-8 and writes it: error 67 for
// 2^31 bytes or more; a new value through addParameter (error 33 when a
// field is open); `finish` closes it; `checkTrailingBlank` runs
// checkTrailingBlankChopped on the converted bytes (the value is dropped
// when it reports).
ORVEX_Retcode addCharacterData(const Translator& translator, ParametersPart& part,
                               const TranslatorItem& item, SourceEncoding source,
                               const std::uint8_t* begin, const std::uint8_t* end, bool finish,
                               bool append, bool longForm, bool checkTrailingBlank);

// The same for bytes that need no conversion (7-bit text, CESU-8):
// `hostType` names the source in messages.
ORVEX_Retcode fastAddCharacterData(const Translator& translator, ParametersPart& part,
                                   const TranslatorItem& item, const void* data,
                                   std::int64_t length, std::int32_t hostType, bool finish,
                                   bool append, bool longForm);
// fastAddCharacterData for 7-bit text.
ORVEX_Retcode fastAdd7BitData(const Translator& translator, ParametersPart& part,
                              const TranslatorItem& item, const void* data, std::int64_t length,
                              std::int32_t hostType, bool finish, bool append, bool longForm);
// fastAddCharacterData for CESU-8 host data, copied without a check.
ORVEX_Retcode fastAddCESU8Data(const Translator& translator, ParametersPart& part,
                               const TranslatorItem& item, const void* data, std::int64_t length,
                               bool finish, bool append, bool longForm);

// After chopping should have removed trailing blanks: when the check
// applies (business-suite SQL mode ever set, the connection's or the
// translator's CHOPBLANKSINPUT) and the converted bytes end in 0x20, adds
// runtime error 210 with the connection's facts and the value (text and
// hexadecimal of its first 200 bytes) and returns true.
bool checkTrailingBlankChopped(const Translator& translator, const TranslatorItem& item,
                               const std::uint8_t* converted, std::uint64_t length,
                               SourceEncoding source, const std::uint8_t* begin,
                               const std::uint8_t* end, bool sevenBit);

}  // namespace ORVEX::Conversion::GenericTranslator
