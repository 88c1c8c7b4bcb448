// What a failure message says after "System error code: ": the number the
// system gave, then its text and the path the failed call was about, so
// that a user needs no table of numbers to see what went wrong where.
//
// The path is shown absolute; for "no such file or directory" it is the
// first component of the path that does not exist (the missing parent
// directory rather than the file that could not be made in it). One thread
// only (it may read the current directory).
#pragma once

#include "zqt/base/string.h"

namespace sys {

// theCode + " (" + the system's text + ": \"" + the path + "\")".
zqtc::string systemError(int theCode, const zqtc::string& thePath);
// The same for a program that could not be started: a name without '/' is
// shown as given, since it was looked for along PATH.
zqtc::string programError(int theCode, const zqtc::string& theProgram);

}  // namespace sys
