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
  return aContent != aContents.end() && !aContent->second.isNull() &&
         hash::calc(RepositoryAccess::withUnixLineEnds(*aContent->second)) ==
             theCommit.itsComparedSha1Value;
}

}  // namespace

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
    objects::ObjectMetaData aMetaData;
    objects::ObjectVersion aVersion;
    if (!repositoryHolds(aCommit, aMetaData, aVersion)) continue;
    const objects::ObjectId anObject = objects::ObjectId(aCommit.itsFile);
    sys::createDirForFile(anObject.getMetaDataFileName());
    sys::overwriteFile(anObject.getMetaDataFileName(),
                       *objects::toString(objects::ObjectInfo(aMetaData, aVersion)));
    aStatusFile->setFileStatus(aCommit.itsFile, aCommit.itsSha1Value, aCommit.itsTimeStamp,
                               aMetaData.itsVersionId - 1);
    writeReport("Recorded as committed: \"" + relativeName(aCommit.itsFile) + "\"");
  }
  aWorkSpace->pendingCommitsSettled();
}

}  // namespace workspace_commands
