// The numbered debugging lines of the path functions: with the flag
// parameter debugPaths set, each is written to standard output as the label
// (such as "getTempDir 2 (theTempDir): "), the value and a line end that
// flushes; without it nothing is written. Truth values show as 1 or 0,
// numbers in decimal.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace sys {

bool isDebuggingPaths();
void debugPathLine(const char* theLabel, const zqtc::string& theValue);
void debugPathLine(const char* theLabel, std::uint64_t theValue);
void debugPathLine(const char* theLabel, bool theValue);
// A line without a value, such as "isFileInDir 4 (done; aDirPart ==
// theDirName)".
void debugPathLine(const char* theLabel);

}  // namespace sys
