// The commit command: the local changes of a selection written to the
// user's inactive workspace in the repository, as inactive versions.
//
// Order of work: the packages of new directories, then created files, then
// modified files, then deleted files, each group in byte order of the
// absolute names; one request (or a few) per file, no batching. Before a
// file's first request its line goes to the commit journal, a deletion's
// too; after it its metadata file is replaced (through the file layer's
// write beside and rename) or removed and its status record changed in
// memory; the status file is written when the workspace closes, after a
// failure too, so the files committed before a failing one keep their
// records. A change or deletion the repository accepted whose bookkeeping
// was lost (a full disk, a kill) is settled from the journal by the next
// commit or checkOut (commit_recovery.h).
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/progress.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/commit_recovery.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/connection/connection.h"
#include "kelp/objects/object_id.h"
#include "kelp/objects/object_metadata.h"
#include "kelp/operations/object_changes.h"
#include "kelp/operations/object_reading.h"
#include "kelp/operations/object_search.h"
#include "kelp/operations/operation_support.h"
#include "kelp/operations/package_operations.h"
#include "kelp/status/status.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"
#include "zqt/base/iostream.h"
#include "zqt/base/set.h"

using namespace workspace_commands;

namespace {

Status selectionToCommit(const SharedString& theWhat) {
  if (whatIs(theWhat, whats::inactiveObjects)) {
    zqtc::vector<objects::ObjectId> anObjects;
    repofun::listAllInactiveObjects(repofun::inactiveSession(), anObjects);
    zqtc::vector<zqtc::string> aFiles;
    for (const objects::ObjectId& anObject : anObjects)
      aFiles.push_back(anObject.getWorkSpaceFileName());
    return Status(aFiles, false, false);
  }
  if (whatIs(theWhat, whats::object)) {
    zqtc::vector<zqtc::string> aFiles;
    getParameterValues(parameters::object(), aFiles);
    Status aStatus(aFiles, false, false);
    requireNamedFiles(aFiles, aStatus, NameSet(), "", &actions::commit);
    return aStatus;
  }
  if (whatIs(theWhat, whats::package) || whatIs(theWhat, whats::packages))
    return Status(packageArguments(), recursiveSelection(), false, false);
  if (whatIs(theWhat, whats::trackedPackages))
    return Status(trackedPackages(), recursiveSelection(), false, false);
  if (whatIs(theWhat, whats::objects)) {
    zqtc::vector<zqtc::string> aFiles;
    zqtc::vector<zqtc::string> aPackages;
    objectArguments(aFiles, aPackages);
    Status aStatus;
    if (!aFiles.empty()) {
      aStatus = Status(aFiles, false, false);
      zqtc::vector<zqtc::string> anArguments;
      getParameterValues(parameters::object(), anArguments);
      requireNamedFiles(anArguments, aStatus, NameSet(), "", &actions::commit);
    }
    if (!aPackages.empty()) aStatus.merge(Status(aPackages, recursiveSelection(), false, false));
    return aStatus;
  }
  return Status();
}

bool basedOnRepositoryVersion(const objects::ObjectId& theObject) {
  const std::int32_t aType = theObject.getMetaData().itsType;
  return aType == objects::activeVersion || aType == objects::historicalVersion;
}

void writeMetaDataFile(const objects::ObjectId& theObject,
                       const objects::ObjectMetaData& theMetaData,
                       const objects::ObjectVersion& theVersion) {
  sys::createDirForFile(theObject.getMetaDataFileName());
  sys::overwriteFile(theObject.getMetaDataFileName(),
                     *objects::toString(objects::ObjectInfo(theMetaData, theVersion)));
}

void createPackage(const zqtc::string& theDirectory) {
  zqtc::string aPackage;
  normalizePackage(theDirectory, aPackage);
  if (repofun::existsPackage(aPackage)) return;
  repofun::createPackage(aPackage, !isParameterSet(parameters::noInherit()));
  statistics::incCreatedPackages();
  writeReport("Created package: " + aPackage);
}

void commitFile(const zqtc::string& theFile, const zqtc::set<zqtc::string>& theTextSuffixes) {
  const objects::ObjectId anObject(theFile);
  if (basedOnRepositoryVersion(anObject) && objects::hasInactiveVersion(anObject))
    repofun::revertObject(anObject);
  zqtc::string aTimeStamp;
  const RCP<zqtc::string> aContent = sys::readWholeFileAndTime(theFile, aTimeStamp);
  const RCP<RepositoryAccess::WorkSpace>& aWorkSpace = RepositoryAccess::WorkSpace::getWorkSpace();
  const RepositoryAccess::PendingCommit aPending = pendingCommitOf(theFile, *aContent, aTimeStamp);
  aWorkSpace->recordPendingCommit(aPending);
  objects::ObjectMetaData aMetaData;
  objects::ObjectVersion aVersion;
  repofun::writeObject(anObject, aContent,
                       theTextSuffixes.find(anObject.getSuffix()) != theTextSuffixes.end(),
                       aMetaData, aVersion);
  const std::int32_t aBaseVersion = aMetaData.itsVersionId - 1;
  writeMetaDataFile(anObject, aMetaData, aVersion);
  requiredStatusFile()->setFileStatus(theFile, aPending.itsSha1Value, aTimeStamp, aBaseVersion);
  aWorkSpace->commitRecorded();
  statistics::incCommittedFiles();
  writeReport("Committed file: \"" + relativeName(theFile) + "\"");
}

void commitFileDeletion(const zqtc::string& theFile) {
  const objects::ObjectId anObject(theFile);
  const RCP<RepositoryAccess::WorkSpace>& aWorkSpace = RepositoryAccess::WorkSpace::getWorkSpace();
  aWorkSpace->recordPendingCommit(pendingDeletionOf(theFile));
  bool anInRepository = true;
  if (basedOnRepositoryVersion(anObject)) {
    const bool anInactive = objects::hasInactiveVersion(anObject);
    const bool anActive = repofun::existsObject(anObject);
    if (anInactive && anActive) repofun::revertObject(anObject);
    anInRepository = anInactive || anActive;
  }
  bool aReverted = false;
  if (!anInRepository) {
    sys::deleteFile(anObject.getMetaDataFileName());
  } else {
    objects::ObjectMetaData aMetaData;
    objects::ObjectVersion aVersion;
    aReverted = repofun::deleteObject(anObject, aMetaData, aVersion);
    if (aReverted)
      sys::deleteFile(anObject.getMetaDataFileName());
    else
      writeMetaDataFile(anObject, aMetaData, aVersion);
  }
  requiredStatusFile()->removeFileStatus(theFile);
  aWorkSpace->commitRecorded();
  const zqtc::string aName = relativeName(theFile);
  if (!anInRepository) {
    statistics::incCommittedFiles();
    writeUnconditional(
        "Committed file deletion (but no inactive object created as the object is actively "
        "deleted): \"" +
        aName + "\"");
  } else if (aReverted) {
    statistics::incRevertedObjects();
    // The trace copy only when the line is shown as well.
    if (isParameterSet(parameters::verbose()))
      writeUnconditional("There is no active version. Reverted inactive object: \"" + aName + "\"");
  } else {
    statistics::incCommittedFiles();
    writeReport("Committed file deletion: \"" + aName + "\"");
  }
}

void commitStatus(const Status& theStatus) {
  if (!theStatus.getConflictedFiles().empty()) {
    if (pushResolvesConflicts()) return;
    KELP_FAIL("theStatus.getConflictedFiles().empty()",
              "Commit failed. At least one of the files to be committed is conflicted.\n\n"
                  << conflictTip);
  }
  if (theStatus.getCreatedDirs().empty() && theStatus.getCreatedFiles().empty() &&
      theStatus.getModifiedFiles().empty() && theStatus.getDeletedFiles().empty()) {
    writeUnconditional("Nothing to commit.");
    return;
  }
  zqtc::set<zqtc::string> aTextSuffixes;
  if (!theStatus.getCreatedFiles().empty() || !theStatus.getModifiedFiles().empty())
    repofun::listObjectTypeSuffixes(aTextSuffixes);
  for (const zqtc::string& aDirectory : theStatus.getCreatedDirs()) createPackage(aDirectory);
  // A stop signal ends the commit between two files (Progress::step).
  Progress aProgress("Committing", theStatus.getCreatedFiles().size() +
                                       theStatus.getModifiedFiles().size() +
                                       theStatus.getDeletedFiles().size());
  for (const zqtc::string& aFile : theStatus.getCreatedFiles()) {
    aProgress.step();
    commitFile(aFile, aTextSuffixes);
  }
  for (const zqtc::string& aFile : theStatus.getModifiedFiles()) {
    aProgress.step();
    commitFile(aFile, aTextSuffixes);
  }
  for (const zqtc::string& aFile : theStatus.getDeletedFiles()) {
    aProgress.step();
    commitFileDeletion(aFile);
  }
}

}  // namespace

void RepositoryAccess::actionCommit::execute() {
  WorkSpace::openAndLockWorkSpace();
  Connection::connect();
  settleInterruptedCommits();
  commitStatus(selectionToCommit(requiredWhat()));
}
