// The discard command: removes a selection from the local workspace (its
// files, their metadata files, their status records and conflict marks,
// and the package directories under the workspace and under SYS, diff and
// base); with noContent only the bookkeeping, the content files stay. It
// sends nothing to the repository. The status-file changes are saved when
// the workspace closes, also after a failure part of the way through.
#include <algorithm>

#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/commands/object_selection.h"
#include "kelp/commands/workspace_command_support.h"
#include "kelp/status/object_conversions.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace.h"

using namespace workspace_commands;

using RepositoryAccess::WorkSpace;

namespace {

[[noreturn]] void refuseLocalChanges(const char* theKind) {
  KELP_FAIL("!aLocalChanges",
            "Discard failed. There are locally "
                << theKind
                << " files in the workspace.\nUse \"kelp discard -f\" to discard them anyway, "
                   "or \"kelp discard --noContent\" to discard only the meta data.");
}

// The package directory R under theBase and its files (not its
// subdirectories); a missing directory is skipped.
void removeDirectoryBelow(const zqtc::string& theBase, const zqtc::string& theRelative) {
  zqtc::string aDirectory;
  sys::concatPath(theBase, theRelative, aDirectory);
  sys::removeDirWithFiles(aDirectory, true);
}

void removePackageDirectories(const zqtc::string& thePackage, bool theNoContent) {
  const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
  zqtc::string aRelative;
  packageNameToDirName(thePackage, aRelative);
  if (!theNoContent) removeDirectoryBelow(aWorkSpace->getSrcDirName(), aRelative);
  removeDirectoryBelow(aWorkSpace->getSysDirName(), aRelative);
  removeDirectoryBelow(aWorkSpace->getDiffDirName(), aRelative);
  removeDirectoryBelow(aWorkSpace->getBaseDirName(), aRelative);
}

void discardStatus(const Status& theStatus) {
  const bool aNoContent = isParameterSet(parameters::noContent());
  if (!aNoContent && !isParameterSet(parameters::force())) {
    if (!theStatus.getCreatedFiles().empty()) refuseLocalChanges("created");
    if (!theStatus.getDeletedFiles().empty()) refuseLocalChanges("deleted");
    if (!theStatus.getModifiedFiles().empty()) refuseLocalChanges("modified");
  }
  const NameSet& aRecorded = theStatus.getWsFiles();
  const NameSet& aLocal = theStatus.getFsFiles();
  const NameSet& aDirectories = theStatus.getFsDirs();
  if (aRecorded.empty() && aLocal.empty() && aDirectories.empty()) {
    writeUnconditional("Nothing to discard.");
    return;
  }
  const RCP<RepositoryAccess::WorkSpaceStatusFile> aStatusFile = requiredStatusFile();
  for (const zqtc::string& aFile : aRecorded) {
    aStatusFile->removeFileStatus(aFile);
    aStatusFile->removeConflict(aFile);
    writeReport("Discarded file: \"" + relativeName(aFile) + "\" from local workspace.");
  }
  NameSet aDiscarded = aRecorded;
  if (!aNoContent) {
    aDiscarded.insert(aLocal.begin(), aLocal.end());
    for (const zqtc::string& aFile : aDiscarded) sys::deleteFile(aFile);
  }
  zqtc::vector<objects::ObjectId> anObjects;
  objects::file_name_set_to_object_ids(aRecorded, anObjects);
  for (const objects::ObjectId& anObject : anObjects)
    sys::deleteFile(anObject.getMetaDataFileName());
  zqtc::vector<zqtc::string> aPackages;
  for (const zqtc::string& aDirectory : aDirectories) {
    zqtc::string aPackage;
    normalizePackage(aDirectory, aPackage);
    aPackages.push_back(aPackage);
  }
  // Sub-packages before their parents.
  std::sort(aPackages.begin(), aPackages.end());
  std::reverse(aPackages.begin(), aPackages.end());
  for (const zqtc::string& aPackage : aPackages) removePackageDirectories(aPackage, aNoContent);
  statistics::discardedFiles = aDiscarded.size();
}

}  // namespace

void RepositoryAccess::actionDiscard::execute() {
  workSpace().openWorkSpace(true);
  requiredWhat();
  discardStatus(selectLocalStatus(false));
}
