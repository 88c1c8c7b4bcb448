// Path names of the system layer.
#include "kelp/base/sys_paths.h"

#include <cerrno>

#include "kelp/base/path_debugging.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/utils.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "zqt/base/vector.h"

namespace sys {

namespace {

// The position of the last '/', or npos.
zqtc::string::size_type lastSlash(const zqtc::string& thePath) { return thePath.rfind('/'); }

}  // namespace

void normalizePath(const zqtc::string& thePath, zqtc::string& theResult) {
  zqtc::string aResult(thePath);
  for (zqtc::string::size_type i = aResult.find('\\'); i != zqtc::string::npos;
       i = aResult.find('\\', i + 1)) {
    aResult.replace(i, 1, "/", 1);
  }
  theResult = aResult;
}

bool isAbsolutePath(const zqtc::string& thePath) noexcept {
  return !thePath.empty() && thePath[0] == '/';
}

void getDirPart(const zqtc::string& thePath, zqtc::string& theResult) {
  // Asked once a file by a status: counted, not timed.
  PerfTrace::countInstant("sys::getDirPart()");
  // The last separator of either kind is the normalised path's last '/':
  // only the part before it is copied and normalised.
  zqtc::string::size_type aSlash = thePath.size();
  while (aSlash > 0 && thePath[aSlash - 1] != '/' && thePath[aSlash - 1] != '\\') --aSlash;
  if (aSlash == 0) {
    theResult.clear();
    return;
  }
  theResult.assign(thePath.data(), aSlash - 1);
  for (zqtc::string::size_type i = theResult.find('\\'); i != zqtc::string::npos;
       i = theResult.find('\\', i + 1)) {
    theResult.replace(i, 1, "/", 1);
  }
}

void getFilePart(const zqtc::string& thePath, zqtc::string& theResult) {
  zqtc::string aPath;
  normalizePath(thePath, aPath);
  const zqtc::string::size_type aSlash = lastSlash(aPath);
  theResult = aSlash == zqtc::string::npos ? aPath : aPath.substr(aSlash + 1);
}

void getBaseName(const zqtc::string& thePath, zqtc::string& theResult) {
  zqtc::string aPath;
  normalizePath(thePath, aPath);
  if (aPath.size() < 2) return;
  zqtc::string::size_type anEnd = aPath.size();
  if (aPath[anEnd - 1] == '/') {
    const zqtc::string::size_type aPrevious = aPath.rfind('/', anEnd - 2);
    if (aPrevious == zqtc::string::npos) {
      theResult = aPath;
      return;
    }
    theResult = aPath.substr(aPrevious + 1, anEnd - 1 - (aPrevious + 1));
    return;
  }
  const zqtc::string::size_type aSlash = lastSlash(aPath);
  theResult = aSlash == zqtc::string::npos ? aPath : aPath.substr(aSlash + 1);
}

void getParentDir(const zqtc::string& thePath, zqtc::string& theResult) {
  const PerfTrace::Scope aTraceScope("sys::getParentDir()");
  zqtc::string aPath;
  normalizePath(thePath, aPath);
  for (zqtc::string::size_type i = aPath.size(); i > 1; --i) {
    if (aPath[i - 1] == '/') {
      theResult = aPath.substr(0, i - 1);
      return;
    }
  }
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

void withTrailingSlash(const zqtc::string& thePath, zqtc::string& theResult) {
  zqtc::string aPath;
  normalizePath(thePath, aPath);
  if (!aPath.empty() && aPath[aPath.size() - 1] != '/') aPath.push_back('/');
  theResult = aPath;
}

void relativeToAbsoluteName(const zqtc::string& theRelativeName, const zqtc::string& theBase,
                            zqtc::string& theResult) {
  zqtc::string aBase;
  zqtc::string aName;
  withTrailingSlash(theBase, aBase);
  normalizePath(theRelativeName, aName);
  theResult = aBase + aName;
}

void makeFileName(const zqtc::string& theDirectory, const zqtc::string& theName,
                  const zqtc::string& theExtension, zqtc::string& theResult) {
  zqtc::string aResult;
  concatPath(theDirectory, theName, aResult);
  if (!theExtension.empty()) {
    aResult.push_back('.');
    aResult.append(theExtension);
  }
  theResult = aResult;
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

void resolvePath(const zqtc::string& thePath, zqtc::string& theResult) {
  zqtc::vector<zqtc::string> aComponents;
  utils::split(thePath, '/', aComponents);
  zqtc::vector<zqtc::string> aResolvedPathComponents;
  for (const zqtc::string& aComponent : aComponents) {
    if (aComponent == ".") continue;
    if (aComponent == "..") {
      if (aResolvedPathComponents.empty()) {
        KELP_FAIL("!aResolvedPathComponents.empty()",
                  "Failed to resolve path: \"" << thePath << "\"");
      }
      aResolvedPathComponents.pop_back();
      continue;
    }
    aResolvedPathComponents.push_back(aComponent);
  }
  utils::join(aResolvedPathComponents, '/', theResult);
}

void getPathPrefixes(const zqtc::string& thePath, zqtc::set<zqtc::string>& thePrefixes) {
  zqtc::string aRest;
  normalizePath(thePath, aRest);
  zqtc::string aPrefix;
  while (!aRest.empty()) {
    const zqtc::pair<zqtc::string, zqtc::string> aSplit = utils::splitFirst(aRest, '/');
    aPrefix.append(aSplit.first);
    if (!aPrefix.empty()) thePrefixes.insert(aPrefix);
    aPrefix.push_back('/');
    aRest = aSplit.second;
  }
}

void getRealPath(const zqtc::string& thePath, zqtc::string& theResult) {
  debugPathLine("getRealPath 1 (theDirName): ", thePath);
  zqtc::string aPath;
  normalizePath(thePath, aPath);
  if (!isAbsolutePath(aPath)) {
    zqtc::string aCurrent;
    getCurrentDirectory(aCurrent);
    concatPath(aCurrent, aPath, aPath);
  }
  zqtc::vector<zqtc::string> aComponents;
  utils::split(aPath, '/', aComponents);
  zqtc::vector<zqtc::string> aKept;
  for (const zqtc::string& aComponent : aComponents) {
    if (aComponent.empty() || aComponent == ".") continue;
    if (aComponent == "..") {
      if (!aKept.empty()) aKept.pop_back();
      continue;
    }
    aKept.push_back(aComponent);
  }
  zqtc::string aResult;
  for (const zqtc::string& aComponent : aKept) {
    aResult.push_back('/');
    aResult.append(aComponent);
  }
  if (aResult.empty()) aResult = "/";
  theResult = aResult;
  debugPathLine("getRealPath 2 (done; theRealPath): ", theResult);
}

void getCurrentDirectory(zqtc::string& theResult) {
  zqtc::vector<char> aBuffer;
  for (std::size_t aSize = 1024;; aSize *= 2) {
    aBuffer.resize(aSize);
    const int anError = platform::current_directory(aBuffer.begin(), aSize);
    if (anError == 0) break;
    if (anError != ERANGE || aSize > (std::size_t{1} << 24)) {
      KELP_FAIL("aCurrentDirWSize0 > 0", "Unable to determine current directory.");
    }
  }
  normalizePath(zqtc::string(aBuffer.data()), theResult);
}

std::uint32_t getTickCount() {
  const std::uint64_t aCounter = platform::monotonic_counter();
  const std::uint64_t aFrequency = platform::counter_frequency();
  const std::uint64_t aMilliseconds =
      aCounter / aFrequency * 1000 + aCounter % aFrequency * 1000 / aFrequency;
  return static_cast<std::uint32_t>(aMilliseconds);
}

}  // namespace sys
