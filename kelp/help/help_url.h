// The URL under which the browser opens the help page.
#pragma once

#include "zqt/base/string.h"

namespace help {

// "file://" and thePath, then "#" and theAnchor unless theAnchor is empty.
// Every byte of the path and of the anchor outside the letters, the digits
// and "-._~/" is written as "%" and two upper-case hexadecimal digits, so
// that a path holding blanks, "#", "?", "%" or bytes beyond ASCII still
// names its file, and nothing of it reads as the anchor.
zqtc::string fileURL(const zqtc::string& thePath, const zqtc::string& theAnchor);

}  // namespace help
