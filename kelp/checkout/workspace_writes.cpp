// The checkout's writes into the workspace.
#include "kelp/checkout/workspace_writes.h"

#include "kelp/checkout/object_records.h"

#include "kelp/base/progress.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/hash/content_hash.h"
#include "zqt/base/iostream.h"

using RepositoryAccess::JournalChange;
using RepositoryAccess::JournalCheck;
using RepositoryAccess::JournalEntry;

namespace checkout {

namespace {

// The entry of theFile in theMap, or the failure theText with the name.
template <typename Map>
const typename Map::mapped_type& entryOf(const Map& theMap, const zqtc::string& theFile,
                                         const char* theText) {
  const auto anEntry = theMap.find(theFile);
  if (anEntry == theMap.end()) KELP_FAIL("anEntry != end", theText << theFile << "\"");
  return anEntry->second;
}

const repofun::Content& contentOf(const repofun::Contents& theContents, const zqtc::string& theFile,
                                  const char* theText) {
  const repofun::Content& aContent = entryOf(theContents, theFile, theText);
  if (aContent.isNull()) KELP_FAIL("!aContent.isNull()", theText << theFile << "\"");
  return aContent;
}

// The marker of a side that does not exist, as a content.
repofun::Content deletedContent() {
  return repofun::Content(RCP<zqtc::string>(new zqtc::string(deletedMarker())));
}

// Stages theContent to replace thePath in theFiles: its bytes written
// beside the path, or its staged file taken as it is.
void stageContent(sys::FileBatch& theFiles, const zqtc::string& thePath,
                  const repofun::Content& theContent) {
  if (theContent.isStaged()) {
    theFiles.adopt(thePath, theContent.staged()->path());
  } else {
    theFiles.stage(thePath, *theContent.bytes());
  }
}

// thePath replaced with theContent at once, as sys::overwriteFile does.
void overwriteWith(const zqtc::string& thePath, const repofun::Content& theContent) {
  if (!theContent.isStaged()) return sys::overwriteFile(thePath, *theContent.bytes());
  sys::FileBatch aFile;
  aFile.adopt(thePath, theContent.staged()->path());
  aFile.commit();
}

RCP<zqtc::string> metaTextOf(const objects::ObjectMetaData& theMetaData,
                             const objects::ObjectVersion& theVersion) {
  return objects::toString(objects::ObjectInfo(theMetaData, theVersion));
}

// Content writes staged before one sync of them all: two files each, so
// that a batch holds a few hundred files open at most.
constexpr std::size_t kContentBatch = 128;

const char kReadContent[] = "Failed to access read content for file \"";
const char kBaseMetaData[] = "Failed to access base meta data for file \"";
const char kBaseVersion[] = "Failed to access base version for file \"";
const char kBaseContent[] = "Failed to access read base content for file \"";

JournalChange change(JournalChange::Kind theKind, const zqtc::string& theFile,
                     const zqtc::string& theSha1Value = zqtc::string(),
                     std::int32_t theBaseVersion = 0) {
  JournalChange aChange;
  aChange.itsKind = theKind;
  aChange.itsFile = theFile;
  aChange.itsSha1Value = theSha1Value;
  aChange.itsBaseVersion = theBaseVersion;
  return aChange;
}

JournalCheck present(const zqtc::string& thePath, const zqtc::string& theContent) {
  return JournalCheck{thePath, hash::calc(theContent)};
}
JournalCheck present(const zqtc::string& thePath, const repofun::Content& theContent) {
  return JournalCheck{thePath, theContent.sha1Value()};
}
JournalCheck absent(const zqtc::string& thePath) { return JournalCheck{thePath, zqtc::string()}; }

}  // namespace

const zqtc::string& deletedMarker() {
  static const zqtc::string aMarker("__deleted__");
  return aMarker;
}

WorkSpaceWrites::WorkSpaceWrites(RepositoryAccess::WorkSpace& theWorkSpace,
                                 const CheckOutOptions& theOptions)
    : itsWorkSpace(theWorkSpace),
      itsStatusFile(theWorkSpace.getStatusFile()),
      itsOptions(theOptions) {
  if (itsStatusFile.isNull()) RepositoryAccess::failWithoutStatusFile();
}

void WorkSpaceWrites::prepare(const zqtc::vector<objects::ObjectId>& theWrites,
                              const zqtc::vector<objects::ObjectId>& theConflicts,
                              const ReadResults& theRead) {
  itsWrites.reserve(itsWrites.size() + theWrites.size());
  for (const objects::ObjectId& anObject : theWrites) prepareWrite(anObject, theRead);
  for (const objects::ObjectId& anObject : theConflicts) prepareConflict(anObject, theRead);
}

void WorkSpaceWrites::prepareWrite(const objects::ObjectId& theObject, const ReadResults& theRead) {
  const objects::ObjectMetaData& aMetaData = theObject.getMetaData();
  const zqtc::string& aFile = theObject.getWorkSpaceFileName();
  PreparedWrite aWrite;
  aWrite.itsObject = &theObject;
  if (isDeletionOfType(aMetaData, objects::historicalVersion)) {
    aWrite.itsCase =
        aMetaData.itsVersionId == 0 ? WriteCase::metaOnlyDeletion : WriteCase::deletion;
  } else if (isDeletionOfType(aMetaData, objects::inactiveVersion)) {
    aWrite.itsCase = WriteCase::inactiveDeletion;
    aWrite.itsMetaText = metaTextOf(aMetaData, theObject.getVersion());
  } else {
    aWrite.itsCase = WriteCase::content;
    aWrite.itsContent = contentOf(theRead.itsContents, aFile, kReadContent);
    aWrite.itsSha1Value = aWrite.itsContent.sha1Value();
    // The text is made again when it is written: its hash alone is held.
    aWrite.itsMetaSha1Value = hash::calc(*metaTextOf(aMetaData, theObject.getVersion()));
    aWrite.itsBaseVersion =
        aMetaData.itsVersionId - (aMetaData.itsType == objects::inactiveVersion ? 1 : 0);
    aWrite.itsRecorded = itsStatusFile->getRecords().count(aFile) != 0;
    aWrite.itsOldBaseVersion = itsStatusFile->getBaseVersion(aFile);
  }
  aWrite.itsResolves = itsOptions.itsForce && itsStatusFile->getConflicts().count(aFile) != 0;
  itsWrites.push_back(aWrite);
}

void WorkSpaceWrites::prepareConflict(const objects::ObjectId& theObject,
                                      const ReadResults& theRead) {
  const objects::ObjectMetaData& aMetaData = theObject.getMetaData();
  const zqtc::string& aFile = theObject.getWorkSpaceFileName();
  PreparedConflict aConflict;
  aConflict.itsObject = &theObject;
  aConflict.itsWritesMarker = !sys::fileExists(aFile);
  const bool aHistoricalDeletion = isDeletionOfType(aMetaData, objects::historicalVersion);
  if (aHistoricalDeletion || isDeletionOfType(aMetaData, objects::inactiveVersion)) {
    aConflict.itsRemoteContent = deletedContent();
    if (!aHistoricalDeletion) aConflict.itsMetaText = metaTextOf(aMetaData, theObject.getVersion());
    aConflict.itsStatus = ConflictStatus::removed;
  } else {
    aConflict.itsRemoteContent = contentOf(theRead.itsContents, aFile, kReadContent);
    aConflict.itsMetaText = metaTextOf(aMetaData, theObject.getVersion());
    if (itsStatusFile->getRecords().count(aFile) != 0) {
      aConflict.itsStatus = ConflictStatus::changed;
    } else {
      aConflict.itsStatus = ConflictStatus::changedAt;
      aConflict.itsBaseVersion =
          entryOf(theRead.itsBaseMetaData, aFile, kBaseMetaData).itsVersionId;
    }
  }
  const objects::ObjectMetaData* aBase = &aMetaData;
  if (!itsOptions.itsBase) {
    aBase = &entryOf(theRead.itsBaseMetaData, aFile, kBaseMetaData);
    entryOf(theRead.itsBaseVersions, aFile, kBaseVersion);
  }
  aConflict.itsBaseContent = isDeletionOfType(*aBase, objects::historicalVersion)
                                 ? deletedContent()
                                 : contentOf(theRead.itsBaseContents, aFile, kBaseContent);
  itsConflicts.push_back(aConflict);
}

// The journal's entries of the writes, then of the conflicts, made as the
// journal asks for them: one write gives up to three.
class WorkSpaceWrites::JournalOfWrites final : public RepositoryAccess::JournalSource {
 public:
  explicit JournalOfWrites(const WorkSpaceWrites& theWrites) : itsWrites(theWrites) {}

  const JournalEntry* next() override {
    while (itsTaken == itsEntries.size()) {
      itsEntries.clear();
      itsTaken = 0;
      if (itsNextWrite < itsWrites.itsWrites.size()) {
        addWrite(itsWrites.itsWrites[itsNextWrite++]);
      } else if (itsNextConflict < itsWrites.itsConflicts.size()) {
        addConflict(itsWrites.itsConflicts[itsNextConflict++]);
      } else {
        return nullptr;
      }
    }
    return &itsEntries[itsTaken++];
  }

 private:
  void addWrite(const PreparedWrite& theWrite) {
    const objects::ObjectId& anObject = *theWrite.itsObject;
    const zqtc::string& aFile = anObject.getWorkSpaceFileName();
    switch (theWrite.itsCase) {
      case WriteCase::metaOnlyDeletion:
        itsEntries.push_back({{absent(anObject.getMetaDataFileName())},
                              {change(JournalChange::removeFileStatus, aFile)}});
        break;
      case WriteCase::deletion:
      case WriteCase::inactiveDeletion:
        itsEntries.push_back({{absent(aFile)}, {change(JournalChange::removeFileStatus, aFile)}});
        break;
      case WriteCase::content: {
        // The file alone keeps the base version it had; with its metadata
        // it has the new one.
        const JournalCheck aWritten{aFile, theWrite.itsSha1Value};
        itsEntries.push_back({{aWritten},
                              {change(JournalChange::setFileStatus, aFile, theWrite.itsSha1Value,
                                      theWrite.itsOldBaseVersion)}});
        itsEntries.push_back(
            {{aWritten, JournalCheck{anObject.getMetaDataFileName(), theWrite.itsMetaSha1Value}},
             {change(JournalChange::setFileStatus, aFile, theWrite.itsSha1Value,
                     theWrite.itsBaseVersion)}});
        break;
      }
    }
    if (theWrite.itsResolves) {
      itsEntries.push_back(
          {{absent(anObject.getDiffFileName()), absent(anObject.getBaseFileName())},
           {change(JournalChange::removeConflict, aFile)}});
    }
  }

  void addConflict(const PreparedConflict& theConflict) {
    const objects::ObjectId& anObject = *theConflict.itsObject;
    const zqtc::string& aFile = anObject.getWorkSpaceFileName();
    JournalEntry anEntry;
    anEntry.itsChecks.push_back(present(anObject.getDiffFileName(), theConflict.itsRemoteContent));
    anEntry.itsChecks.push_back(present(anObject.getBaseFileName(), theConflict.itsBaseContent));
    anEntry.itsChecks.push_back(
        theConflict.itsMetaText.isNull()
            ? absent(anObject.getMetaDataFileName())
            : present(anObject.getMetaDataFileName(), *theConflict.itsMetaText));
    anEntry.itsChanges.push_back(change(JournalChange::addConflict, aFile));
    switch (theConflict.itsStatus) {
      case ConflictStatus::removed:
        anEntry.itsChanges.push_back(change(JournalChange::removeFileStatus, aFile));
        break;
      case ConflictStatus::changed:
        anEntry.itsChanges.push_back(change(JournalChange::markChanged, aFile));
        break;
      case ConflictStatus::changedAt:
        anEntry.itsChanges.push_back(change(JournalChange::markChangedAt, aFile, zqtc::string(),
                                            theConflict.itsBaseVersion));
        break;
    }
    itsEntries.push_back(anEntry);
  }

  const WorkSpaceWrites& itsWrites;
  std::size_t itsNextWrite = 0;
  std::size_t itsNextConflict = 0;
  zqtc::vector<JournalEntry> itsEntries;  // of the write or conflict last taken
  std::size_t itsTaken = 0;
};

zqtc::vector<JournalEntry> WorkSpaceWrites::journal() const {
  zqtc::vector<JournalEntry> anEntries;
  JournalOfWrites aSource(*this);
  while (const JournalEntry* anEntry = aSource.next()) anEntries.push_back(*anEntry);
  return anEntries;
}

void WorkSpaceWrites::execute() {
  if (itsWrites.empty() && itsConflicts.empty()) return;
  JournalOfWrites aJournal(*this);
  itsWorkSpace.beginStatusJournal(aJournal);
  Progress aProgress("Checking out", itsWrites.size() + itsConflicts.size());
  try {
    // A stop signal ends the writes between two files (Progress::step).
    zqtc::vector<const PreparedWrite*> aBatch;
    for (const PreparedWrite& aWrite : itsWrites) {
      aProgress.step();
      if (aWrite.itsCase != WriteCase::content) {
        executeContentWrites(aBatch);
        executeWrite(aWrite);
        continue;
      }
      aBatch.push_back(&aWrite);
      if (aBatch.size() == kContentBatch) executeContentWrites(aBatch);
    }
    executeContentWrites(aBatch);
    for (const PreparedConflict& aConflict : itsConflicts) {
      aProgress.step();
      executeConflict(aConflict);
    }
  } catch (...) {
    // The object whose writes broke off may have its file replaced but not
    // its status record: the journal says what the disk proves, so that the
    // status file saved at exit is as the disk is.
    RepositoryAccess::replayStatusJournal(
        RepositoryAccess::statusJournalFileName(itsWorkSpace.getSettingsDirName()), *itsStatusFile,
        itsWorkSpace.getSrcDirName());
    throw;
  }
}

void WorkSpaceWrites::executeWrite(const PreparedWrite& theWrite) {
  const objects::ObjectId& anObject = *theWrite.itsObject;
  const zqtc::string& aFile = anObject.getWorkSpaceFileName();
  const zqtc::string& aMetaFile = anObject.getMetaDataFileName();
  switch (theWrite.itsCase) {
    case WriteCase::metaOnlyDeletion:
      sys::deleteFile(aMetaFile);
      itsStatusFile->removeFileStatus(aFile);
      break;
    case WriteCase::deletion:
    case WriteCase::inactiveDeletion: {
      const bool anExisted = sys::fileExists(aFile);
      sys::deleteFile(aFile);
      if (theWrite.itsCase == WriteCase::deletion) {
        sys::deleteFile(aMetaFile);
      } else {
        sys::createDirForFileOnce(aMetaFile, itsCreatedDirectories);
        sys::overwriteFile(aMetaFile, *theWrite.itsMetaText);
      }
      itsStatusFile->removeFileStatus(aFile);
      if (anExisted) {
        report("Deleted file: \"", aFile);
        ++itsCounts.itsDeletedFiles;
      }
      break;
    }
    case WriteCase::content: {
      zqtc::vector<const PreparedWrite*> aBatch(1, &theWrite);
      executeContentWrites(aBatch);
      return;
    }
  }
  if (theWrite.itsResolves) recordResolution(anObject);
}

void WorkSpaceWrites::executeContentWrites(zqtc::vector<const PreparedWrite*>& theBatch) {
  if (theBatch.empty()) return;
  sys::FileBatch aFiles;
  zqtc::vector<RCP<zqtc::string>> aMetaTexts;  // kept until the commit, as staging asks
  aMetaTexts.reserve(theBatch.size());
  for (const PreparedWrite* aWrite : theBatch) {
    const objects::ObjectId& anObject = *aWrite->itsObject;
    sys::createDirForFileOnce(anObject.getWorkSpaceFileName(), itsCreatedDirectories);
    stageContent(aFiles, anObject.getWorkSpaceFileName(), aWrite->itsContent);
    sys::createDirForFileOnce(anObject.getMetaDataFileName(), itsCreatedDirectories);
    aMetaTexts.push_back(metaTextOf(anObject.getMetaData(), anObject.getVersion()));
    aFiles.stage(anObject.getMetaDataFileName(), *aMetaTexts.back());
  }
  aFiles.commit();
  for (const PreparedWrite* aWrite : theBatch) recordContentWrite(*aWrite);
  theBatch.clear();
}

void WorkSpaceWrites::recordContentWrite(const PreparedWrite& theWrite) {
  const objects::ObjectId& anObject = *theWrite.itsObject;
  const zqtc::string& aFile = anObject.getWorkSpaceFileName();
  zqtc::string aTime;
  sys::getts(aFile, aTime);
  itsStatusFile->setFileStatus(aFile, theWrite.itsSha1Value, aTime, theWrite.itsBaseVersion);
  if (theWrite.itsRecorded) {
    report("Updated file: \"", aFile);
    ++itsCounts.itsUpdatedFiles;
  } else {
    report("Created file: \"", aFile);
    ++itsCounts.itsCreatedFiles;
  }
  if (theWrite.itsResolves) recordResolution(anObject);
}

void WorkSpaceWrites::recordResolution(const objects::ObjectId& theObject) {
  const zqtc::string& aFile = theObject.getWorkSpaceFileName();
  itsStatusFile->removeConflict(aFile);
  sys::deleteFile(theObject.getDiffFileName());
  sys::deleteFile(theObject.getBaseFileName());
  report("Resolved file: \"", aFile);
  ++itsCounts.itsResolvedFiles;
}

void WorkSpaceWrites::executeConflict(const PreparedConflict& theConflict) {
  const objects::ObjectId& anObject = *theConflict.itsObject;
  const zqtc::string& aFile = anObject.getWorkSpaceFileName();
  itsStatusFile->addConflict(aFile);
  if (itsOptions.itsVerbose) {
    zqtc::string aRelative;
    itsWorkSpace.toRelativeFileName(aFile, aRelative);
    zqtc::cout() << "Adding conflicted file: \"" << aRelative << "\"" << zqtc::endl;
    if (itsOptions.itsTrace) traceLog() << "Adding conflicted file: \"" << aRelative << "\"\n";
  }
  ++itsCounts.itsConflictedFiles;
  if (theConflict.itsWritesMarker) {
    sys::createDirForFileOnce(aFile, itsCreatedDirectories);
    sys::overwriteFile(aFile, deletedMarker());
  }
  sys::createDirForFileOnce(anObject.getDiffFileName(), itsCreatedDirectories);
  overwriteWith(anObject.getDiffFileName(), theConflict.itsRemoteContent);
  sys::createDirForFileOnce(anObject.getBaseFileName(), itsCreatedDirectories);
  overwriteWith(anObject.getBaseFileName(), theConflict.itsBaseContent);
  if (theConflict.itsMetaText.isNull()) {
    sys::deleteFile(anObject.getMetaDataFileName());
  } else {
    sys::createDirForFileOnce(anObject.getMetaDataFileName(), itsCreatedDirectories);
    sys::overwriteFile(anObject.getMetaDataFileName(), *theConflict.itsMetaText);
  }
  switch (theConflict.itsStatus) {
    case ConflictStatus::removed:
      itsStatusFile->removeFileStatus(aFile);
      break;
    case ConflictStatus::changed:
      itsStatusFile->markChanged(aFile);
      break;
    case ConflictStatus::changedAt:
      itsStatusFile->markChanged(aFile, theConflict.itsBaseVersion);
      break;
  }
}

void WorkSpaceWrites::report(const char* theText, const zqtc::string& theFile) const {
  if (!itsOptions.itsVerbose && !itsOptions.itsTrace) return;
  zqtc::string aRelative;
  itsWorkSpace.toRelativeFileName(theFile, aRelative);
  if (itsOptions.itsVerbose) zqtc::cout() << theText << aRelative << "\"" << zqtc::endl;
  if (itsOptions.itsTrace) traceLog() << theText << aRelative << "\"\n";
}

}  // namespace checkout
