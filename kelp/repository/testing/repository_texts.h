// Small conversions of the repository tests: the bytes of a zqtc string as
// a std::string (zero bytes included), the texts of attachment vectors, new
// shared attachment strings, and the written form of a value.
#pragma once

#include <string>
#include <vector>

#include "kelp/base/rcp.h"
#include "kelp/repository/repository_message.h"
#include "zqt/base/sstream.h"
#include "zqt/base/string.h"

namespace kelp_testing {

inline std::string bytes(const zqtc::string& theText) {
  return std::string(theText.data(), theText.size());
}

inline RCP<zqtc::string> shared(const std::string& theBytes) {
  return RCP<zqtc::string>(new zqtc::string(theBytes.data(), theBytes.size()));
}

inline std::vector<std::string> parts(const RepositoryAccess::Attachments& theParts) {
  std::vector<std::string> aParts;
  for (const RCP<zqtc::string>& aPart : theParts) aParts.push_back(bytes(*aPart));
  return aParts;
}

// What theWrite writes into a string stream.
template <class TheWrite>
std::string written(TheWrite&& theWrite) {
  zqtc_adp::stringstream aText;
  theWrite(aText);
  return bytes(aText.str());
}

}  // namespace kelp_testing
