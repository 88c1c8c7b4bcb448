// The value errors of the numeric conversions of parameters, shared by the
// translators that refuse a number (numeric, DECIMAL, fixed-point):
//
// * setOutOfRangeError: runtime error 34 "Conversion of parameter/column
//   (%d) from data type %s to %s failed (%s)" with the detail
//   "provided number of out range '<value>'"; the value written by the
//   kind of its overload: integers in decimal, floats widened to double and
//   doubles in the printf "%g" form (six significant digits; "nan", "inf",
//   "-inf"), a text whole, a Decimal128 in its trace form (0.12345E5).
// * setInvalidNumberArgumentError: runtime error 39 "... (invalid number:
//   not a valid number string '%s')" quoting the text as the application
//   wrote it (UTF-8 from a UTF-8 host, else the CESU-8 bytes as they stand;
//   cut past 1,024 bytes), or 38 without the text when memory for the copy
//   runs out.
//
// The messages name the translator's parameter index, the host type given
// and the translator's SQL type. None raises: a memory shortage while a
// message is built is counted as a memory allocation failure instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/decimal/decimal128.h"
#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, std::int64_t value) noexcept;
void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, std::uint64_t value) noexcept;
void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, double value) noexcept;
void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, float value) noexcept;
// `text` is `length` bytes (no terminator needed).
void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, const char* text, std::size_t length) noexcept;
void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, const Decimal128& value) noexcept;

void setInvalidNumberArgumentError(const Translator& translator, const TranslatorItem& item,
                                   std::int32_t hostType, const void* text,
                                   std::uint64_t length) noexcept;

}  // namespace ORVEX::Conversion
