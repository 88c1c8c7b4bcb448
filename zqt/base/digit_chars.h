// The choice of digit table for integer-to-text conversions: the upper- or
// lower-case table of zqt/base/number_text.h ("0123456789ABCDEFX" or
// "0123456789abcdefx", the hexadecimal prefix letter at index 16).
#pragma once

#include "zqt/base/number_text.h"

namespace zqtc::impl {

// The upper-case table when `upper` is set, else the lower-case one.
inline const char* digit_chars(bool upper) noexcept {
  return upper ? digit_chars_upper() : digit_chars_lower();
}

}  // namespace zqtc::impl
