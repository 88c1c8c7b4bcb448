// The string analysis and the whole-character rule of each encoding, the
// `stringInfo` and `wholeCharacterLength` operations of the descriptors.
// Internal to interfaces/orvex/impl/text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/text/unicode_conversion.h"

namespace support::UC::impl {

bool asciiStringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                     StringMeasure& measure);
bool ucs2StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                    StringMeasure& measure);
bool ucs4StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                    StringMeasure& measure);
bool utf8StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                    StringMeasure& measure);
bool cesu8StringInfo(const void* data, std::int64_t length, bool lengthInBytes,
                     StringMeasure& measure);

bool asciiWholeCharacterLength(const std::uint8_t* data, std::size_t n, std::size_t& aligned);
bool ucs2WholeCharacterLength(const std::uint8_t* data, std::size_t n, std::size_t& aligned);
bool ucs4WholeCharacterLength(const std::uint8_t* data, std::size_t n, std::size_t& aligned);
// UTF-8 and CESU-8.
bool utf8WholeCharacterLength(const std::uint8_t* data, std::size_t n, std::size_t& aligned);

}  // namespace support::UC::impl
