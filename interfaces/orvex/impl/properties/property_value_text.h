// Reading a property value as the maps' users mean it, whatever encoding the
// application stored it in: as a word ("TRUE", "OFF") or as a text that
// holds a marker. Numbers are read by the typed readers
// (property_readers.h).
//
// Rules this file keeps:
// * The value is read character by character in its own encoding (ASCII,
//   UTF-8 and CESU-8 byte by byte, UCS-2 and UCS-4 unit by unit in their
//   byte order), so "TRUE" in UCS-2 reads as "TRUE". A character above
//   U+007F matches no ASCII letter or digit.
// * Letters are compared in any case (a-z against A-Z only).
// * Nothing allocates or raises; any thread may read a value it owns.
#pragma once

#include "interfaces/orvex/impl/text/encoded_string.h"

namespace ORVEX::PropertyValueText {

// Whether the text equals `word` (8-bit, zero-terminated), letters in any
// case.
bool equalsIgnoreCase(const EncodedString& value, const char* word) noexcept;

// One of PropertyReaders::TRUE_WORDS ("1", "TRUE", "YES").
bool isTrue(const EncodedString& value) noexcept;
// One of PropertyReaders::OFF_WORDS ("0", "OFF", "NO", "FALSE").
bool isOff(const EncodedString& value) noexcept;

// Whether every character is printable 7-bit ASCII (20-7E); true for the
// empty text. A byte of a UTF-8 or CESU-8 sequence lies above 7E, so such a
// character never passes.
bool isPrintableAscii(const EncodedString& value) noexcept;

// Whether `marker` (8-bit, zero-terminated, not empty) occurs anywhere in
// the text, letters in any case.
bool containsIgnoreCase(const EncodedString& value, const char* marker) noexcept;

}  // namespace ORVEX::PropertyValueText
