// Runtime error 34 for a FLOAT or DOUBLE host value that its parameter's
// type cannot take: "Conversion of parameter/column (%d) from data type %s
// to %s failed (%s)" with the text "provided number of out range '<value>'"
// (the value as the trace stream writes a double).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/translators/translator.h"

namespace ORVEX::Conversion {

// Counts a memory allocation failure instead when the text cannot be made.
void setOutOfRangeError(const Translator& translator, const TranslatorItem& item,
                        std::int32_t hostType, double value) noexcept;

}  // namespace ORVEX::Conversion
