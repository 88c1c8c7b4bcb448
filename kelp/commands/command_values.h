// What the command bodies share when they read parameters and write
// counts: every value of a parameter as a new vector, and a count as its
// decimal text.
#pragma once

#include <cstdint>

#include "kelp/base/parameter_store.h"
#include "zqt/base/sstream.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

// The values of theName in command-line order (none when it is absent).
inline zqtc::vector<zqtc::string> parameterValues(const SharedString& theName) {
  zqtc::vector<zqtc::string> aValues;
  getParameterValues(theName, aValues);
  return aValues;
}

inline zqtc::string decimalText(std::uint64_t theValue) {
  zqtc_adp::stringstream aText;
  aText << theValue;
  return aText.str();
}
