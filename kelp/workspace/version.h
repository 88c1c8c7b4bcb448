// The two version texts of the repository tool, three dot-separated
// numbers each: the tool's own and the client format version that marks
// the layout of the workspace files; and Version, the record they are read
// into to be compared (by their major numbers alone) or printed.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

// "0001.0001.0003"
const zqtc::string& getToolVersion();
// "0001.0001.0000"
const zqtc::string& getClientFormatVersion();

class Version {
 public:
  // Reads three parts separated by '.' (a trailing '.' adds no part): each
  // gives its leading decimal number (blanks and a sign allowed; a part
  // that begins with none gives 0). Another number of parts fails with
  // "Bad version: " theText ", expected version of the format: ...".
  explicit Version(const zqtc::string& theText);

  std::int32_t getMajor() const noexcept { return itsMajor; }
  std::int32_t getMinor() const noexcept { return itsMinor; }
  std::int32_t getMicro() const noexcept { return itsMicro; }
  // major.minor.micro in plain decimal: "0001.0001.0003" gives 1.1.3.
  void toString(zqtc::string& theText) const;

 private:
  std::int32_t itsMajor;
  std::int32_t itsMinor;
  std::int32_t itsMicro;
};
