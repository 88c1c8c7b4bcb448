#include "kelp/workspace/package_names.h"

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/path_debugging.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/sys_paths.h"
#include "kelp/base/sys_relations.h"
#include "kelp/base/utils.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/set.h"

using RepositoryAccess::WorkSpace;

namespace {

bool isObjectCommand() {
  const SharedString& aWhat = getParameter(parameters::what());
  return matchesKeyword(aWhat, whats::object()) || matchesKeyword(aWhat, whats::objects()) ||
         matchesKeyword(aWhat, whats::history());
}

// The package of the normalised path b.
zqtc::string pathToPackage(const zqtc::string& theArgument, const zqtc::string& thePath) {
  const bool anAbsolute = sys::isAbsolutePath(thePath);
  const bool anInWorkSpace = WorkSpace::isInWorkSpace();
  sys::debugPathLine("normalizePackage 4 (aAbsolutePath): ", anAbsolute);
  sys::debugPathLine("normalizePackage 5 (aWorkSpaceIsIn): ", anInWorkSpace);
  if (anAbsolute && !anInWorkSpace) {
    KELP_FAIL(
        "!anAbsolutePath || aWorkSpaceIsIn",
        "Not in a workspace. Cannot resolve absolute file system path: \"" << theArgument << "\"");
  }
  zqtc::string aRelative;
  if (anInWorkSpace) {
    zqtc::string aResolved;
    if (anAbsolute) {
      aResolved = thePath;
      sys::debugPathLine("normalizePackage 6 (aResolvedDirName): ", aResolved);
    } else {
      zqtc::string aCurrent;
      sys::getCurrentDirectory(aCurrent);
      sys::debugPathLine("normalizePackage 7 (aCurrentDirName): ", aCurrent);
      zqtc::string aJoined;
      sys::concatPath(aCurrent, thePath, aJoined);
      sys::debugPathLine("normalizePackage 8 (aConcatDirName): ", aJoined);
      sys::resolvePath(aJoined, aResolved);
      sys::debugPathLine("normalizePackage 9 (aResolvedDirName): ", aResolved);
    }
    sys::absoluteToRelativeDirName(aResolved, WorkSpace::getWorkSpace()->getSrcDirName(),
                                   aRelative);
  }
  sys::debugPathLine("normalizePackage 10 (aRelativeDirName): ", aRelative);
  if (aRelative.size() >= 3) {
    sys::debugPathLine("normalizePackage 11 (aRelativeDirName.substr(0,3)): ",
                       aRelative.substr(0, 3));
    if (aRelative.starts_with(zqtc::string("../"))) {
      KELP_FAIL("aRelativeDirName.substr(0, 3) != \"../\"",
                "Failed to normalize package: \"" << theArgument << "\"");
    }
  }
  zqtc::vector<zqtc::string> aComponents;
  utils::split(aRelative, '/', aComponents);
  sys::debugPathLine("normalizePackage 12 (aPackageNamesSize): ",
                     static_cast<std::uint64_t>(aComponents.size()));
  zqtc::vector<zqtc::string> aQuoted;
  for (const zqtc::string& aComponent : aComponents) {
    aQuoted.push_back(aComponent.find('.') != zqtc::string::npos ? utils::quote(aComponent)
                                                                 : aComponent);
  }
  zqtc::string aPackage;
  utils::join(aQuoted, '.', aPackage);
  sys::debugPathLine("normalizePackage 13 (theNormalizedPackageName): ", aPackage);
  return aPackage;
}

}  // namespace

void normalizePackage(const zqtc::string& theArgument, zqtc::string& thePackage) {
  const PerfTrace::Scope aTraceScope("normalizePackage()");
  if (isObjectCommand() && !getParameterValue(parameters::package()).empty()) {
    thePackage = getParameterValue(parameters::package());
    sys::debugPathLine("normalizePackage 2 (done; theNormalizedPackageName): ", thePackage);
    return;
  }
  zqtc::string aPath;
  sys::normalizePath(theArgument, aPath);
  sys::debugPathLine("normalizePackage 1 (aNormalizedDirName): ", aPath);
  zqtc::string aPackage;
  if (!aPath.empty() && aPath.find('/') == zqtc::string::npos) {
    aPackage = aPath;
    sys::debugPathLine("normalizePackage 3 (theNormalizedPackageName): ", aPackage);
  } else {
    aPackage = pathToPackage(theArgument, aPath);
  }
  if (!aPackage.empty() && aPackage[0] == '.') aPackage = utils::quote(aPackage);
  thePackage = aPackage;
  sys::debugPathLine("normalizePackage 14 (done; theNormalizedPackageName): ", thePackage);
}

void normalizePackages(const zqtc::vector<zqtc::string>& theArguments,
                       zqtc::vector<zqtc::string>& thePackages) {
  for (const zqtc::string& anArgument : theArguments) {
    zqtc::string aPackage;
    normalizePackage(anArgument, aPackage);
    thePackages.push_back(aPackage);
  }
}

void fileNameToPackageName(const zqtc::string& theFileName, zqtc::string& thePackage) {
  zqtc::string aDirectory;
  sys::getDirPart(theFileName, aDirectory);
  if (!aDirectory.empty() && !utils::endsWith(aDirectory, '/')) aDirectory.push_back('/');
  normalizePackage(aDirectory, thePackage);
}

void splitPackageName(const zqtc::string& thePackage, zqtc::vector<zqtc::string>& theComponents) {
  zqtc::string aRest(thePackage);
  while (!aRest.empty()) {
    const zqtc::pair<zqtc::string, zqtc::string> aSplit = utils::splitFirst(aRest, '.');
    if (aSplit.first.empty()) {
      KELP_FAIL("!aSuperPackage.empty()",
                "Empty super package for sub package \""
                    << aSplit.second
                    << "\". Use double quotes to enclose dot-separated package names.");
    }
    theComponents.push_back(aSplit.first);
    aRest = aSplit.second;
  }
}

void packageNameToDirName(const zqtc::string& thePackage, zqtc::string& theDirectory) {
  if (thePackage.empty()) return;
  zqtc::vector<zqtc::string> aComponents;
  splitPackageName(thePackage, aComponents);
  zqtc::vector<zqtc::string> anUnquoted;
  for (const zqtc::string& aComponent : aComponents) {
    zqtc::string aPlain;
    unquote(aComponent, aPlain);
    anUnquoted.push_back(aPlain);
  }
  utils::join(anUnquoted, '/', theDirectory);
}

bool packageDirectoryStaysInside(const zqtc::string& thePackage) {
  if (thePackage.empty()) return false;
  // The components between the dots outside double quotes, each without
  // its quotes, as packageNameToDirName makes directories of them.
  zqtc::string aComponent;
  bool aQuoted = false;
  for (std::size_t i = 0; i <= thePackage.size(); ++i) {
    if (i < thePackage.size()) {
      const char aByte = thePackage[i];
      if (aByte == '/' || aByte == '\\' || aByte == '\0') return false;
      if (aByte != '.' || aQuoted) {
        if (aByte == '"') aQuoted = !aQuoted;
        aComponent += aByte;
        continue;
      }
    }
    zqtc::string anUnquoted;
    unquote(aComponent, anUnquoted);
    if (anUnquoted.empty() || anUnquoted == zqtc::string(".") || anUnquoted == zqtc::string("..") ||
        anUnquoted == zqtc::string("\"\""))
      return false;
    aComponent.clear();
  }
  return !aQuoted;
}

void requirePackageDirectoryInside(const zqtc::string& thePackage) {
  if (!packageDirectoryStaysInside(thePackage)) {
    KELP_FAIL("packageDirectoryStaysInside(thePackage)",
              "The directory of package \"" << thePackage << "\" would leave the workspace.");
  }
}

void unquote(const zqtc::string& theText, zqtc::string& theResult) {
  if (theText.size() > 2 && theText[0] == '"' && theText[theText.size() - 1] == '"') {
    theResult = theText.substr(1, theText.size() - 2);
  } else {
    theResult = theText;
  }
}

bool isDirectoryArgument(const zqtc::string& theArgument) {
  zqtc::string aPath;
  sys::normalizePath(theArgument, aPath);
  return utils::endsWith(aPath, '/');
}

void splitFilesAndDirectories(const zqtc::vector<zqtc::string>& theArguments,
                              zqtc::vector<zqtc::string>& theFiles,
                              zqtc::vector<zqtc::string>& theDirectories) {
  const zqtc::set<zqtc::string> anArguments(theArguments.begin(), theArguments.end());
  zqtc::vector<zqtc::string> aFiles;
  zqtc::vector<zqtc::string> aDirectories;
  for (const zqtc::string& anArgument : anArguments) {
    (isDirectoryArgument(anArgument) ? aDirectories : aFiles).push_back(anArgument);
  }
  theFiles = aFiles;
  theDirectories = aDirectories;
}
