// Directory relations of the system layer, with their two caches.
#include "kelp/base/sys_relations.h"

#include "kelp/base/path_debugging.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/rcp.h"
#include "kelp/base/sys_paths.h"
#include "kelp/base/utils.h"
#include "zqt/base/map.h"
#include "zqt/base/vector.h"

namespace sys {

namespace {

using RelativeNameCache = zqtc::map<zqtc::string, zqtc::string>;
using SubDirCache = zqtc::map<zqtc::string, bool>;

RelativeNameCache& relativeNameCache() {
  static const RCP<RelativeNameCache> aCache(new RelativeNameCache());
  return *aCache;
}

SubDirCache& subDirCache() {
  static const RCP<SubDirCache> aCache(new SubDirCache());
  return *aCache;
}

zqtc::string cacheKey(const zqtc::string& theFirst, const zqtc::string& theSecond) {
  return "(" + theFirst + ")(" + theSecond + ")";
}

// theName from thePosition on, a '/' standing exactly there skipped.
zqtc::string below(const zqtc::string& theName, zqtc::string::size_type thePosition) {
  if (thePosition < theName.size() && theName[thePosition] == '/') ++thePosition;
  return thePosition < theName.size() ? theName.substr(thePosition) : zqtc::string();
}

// The relative name of two normalised, '/'-ended names A and B that differ
// and begin with the same character.
zqtc::string relativeName(const zqtc::string& A, const zqtc::string& B) {
  const bool aShorter = A.size() < B.size();
  const zqtc::string::size_type aCommon = aShorter ? A.size() : B.size();
  zqtc::string::size_type k = 0;
  while (k < aCommon && A[k] == B[k]) ++k;
  debugPathLine(aShorter ? "absoluteToRelativeDirName 11 (aTruncatePos): "
                         : "absoluteToRelativeDirName 9 (aTruncatePos): ",
                static_cast<std::uint64_t>(k));
  zqtc::string::size_type aTruncate = k;
  if (A[k - 1] != '/') {
    // Back to the last '/' of the shared part; names without one (relative
    // names such as abc and abd) are compared from their start.
    const zqtc::string::size_type aSlash = A.rfind('/', k - 1);
    aTruncate = aSlash == zqtc::string::npos ? 0 : aSlash;
    debugPathLine(aShorter ? "absoluteToRelativeDirName 12 (aTruncatePos): "
                           : "absoluteToRelativeDirName 10 (aTruncatePos): ",
                  static_cast<std::uint64_t>(aTruncate));
  }
  const zqtc::string P = below(A, aTruncate);
  const zqtc::string U = below(B, aTruncate);
  debugPathLine("absoluteToRelativeDirName 13 (aAbsoluteDirName): ", P);
  debugPathLine("absoluteToRelativeDirName 14 (aBaseDirName): ", U);
  if (!aShorter && U.empty()) {
    debugPathLine("absoluteToRelativeDirName 15 (rel1)");
    return P;
  }
  debugPathLine("absoluteToRelativeDirName 16 (rel2)");
  zqtc::string aResult;
  for (char aChar : U) {
    if (aChar == '/') aResult.append("../");
  }
  aResult.append(P);
  return aResult;
}

}  // namespace

void absoluteToRelativeDirName(const zqtc::string& theAbsolute, const zqtc::string& theBase,
                               zqtc::string& theRelative) {
  const PerfTrace::Scope aTraceScope("absoluteToRelativeDirName()");
  debugPathLine("absoluteToRelativeDirName 1 (theAbsoluteDirName): ", theAbsolute);
  debugPathLine("absoluteToRelativeDirName 2 (theBaseDirName): ", theBase);
  zqtc::string A;
  zqtc::string B;
  withTrailingSlash(theAbsolute, A);
  withTrailingSlash(theBase, B);
  debugPathLine("absoluteToRelativeDirName 3 (aNormalizedAbsoluteDirName): ", A);
  debugPathLine("absoluteToRelativeDirName 4 (aNormalizedBaseDirName): ", B);
  RelativeNameCache& aCache = relativeNameCache();
  const zqtc::string aKey = cacheKey(A, B);
  if (const auto aHit = aCache.find(aKey); aHit != aCache.end()) {
    const PerfTrace::Scope aHitScope("AbsoluteToRelativeDirNameCache hit");
    theRelative = aHit->second;
    debugPathLine("absoluteToRelativeDirName 5 (done; theRelativeDirName): ", theRelative);
    return;
  }
  zqtc::string aResult;
  if (A.empty()) {
    debugPathLine("absoluteToRelativeDirName 6 (done; theRelativeDirName): ", aResult);
  } else if (B.empty()) {
    aResult = theAbsolute;
    debugPathLine("absoluteToRelativeDirName 7 (done; theRelativeDirName): ", aResult);
  } else if (A[0] != B[0]) {
    KELP_FAIL("aNormalizedAbsoluteDirName.at(0) == aNormalizedBaseDirName.at(0)",
              "The absolute directory name and the base directory name are on different "
              "drives.");
  } else if (A == B) {
    debugPathLine("absoluteToRelativeDirName 8 (done; theRelativeDirName): ", aResult);
  } else {
    aResult = relativeName(A, B);
    debugPathLine("absoluteToRelativeDirName 17 (done; theRelativeDirName): ", aResult);
  }
  aCache.insert(zqtc::pair<const zqtc::string, zqtc::string>(aKey, aResult));
  theRelative = aResult;
}

void absoluteToRelativeFileName(const zqtc::string& theAbsolute, const zqtc::string& theBase,
                                zqtc::string& theRelative) {
  debugPathLine("absoluteToRelativeFileName 1 (theAbsoluteFileName): ", theAbsolute);
  zqtc::string aDirectory;
  zqtc::string aFile;
  getDirPart(theAbsolute, aDirectory);
  getFilePart(theAbsolute, aFile);
  debugPathLine("absoluteToRelativeFileName 2 (aAbsoluteDirName): ", aDirectory);
  debugPathLine("absoluteToRelativeFileName 3 (aFileName): ", aFile);
  zqtc::string aRelativeDirectory;
  absoluteToRelativeDirName(aDirectory, theBase, aRelativeDirectory);
  debugPathLine("absoluteToRelativeFileName 4 (aRelativeDirName): ", aRelativeDirectory);
  concatPath(aRelativeDirectory, aFile, theRelative);
  debugPathLine("absoluteToRelativeFileName 5 (done; theRelativeFileName): ", theRelative);
}

bool isSubDir(const zqtc::string& theSubDir, const zqtc::string& theDir) {
  const PerfTrace::Scope aTraceScope("sys::isSubDir()");
  debugPathLine("isSubDir 1 (theSubDirName): ", theSubDir);
  debugPathLine("isSubDir 2 (theDirName): ", theDir);
  SubDirCache& aCache = subDirCache();
  const zqtc::string aKey = cacheKey(theSubDir, theDir);
  if (const auto aHit = aCache.find(aKey); aHit != aCache.end()) {
    const PerfTrace::Scope aHitScope("isSubDirRecursiveCache hit");
    debugPathLine("isSubDir 3 (done; aIsSubDir): ", aHit->second);
    return aHit->second;
  }
  zqtc::string aRelative;
  absoluteToRelativeDirName(theDir, theSubDir, aRelative);
  debugPathLine("isSubDir 4 (aRelativeDirName): ", aRelative);
  zqtc::vector<zqtc::string> aPieces;
  utils::split(aRelative, '/', aPieces);
  std::uint64_t aDotDots = 0;
  for (const zqtc::string& aPiece : aPieces) {
    if (aPiece == "..") ++aDotDots;
  }
  debugPathLine("isSubDir 5 (aDotDotDirNames.size()): ", aDotDots);
  const bool aReturn = aDotDots == aPieces.size();
  debugPathLine("isSubDir 6 (done; aReturn): ", aReturn);
  aCache.insert(zqtc::pair<const zqtc::string, bool>(aKey, aReturn));
  return aReturn;
}

bool isFileInDir(const zqtc::string& theFileName, const zqtc::string& theDir, bool theRecursive) {
  const PerfTrace::Scope aTraceScope("sys::is_file_in_dir()");
  debugPathLine("isFileInDir 1 (theFileName): ", theFileName);
  debugPathLine("isFileInDir 2 (theDirName): ", theDir);
  zqtc::string aDirPart;
  getDirPart(theFileName, aDirPart);
  debugPathLine("isFileInDir 3 (aDirPart): ", aDirPart);
  if (aDirPart == theDir) {
    debugPathLine("isFileInDir 4 (done; aDirPart == theDirName)");
    return true;
  }
  const bool aReturn = theRecursive && isSubDir(aDirPart, theDir);
  debugPathLine("isFileInDir 5 (done; aReturn): ", aReturn);
  return aReturn;
}

}  // namespace sys
