#include "kelp/status/status_workspace_access.h"

#include "kelp/status/status.h"
#include "kelp/workspace/package_names.h"
#include "kelp/workspace/workspace_access.h"

namespace RepositoryAccess {

namespace {

class StatusWorkSpace final : public ProcessWorkSpace {
 public:
  // The packages are taken as the commands take them (a path names the
  // package of its directory), and as the delete command does, each must
  // have a directory of its own below the workspace directory: what is
  // found there is about to be deleted.
  void collectFilesOnDisk(const zqtc::vector<zqtc::string>& thePackages, bool theRecursive,
                          bool theConflictsOnly, bool theNoRecursive,
                          zqtc::vector<zqtc::string>& theFiles) override {
    zqtc::vector<zqtc::string> aPackages;
    normalizePackages(thePackages, aPackages);
    for (const zqtc::string& aPackage : aPackages) requirePackageDirectoryInside(aPackage);
    const Status aStatus(aPackages, theRecursive && !theNoRecursive, theConflictsOnly, false);
    theFiles.insert(theFiles.end(), aStatus.getFsFiles().begin(), aStatus.getFsFiles().end());
  }
};

}  // namespace

WorkSpaceAccess& workSpaceAccess() {
  static StatusWorkSpace aWorkSpace;
  return aWorkSpace;
}

}  // namespace RepositoryAccess
