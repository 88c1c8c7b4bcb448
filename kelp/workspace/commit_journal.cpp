// The commit journal: its lines.
#include "kelp/workspace/commit_journal.h"

#include "kelp/base/sys.h"
#include "kelp/base/sys_relations.h"
#include "kelp/json/json.h"
#include "zqt/base/map.h"
#include "zqt/base/sstream.h"

namespace RepositoryAccess {

zqtc::string withUnixLineEnds(const zqtc::string& theContent) {
  zqtc::string aText;
  aText.reserve(theContent.size());
  for (std::size_t i = 0; i < theContent.size(); ++i) {
    if (theContent[i] == '\r' && i + 1 < theContent.size() && theContent[i + 1] == '\n') continue;
    aText.push_back(theContent[i]);
  }
  return aText;
}

zqtc::string commitJournalFileName(const zqtc::string& theSettingsDirectory) {
  zqtc::string aPath;
  sys::concatPath(theSettingsDirectory, zqtc::string(".kelpCommit.journal"), aPath);
  return aPath;
}

void appendCommitJournal(const zqtc::string& thePath, const PendingCommit& theCommit,
                         const zqtc::string& theWorkSpaceDirectory) {
  zqtc::string aRelative;
  sys::absoluteToRelativeFileName(theCommit.itsFile, theWorkSpaceDirectory, aRelative);
  zqtc_adp::stringstream aLine;
  aLine << "{\"file\":\"";
  json::writeString(aLine, aRelative);
  aLine << "\",\"sha1value\":\"" << theCommit.itsSha1Value << "\",\"timest\":\"";
  json::writeString(aLine, theCommit.itsTimeStamp);
  aLine << "\",\"compared\":\"" << theCommit.itsComparedSha1Value << "\"}\n";
  // Synced: the line must be on the disk before the request it covers goes
  // out, a crash of the machine included.
  sys::appendFileSynced(thePath, aLine.str());
}

zqtc::vector<PendingCommit> readCommitJournal(const zqtc::string& thePath,
                                              const zqtc::string& theWorkSpaceDirectory) {
  zqtc::vector<PendingCommit> aCommits;
  if (!sys::fileExists(thePath)) return aCommits;
  const RCP<zqtc::string> aContent = sys::readWholeFile(thePath);
  zqtc::map<zqtc::string, std::size_t> anIndex;
  std::size_t aStart = 0;
  while (aStart < aContent->size()) {
    const std::size_t anEnd = aContent->find('\n', aStart);
    // A line without its end was cut by a kill.
    if (anEnd == zqtc::string::npos) break;
    json::Allocator anAllocator;
    json::Object aLine;
    const char* const aText = aContent->data() + aStart;
    const std::size_t aSize = anEnd - aStart;
    aStart = anEnd + 1;
    if (!json::jsonParse(aText, aSize, aLine, anAllocator)) continue;
    bool aWhole = true;
    for (const char* aMember : {"file", "sha1value", "timest", "compared"}) {
      aWhole = aWhole && json::hasMember(aLine, zqtc::string(aMember));
    }
    if (!aWhole) continue;
    PendingCommit aCommit;
    sys::relativeToAbsoluteName(json::getString(aLine, zqtc::string("file")), theWorkSpaceDirectory,
                                aCommit.itsFile);
    aCommit.itsSha1Value = json::getString(aLine, zqtc::string("sha1value"));
    aCommit.itsTimeStamp = json::getString(aLine, zqtc::string("timest"));
    aCommit.itsComparedSha1Value = json::getString(aLine, zqtc::string("compared"));
    const auto aKnown = anIndex.find(aCommit.itsFile);
    if (aKnown != anIndex.end()) {
      aCommits[aKnown->second] = aCommit;
    } else {
      anIndex[aCommit.itsFile] = aCommits.size();
      aCommits.push_back(aCommit);
    }
  }
  return aCommits;
}

}  // namespace RepositoryAccess
