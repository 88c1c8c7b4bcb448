// RegExp: how the repository tool uses the regular-expression engine
// (kelp/regexp/regex.h). A RegExp is a pattern text with its compiled form,
// which copies share; it is built once and then only read.
//
// Every match is a whole-text match (the pattern must span the whole
// text, without anchors) on the tool's allocator (utils::getAllocator).
// Compile errors and the engine's step and stack errors are
// zqtc::regex_error and pass to the caller. One thread only.
#pragma once

#include <cstdint>

#include "kelp/base/rcp.h"
#include "kelp/regexp/regex.h"
#include "zqt/base/string.h"

class RegExp {
 public:
  // Compiles thePattern (ECMAScript grammar).
  explicit RegExp(const zqtc::string& thePattern);

  // True when the whole text matches.
  bool matches(const zqtc::string& theText) const;
  // The text of capture group theGroup (from 1) of the whole-text match,
  // empty for a group that took no part. Fails with "String: " text " does
  // not match." when the text does not match, with "Invalid position" for
  // group 0, and with the template library's out-of-range error for a
  // group beyond the last.
  zqtc::string getSubMatch(const zqtc::string& theText, std::uint32_t theGroup) const;
  // The pattern text (the ignore rules show it in their debug output).
  const zqtc::string& getPattern() const noexcept { return itsPattern; }

 private:
  RCP<zqt::regex> itsRegExp;
  zqtc::string itsPattern;
};
