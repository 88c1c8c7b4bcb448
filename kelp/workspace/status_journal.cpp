// The status journal: its text and its replay.
#include "kelp/workspace/status_journal.h"

#include <cstdlib>

#include "kelp/base/sys.h"
#include "kelp/base/sys_relations.h"
#include "kelp/hash/content_hash.h"
#include "kelp/json/json.h"
#include "platform/directory_listing.h"
#include "zqt/base/map.h"
#include "zqt/base/set.h"
#include "zqt/base/sstream.h"

namespace RepositoryAccess {

namespace {

const char* const kKindNames[] = {"set",      "remove",   "changed",    "changedAt",
                                  "conflict", "resolved", "baseVersion"};
constexpr std::int32_t kKinds = sizeof kKindNames / sizeof kKindNames[0];

void writeName(zqtc::ostream& theText, const zqtc::string& thePath,
               const zqtc::string& theWorkSpaceDirectory) {
  zqtc::string aRelative;
  sys::absoluteToRelativeFileName(thePath, theWorkSpaceDirectory, aRelative);
  theText << "\"";
  json::writeString(theText, aRelative);
  theText << "\"";
}

bool kindOf(const zqtc::string& theName, JournalChange::Kind& theKind) {
  for (std::int32_t aKind = 0; aKind < kKinds; ++aKind) {
    if (theName == kKindNames[aKind]) {
      theKind = static_cast<JournalChange::Kind>(aKind);
      return true;
    }
  }
  return false;
}

// True when the file is there with the hash, or, for an empty hash, absent.
bool holds(const zqtc::string& thePath, const zqtc::string& theSha1Value) {
  const bool anExists = sys::fileExists(thePath);
  if (theSha1Value.empty() || !anExists) return theSha1Value.empty() != anExists;
  return hash::calc(*sys::readWholeFile(thePath)) == theSha1Value;
}

void apply(const JournalChange& theChange, const zqtc::string& theFile,
           WorkSpaceStatusFile& theStatusFile) {
  switch (theChange.itsKind) {
    case JournalChange::setFileStatus: {
      zqtc::string aTime;
      sys::getts(theFile, aTime);
      theStatusFile.setFileStatus(theFile, theChange.itsSha1Value, aTime, theChange.itsBaseVersion);
      break;
    }
    case JournalChange::removeFileStatus:
      theStatusFile.removeFileStatus(theFile);
      break;
    case JournalChange::markChanged:
      theStatusFile.markChanged(theFile);
      break;
    case JournalChange::markChangedAt:
      theStatusFile.markChanged(theFile, theChange.itsBaseVersion);
      break;
    case JournalChange::addConflict:
      theStatusFile.addConflict(theFile);
      break;
    case JournalChange::removeConflict:
      theStatusFile.removeConflict(theFile);
      break;
    case JournalChange::setBaseVersion:
      theStatusFile.setBaseVersion(theFile, theChange.itsBaseVersion);
      break;
  }
}

// The entry's checks, all holding; false for an entry that is not one.
bool checksHold(const json::Object& theEntry, const zqtc::string& theWorkSpaceDirectory) {
  for (const json::Value& aValue : json::getList(theEntry, zqtc::string("checks"))) {
    const json::Object& aCheck = json::asObject(aValue);
    zqtc::string aPath;
    sys::relativeToAbsoluteName(json::getString(aCheck, zqtc::string("file")),
                                theWorkSpaceDirectory, aPath);
    if (!holds(aPath, json::getString(aCheck, zqtc::string("sha1value")))) return false;
  }
  return true;
}

// The name of the file that theName stands in for when it is a temporary
// file of the file layer ("<name>.<pid>.<n>.tmp"); false otherwise.
bool temporaryFileBase(const zqtc::string& theName, zqtc::string& theBase) {
  if (!theName.ends_with(".tmp")) return false;
  std::size_t anEnd = theName.size() - 4;
  for (int aNumber = 0; aNumber < 2; ++aNumber) {
    std::size_t aStart = anEnd;
    while (aStart > 0 && theName[aStart - 1] >= '0' && theName[aStart - 1] <= '9') --aStart;
    if (aStart == anEnd || aStart < 2 || theName[aStart - 1] != '.') return false;
    anEnd = aStart - 1;
  }
  theBase = theName.substr(0, anEnd);
  return true;
}

// Deletes the temporary files a killed writer left beside thePaths.
void removeLeftTemporaryFiles(const zqtc::set<zqtc::string>& thePaths) {
  zqtc::map<zqtc::string, zqtc::set<zqtc::string>> aByDirectory;
  for (const zqtc::string& aPath : thePaths) {
    zqtc::string aDirectory;
    zqtc::string aName;
    sys::getDirPart(aPath, aDirectory);
    sys::getFilePart(aPath, aName);
    aByDirectory[aDirectory].insert(aName);
  }
  for (const auto& aDirectory : aByDirectory) {
    platform::directory_listing aListing;
    if (aListing.open(aDirectory.first.c_str()) != 0) continue;
    zqtc::vector<zqtc::string> aLeft;
    const char* aName = nullptr;
    platform::file_kind aKind{};
    while (aListing.next(&aName, &aKind) == 0 && aName != nullptr) {
      const zqtc::string anEntry(aName);
      zqtc::string aBase;
      if (aKind == platform::file_kind::regular && temporaryFileBase(anEntry, aBase) &&
          aDirectory.second.count(aBase) != 0) {
        aLeft.push_back(anEntry);
      }
    }
    for (const zqtc::string& anEntry : aLeft) {
      zqtc::string aPath;
      sys::concatPath(aDirectory.first, anEntry, aPath);
      sys::deleteFile(aPath);
    }
  }
}

}  // namespace

zqtc::string statusJournalFileName(const zqtc::string& theSettingsDirectory) {
  zqtc::string aPath;
  sys::concatPath(theSettingsDirectory, zqtc::string(".kelpStatus.journal"), aPath);
  return aPath;
}

namespace {

// The journal's text is written to its file as it is made, this many
// entries (some tens of kilobytes) at a time.
constexpr std::size_t kEntriesAPiece = 256;

void writeEntry(zqtc::ostream& theText, const JournalEntry& theEntry,
                const zqtc::string& theWorkSpaceDirectory) {
  theText << "{\"checks\":[";
  bool aFirst = true;
  for (const JournalCheck& aCheck : theEntry.itsChecks) {
    theText << (aFirst ? "" : ",") << "{\"file\":";
    aFirst = false;
    writeName(theText, aCheck.itsPath, theWorkSpaceDirectory);
    theText << ",\"sha1value\":\"" << aCheck.itsSha1Value << "\"}";
  }
  theText << "],\"changes\":[";
  aFirst = true;
  for (const JournalChange& aChange : theEntry.itsChanges) {
    theText << (aFirst ? "" : ",") << "{\"change\":\"" << kKindNames[aChange.itsKind]
            << "\",\"file\":";
    aFirst = false;
    writeName(theText, aChange.itsFile, theWorkSpaceDirectory);
    theText << ",\"sha1value\":\"" << aChange.itsSha1Value << "\",\"baseversion\":\""
            << aChange.itsBaseVersion << "\"}";
  }
  theText << "]}";
}

class VectorSource final : public JournalSource {
 public:
  explicit VectorSource(const zqtc::vector<JournalEntry>& theEntries) : itsEntries(theEntries) {}
  const JournalEntry* next() override {
    return itsNext < itsEntries.size() ? &itsEntries[itsNext++] : nullptr;
  }

 private:
  const zqtc::vector<JournalEntry>& itsEntries;
  std::size_t itsNext = 0;
};

}  // namespace

void writeStatusJournal(const zqtc::string& thePath, const zqtc::vector<JournalEntry>& theEntries,
                        const zqtc::string& theWorkSpaceDirectory) {
  VectorSource aSource(theEntries);
  writeStatusJournal(thePath, aSource, theWorkSpaceDirectory);
}

void writeStatusJournal(const zqtc::string& thePath, JournalSource& theEntries,
                        const zqtc::string& theWorkSpaceDirectory) {
  sys::FileBatch aFile;
  aFile.stageEmpty(thePath);
  zqtc_adp::stringstream aText;
  const auto aWriteOut = [&] {
    const zqtc::string aPiece = aText.str();
    aFile.append(aPiece.data(), aPiece.size());
  };
  aText << "{\"entries\":[";
  std::size_t aWritten = 0;
  while (const JournalEntry* anEntry = theEntries.next()) {
    aText << (aWritten == 0 ? "\n" : ",\n");
    writeEntry(aText, *anEntry, theWorkSpaceDirectory);
    if (++aWritten % kEntriesAPiece == 0) aWriteOut();
  }
  aText << "\n]}\n";
  aWriteOut();
  aFile.commit();
  // The rename that put the journal in place on the disk before the first
  // file it covers is touched, a crash of the machine included.
  zqtc::string aDirectory;
  sys::getDirPart(thePath, aDirectory);
  sys::syncDirectory(aDirectory);
}

bool replayStatusJournal(const zqtc::string& thePath, WorkSpaceStatusFile& theStatusFile,
                         const zqtc::string& theWorkSpaceDirectory) {
  if (!sys::fileExists(thePath)) return false;
  const RCP<zqtc::string> aContent = sys::readWholeFile(thePath);
  json::Allocator anAllocator;
  json::Object aJournal;
  if (!json::jsonParse(aContent->data(), aContent->size(), aJournal, anAllocator) ||
      !json::hasMember(aJournal, zqtc::string("entries"))) {
    return true;
  }
  zqtc::set<zqtc::string> aWritten;
  for (const json::Value& aValue : json::getList(aJournal, zqtc::string("entries"))) {
    const json::Object& anEntry = json::asObject(aValue);
    for (const json::Value& aCheck : json::getList(anEntry, zqtc::string("checks"))) {
      zqtc::string aPath;
      sys::relativeToAbsoluteName(json::getString(json::asObject(aCheck), zqtc::string("file")),
                                  theWorkSpaceDirectory, aPath);
      aWritten.insert(aPath);
    }
    if (!checksHold(anEntry, theWorkSpaceDirectory)) continue;
    for (const json::Value& aChangeValue : json::getList(anEntry, zqtc::string("changes"))) {
      const json::Object& aRecord = json::asObject(aChangeValue);
      JournalChange aChange;
      if (!kindOf(json::getString(aRecord, zqtc::string("change")), aChange.itsKind)) continue;
      aChange.itsSha1Value = json::getString(aRecord, zqtc::string("sha1value"));
      aChange.itsBaseVersion = static_cast<std::int32_t>(
          std::atoi(json::getString(aRecord, zqtc::string("baseversion")).c_str()));
      zqtc::string aFile;
      sys::relativeToAbsoluteName(json::getString(aRecord, zqtc::string("file")),
                                  theWorkSpaceDirectory, aFile);
      apply(aChange, aFile, theStatusFile);
    }
  }
  removeLeftTemporaryFiles(aWritten);
  return true;
}

}  // namespace RepositoryAccess
