// Path joining of the system layer.
#include "kelp/command_line/sys.h"

namespace sys {

void normalizePath(const zqtc::string& thePath, zqtc::string& theResult) {
  zqtc::string aResult(thePath);
  for (zqtc::string::size_type i = aResult.find('\\'); i != zqtc::string::npos;
       i = aResult.find('\\', i + 1)) {
    aResult.replace(i, 1, "/", 1);
  }
  theResult = aResult;
}

void concatPath(const zqtc::string& theDirectory, const zqtc::string& theName,
                zqtc::string& theResult) {
  zqtc::string aDirectory;
  zqtc::string aName;
  normalizePath(theDirectory, aDirectory);
  normalizePath(theName, aName);
  if (!aDirectory.empty() && (aDirectory.size() == 1 || aDirectory[aDirectory.size() - 1] != '/')) {
    aDirectory.push_back('/');
  }
  aDirectory.append(aName);
  theResult = aDirectory;
}

void makeStampedFileName(const zqtc::string& theDirectory, const zqtc::string& theBaseName,
                         const zqtc::string& theExtension, bool theAddTickCount,
                         zqtc::string& theResult) {
  zqtc::string aName(theBaseName);
  if (theAddTickCount) {
    char aTicks[16];
    std::uint32_t aValue = getTickCount();
    int aLength = 0;
    do {
      aTicks[aLength++] = static_cast<char>('0' + aValue % 10);
      aValue /= 10;
    } while (aValue != 0);
    aName.push_back('_');
    while (aLength > 0) aName.push_back(aTicks[--aLength]);
  }
  aName.push_back('.');
  aName.append(theExtension);
  concatPath(theDirectory, aName, theResult);
}

}  // namespace sys
