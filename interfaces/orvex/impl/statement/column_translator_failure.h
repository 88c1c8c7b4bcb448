// The report of a result column whose translator could not be built for an
// exception other than a memory shortage: runtime error index 183. The
// runtime error table keeps no row for that index, so the entry reads as
// row 0, "Unknown error" (-10899), and shows neither the column number nor
// the exception's text.
#pragma once

#include "interfaces/orvex/impl/error/error.h"

namespace ORVEX {

inline constexpr RuntimeError COLUMN_TRANSLATOR_FAILED = static_cast<RuntimeError>(183);

inline void reportColumnTranslatorFailure(Error& error, const ConnectionItem& item) noexcept {
  error.setRuntimeError(item, COLUMN_TRANSLATOR_FAILED);
}

}  // namespace ORVEX
