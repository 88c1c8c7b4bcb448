// The JSON texts of request bodies and metadata files that the repository
// takes "as they stand" (times, activation modes, status words): written
// byte for byte, slashes included, but for the bytes that would end or
// break the string they stand in (the double quote, the backslash and the
// control characters), which are escaped as json::writeString escapes them.
#pragma once

#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace objects {

zqtc::ostream& writeRawText(zqtc::ostream& theStream, const zqtc::string& theText);

}  // namespace objects
