// Settling the commits an earlier run left unfinished.
#include "kelp/commands/commit_recovery.h"

#include "kelp/base/sys.h"
#include "kelp/checkout/object_records.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/objects/object_id.h"
#include "kelp/objects/object_metadata.h"
#include "kelp/operations/object_reading.h"
#include "kelp/operations/object_search.h"
#include "kelp/workspace/workspace.h"

namespace workspace_commands {

namespace {

using RepositoryAccess::PendingCommit;

// True when the user's inactive version of the file holds the content the
// journal line names; then theMetaData and theVersion are that version's.
bool repositoryHolds(const PendingCommit& theCommit, objects::ObjectMetaData& theMetaData,
                     objects::ObjectVersion& theVersion) {
  const objects::ObjectId anObject = objects::ObjectId(theCommit.itsFile);
  if (!objects::hasInactiveVersion(anObject)) return false;
  repofun::readInactiveObjectMetadata(anObject, theMetaData, theVersion);
  if (theMetaData.itsIsDeletion) return false;
  repofun::Contents aContents;
  const objects::ObjectId anInactive = checkout::withMetaData(anObject, theMetaData, theVersion);
  repofun::readContents(zqtc::vector<objects::ObjectId>(1, anInactive), aContents);
  const auto aContent = aContents.find(anInactive.getWorkSpaceFileName());
  return aContent != aContents.end() && !aContent->second.bytes().isNull() &&
         hash::calc(RepositoryAccess::withUnixLineEnds(*aContent->second.bytes())) ==
             theCommit.itsComparedSha1Value;
}

// How the repository stands to the deletion a journal line names.
enum class DeletionState {
  pending,    // the user's version is not a deletion, or the object is active
  committed,  // the user's inactive version is a deletion: theMetaData and theVersion
  reverted,   // no version is left: the object was only the user's inactive one
};

DeletionState repositoryDeletion(const PendingCommit& theCommit,
                                 objects::ObjectMetaData& theMetaData,
                                 objects::ObjectVersion& theVersion) {
  const objects::ObjectId anObject = objects::ObjectId(theCommit.itsFile);
  if (objects::hasInactiveVersion(anObject)) {
    repofun::readInactiveObjectMetadata(anObject, theMetaData, theVersion);
    return theMetaData.itsIsDeletion ? DeletionState::committed : DeletionState::pending;
  }
  return repofun::existsObject(anObject) ? DeletionState::pending : DeletionState::reverted;
}

// Records theCommit's file as committed when the repository holds it.
void settleChange(const PendingCommit& theCommit,
                  RepositoryAccess::WorkSpaceStatusFile& theStatusFile) {
  objects::ObjectMetaData aMetaData;
  objects::ObjectVersion aVersion;
  if (!repositoryHolds(theCommit, aMetaData, aVersion)) return;
  const objects::ObjectId anObject = objects::ObjectId(theCommit.itsFile);
  sys::createDirForFile(anObject.getMetaDataFileName());
  sys::overwriteFile(anObject.getMetaDataFileName(),
                     *objects::toString(objects::ObjectInfo(aMetaData, aVersion)));
  theStatusFile.setFileStatus(theCommit.itsFile, theCommit.itsSha1Value, theCommit.itsTimeStamp,
                              aMetaData.itsVersionId - 1);
  writeReport("Recorded as committed: \"" + relativeName(theCommit.itsFile) + "\"");
}

// Records theCommit's deletion as done when the repository holds it.
void settleDeletion(const PendingCommit& theCommit,
                    RepositoryAccess::WorkSpaceStatusFile& theStatusFile) {
  objects::ObjectMetaData aMetaData;
  objects::ObjectVersion aVersion;
  const DeletionState aState = repositoryDeletion(theCommit, aMetaData, aVersion);
  if (aState == DeletionState::pending) return;
  const objects::ObjectId anObject = objects::ObjectId(theCommit.itsFile);
  if (aState == DeletionState::committed) {
    sys::createDirForFile(anObject.getMetaDataFileName());
    sys::overwriteFile(anObject.getMetaDataFileName(),
                       *objects::toString(objects::ObjectInfo(aMetaData, aVersion)));
  } else {
    sys::deleteFile(anObject.getMetaDataFileName());
  }
  theStatusFile.removeFileStatus(theCommit.itsFile);
  writeReport("Recorded as committed deletion: \"" + relativeName(theCommit.itsFile) + "\"");
}

}  // namespace

PendingCommit pendingDeletionOf(const zqtc::string& theFile) {
  PendingCommit aCommit;
  aCommit.itsFile = theFile;
  return aCommit;
}

PendingCommit pendingCommitOf(const zqtc::string& theFile, const zqtc::string& theContent,
                              const zqtc::string& theTimeStamp) {
  PendingCommit aCommit;
  aCommit.itsFile = theFile;
  aCommit.itsSha1Value = hash::calc(theContent);
  aCommit.itsTimeStamp = theTimeStamp;
  aCommit.itsComparedSha1Value = hash::calc(RepositoryAccess::withUnixLineEnds(theContent));
  return aCommit;
}

void settleInterruptedCommits() {
  const RCP<RepositoryAccess::WorkSpace>& aWorkSpace = RepositoryAccess::WorkSpace::getWorkSpace();
  if (aWorkSpace.isNull() || aWorkSpace->getWorkSpaceName().empty()) return;
  const zqtc::vector<PendingCommit> aCommits = aWorkSpace->leftPendingCommits();
  if (aCommits.empty()) return;
  const RCP<RepositoryAccess::WorkSpaceStatusFile> aStatusFile = requiredStatusFile();
  for (const PendingCommit& aCommit : aCommits) {
    if (aCommit.isDeletion()) {
      settleDeletion(aCommit, *aStatusFile);
    } else {
      settleChange(aCommit, *aStatusFile);
    }
  }
  aWorkSpace->pendingCommitsSettled();
}

}  // namespace workspace_commands
