#include "kelp/ignore_rules/ignore_rules.h"

#include <cstring>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/perf_trace.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/sys_relations.h"
#include "kelp/base/utils.h"
#include "kelp/json/json.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"

namespace {

// The debug block of one expression tried on a path.
void showTry(const char* theKind, const RegExp& theExpression, const zqtc::string& thePath,
             bool theMatch, bool theAlsoTrace) {
  zqtc_adp::stringstream aBlock;
  aBlock << "\n"
         << theKind << " regular expression : " << theExpression.getPattern() << "\n"
         << "Path                       : " << thePath << "\n"
         << "Match                      : " << (theMatch ? "yes" : "no") << "\n";
  const zqtc::string aText = aBlock.str();
  zqtc::cout() << aText;
  zqtc::cout().flush();
  if (theAlsoTrace) traceLog() << aText;
}

// The first expression of theExpressions that matches thePath, shown
// with theKind when debugging; false when none does.
bool anyMatches(const Ignore::Expressions& theExpressions, const zqtc::string& thePath,
                const char* theKind, bool theDebug, bool theAlsoTrace) {
  for (const RegExp& anExpression : theExpressions) {
    const bool aMatch = anExpression.matches(thePath);
    if (theDebug) showTry(theKind, anExpression, thePath, aMatch, theAlsoTrace);
    if (aMatch) return true;
  }
  return false;
}

}  // namespace

Ignore& Ignore::get() {
  static Ignore anIgnore;
  return anIgnore;
}

bool Ignore::inLastDirectoryWithoutRules(const zqtc::string& thePath) const {
  if (!itsLastDirectoryWithoutRules) return false;
  // Right in it: the directory (a normalised directory part, so without a
  // backslash), a '/', and no separator after that.
  const zqtc::string::size_type aLength = itsLastDirectory.size();
  if (thePath.size() <= aLength + 1 || thePath[aLength] != '/' ||
      !thePath.starts_with(itsLastDirectory.data(), aLength)) {
    return false;
  }
  const char* const aRest = thePath.data() + aLength + 1;
  const std::size_t aRestLength = thePath.size() - aLength - 1;
  return std::memchr(aRest, '/', aRestLength) == nullptr &&
         std::memchr(aRest, '\\', aRestLength) == nullptr;
}

bool Ignore::isIgnored(const zqtc::string& thePath) {
  if (inLastDirectoryWithoutRules(thePath)) return false;
  const PerfTrace::Scope aTraceScope("Ignore::isIgnored()");
  if (itsIgnoredPaths.find(thePath) != itsIgnoredPaths.end()) return true;
  if (itsNotIgnoredPaths.find(thePath) != itsNotIgnoredPaths.end()) return false;
  zqtc::string aDirectory;
  sys::getDirPart(thePath, aDirectory);
  Expressions anExcludes;
  Expressions anIncludes;
  collect(aDirectory, anExcludes, anIncludes);
  // Without rules nothing is tried (nor shown): the answer is the
  // directory's, for this path and the next ones in the directory.
  itsLastDirectory = aDirectory;
  itsLastDirectoryWithoutRules = anExcludes.empty() && anIncludes.empty();
  if (itsLastDirectoryWithoutRules) return false;
  const bool aDebug = isParameterSet(parameters::debugKelpignore());
  const bool anAlsoTrace = isParameterSet(parameters::trace());
  const bool anExcluded = anyMatches(anExcludes, thePath, "Exclude", aDebug, anAlsoTrace);
  const bool anIncluded = anyMatches(anIncludes, thePath, "Include", aDebug, anAlsoTrace);
  const bool anIgnored = anExcluded && !anIncluded;
  (anIgnored ? itsIgnoredPaths : itsNotIgnoredPaths).insert(thePath);
  return anIgnored;
}

void Ignore::collect(const zqtc::string& theDirectory, Expressions& theExcludes,
                     Expressions& theIncludes) {
  const PerfTrace::Scope aTraceScope("Ignore::collect()");
  if (const auto aHit = itsExcludeCache.find(theDirectory); aHit != itsExcludeCache.end()) {
    const PerfTrace::Scope aHitScope("Ignore::collect()-cache hit");
    theExcludes.insert(theExcludes.end(), aHit->second.begin(), aHit->second.end());
    const Expressions& anIncludes = itsIncludeCache.find(theDirectory)->second;
    theIncludes.insert(theIncludes.end(), anIncludes.begin(), anIncludes.end());
    return;
  }
  const PerfTrace::Scope aMissScope("Ignore::collect()-no cache hit");
  zqtc::string aParent;
  sys::getParentDir(theDirectory, aParent);
  if (aParent.empty()) return;
  const Expressions::size_type anExcludesBefore = theExcludes.size();
  const Expressions::size_type anIncludesBefore = theIncludes.size();
  zqtc::string aRuleFile;
  sys::concatPath(theDirectory, zqtc::string(".kelpignore"), aRuleFile);
  zqtc::set<zqtc::string> anExcludeEntries;
  zqtc::set<zqtc::string> anIncludeEntries;
  readIgnoreFile(aRuleFile, anExcludeEntries, anIncludeEntries);
  // Anchored at this directory, which matches only itself.
  const zqtc::string aPrefix = escapeRegExp(theDirectory) + "/";
  for (const zqtc::string& anEntry : anExcludeEntries)
    theExcludes.push_back(RegExp(aPrefix + anEntry));
  for (const zqtc::string& anEntry : anIncludeEntries)
    theIncludes.push_back(RegExp(aPrefix + anEntry));
  if (theDirectory != RepositoryAccess::WorkSpace::getWorkSpace()->getSrcDirName()) {
    collect(aParent, theExcludes, theIncludes);
  }
  itsExcludeCache.insert(zqtc::pair<const zqtc::string, Expressions>(
      theDirectory, Expressions(theExcludes.begin() + anExcludesBefore, theExcludes.end())));
  itsIncludeCache.insert(zqtc::pair<const zqtc::string, Expressions>(
      theDirectory, Expressions(theIncludes.begin() + anIncludesBefore, theIncludes.end())));
}

void Ignore::readIgnoreFile(const zqtc::string& theFile, zqtc::set<zqtc::string>& theExcludes,
                            zqtc::set<zqtc::string>& theIncludes) {
  if (!sys::fileExists(theFile)) return;
  const RCP<zqtc::string> aContent = sys::readWholeFile(theFile);
  zqtc::string aRelative;
  sys::absoluteToRelativeFileName(
      theFile, RepositoryAccess::WorkSpace::getWorkSpace()->getSrcDirName(), aRelative);
  json::Allocator anAllocator;
  json::Object anObject;
  if (!json::jsonParse(aContent->data(), aContent->size(), anObject, anAllocator)) {
    KELP_FAIL("jsonParse(apContent->c_str(), apContent->size(), aJsonObject, aJsonAllocator)",
              "Could not parse \".kelpignore\" file \"" << aRelative << "\":\n"
                                                        << *aContent);
  }
  struct Entries {
    const char* itsName;
    zqtc::set<zqtc::string>& itsSet;
  };
  for (const Entries& aList : {Entries{"exclude", theExcludes}, Entries{"include", theIncludes}}) {
    const zqtc::string aName(aList.itsName);
    if (!json::hasMember(anObject, aName)) continue;
    for (const json::Value& anEntry : json::getList(anObject, aName)) {
      aList.itsSet.insert(json::asString(anEntry));
    }
  }
}
