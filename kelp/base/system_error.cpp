#include "kelp/base/system_error.h"

#include <cerrno>

#include "kelp/base/sys_paths.h"
#include "platform/directory.h"
#include "platform/system_error_text.h"
#include "zqt/base/sstream.h"

namespace sys {

namespace {

// The path against the current directory; as given when that cannot be
// read (the message must not fail in its turn).
zqtc::string absolutePath(const zqtc::string& thePath) {
  if (isAbsolutePath(thePath)) return thePath;
  char aCurrent[4096];
  if (platform::current_directory(aCurrent, sizeof aCurrent) != 0) return thePath;
  return zqtc::string(aCurrent) + "/" + thePath;
}

// theCode, the system's text and thePath as it stands.
zqtc::string describe(int theCode, const zqtc::string& thePath) {
  char aText[256];
  if (!platform::system_error_text(theCode, aText, sizeof aText)) aText[0] = '\0';
  zqtc_adp::stringstream aMessage;
  aMessage << theCode << " (" << (aText[0] != '\0' ? aText : "unknown error") << ": \"" << thePath
           << "\")";
  return aMessage.str();
}

}  // namespace

zqtc::string systemError(int theCode, const zqtc::string& thePath) {
  zqtc::string aPath = absolutePath(thePath);
  if (theCode == ENOENT) {
    for (;;) {
      const zqtc::string::size_type aSlash = aPath.rfind('/');
      if (aSlash == zqtc::string::npos || aSlash == 0) break;
      const zqtc::string aParent = aPath.substr(0, aSlash);
      if (platform::directory_exists(aParent.c_str())) break;
      aPath = aParent;
    }
  }
  return describe(theCode, aPath);
}

zqtc::string programError(int theCode, const zqtc::string& theProgram) {
  if (theProgram.find('/') == zqtc::string::npos) return describe(theCode, theProgram);
  return systemError(theCode, theProgram);
}

}  // namespace sys
