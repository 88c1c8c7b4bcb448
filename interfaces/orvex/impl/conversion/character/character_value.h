// The start of every converter of character columns: the NULL test, the
// value length header, the ALPHANUM prefix, the start position of a
// piecewise read and trailing blanks.
//
// Character data are CESU-8: UTF-8 in which a character above U+FFFF is its
// two UTF-16 surrogates, each a three-byte sequence. An ALPHANUM value
// starts with a prefix byte: bit 7 clear, the rest is the text; bit 7 set,
// the rest are digits shown left-padded with "0" to the field length in
// bits 0-6 (digits longer than the field are shown as they are).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/conversion/conversion_records.h"

namespace ORVEX::Conversion {

// Room for the padded text of a numeric ALPHANUM value.
struct AlphanumField {
  char text[127];
};

struct CharacterText {
  const std::uint8_t* data;
  std::size_t length;
  bool done;             // nothing to convert: `result` is the converter's result
  ORVEX_Retcode result;  // ORVEX_OK for NULL (indicator -1), ORVEX_NO_DATA_FOUND
};

// Steps for every target: NULL (the indicator becomes -1), the header
// (runtime error 33 for a bad one), and for ALPHANUM columns the prefix
// (a numeric value's text is built in `field`).
CharacterText readCharacterText(const DatabaseValue& value, HostVariable& host,
                                const ConversionOptions& options, bool alphanum,
                                AlphanumField& field);

// The steps of the text targets (ASCII, UTF8, CESU8, UCS2, UCS4): with a
// start position of 2 or more the positions before it are skipped (each
// CESU-8 sequence one position; runtime error 33 for a continuation byte
// in lead position or a sequence running past the end), ORVEX_NO_DATA_FOUND
// when nothing remains; with chopBlanks (unless `ownBlankRule`, the ASCII
// target's) trailing bytes 0x20 are dropped.
void positionText(CharacterText& text, const ConversionOptions& options, bool ownBlankRule);

// The BINARY target of a character column: the start position counts bytes,
// so that a piecewise read continues where the bytes delivered before
// ended; chopBlanks drops trailing 0x20.
void positionBytes(CharacterText& text, const ConversionOptions& options);

}  // namespace ORVEX::Conversion
