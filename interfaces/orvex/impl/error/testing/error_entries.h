// Test support: what an error object holds, as plain values a test can
// compare: the code of every entry in order, and the text of the current
// one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"

namespace ORVEX::testing {

inline std::vector<std::int32_t> errorCodesOf(const Error& error) {
  std::vector<std::int32_t> out;
  for (std::uint64_t i = 0; i < error.getErrorCount(); ++i) {
    out.push_back(error.getErrorCode(static_cast<std::int64_t>(i)));
  }
  return out;
}

// Empty when there is no current entry.
inline std::string currentErrorText(const Error& error) {
  const char* text = error.getErrorText();
  return text == nullptr ? "" : text;
}

}  // namespace ORVEX::testing
