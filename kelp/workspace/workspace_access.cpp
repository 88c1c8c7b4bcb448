#include "kelp/workspace/workspace_access.h"

#include "kelp/workspace/workspace.h"

namespace RepositoryAccess {

namespace {

class ProcessWorkSpace final : public WorkSpaceAccess {
 public:
  bool isInWorkSpace() override { return WorkSpace::isInWorkSpace(); }
  void openWorkSpace(bool theLock) override { WorkSpace::openWorkSpace(theLock); }
  void lock() override { WorkSpace::getWorkSpace()->lock(); }
  bool createdByThisRun() override {
    const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
    return !aWorkSpace.isNull() && aWorkSpace->createdByThisRun();
  }
  void exit() override { WorkSpace::getWorkSpace()->exit(); }
  void remove() override { WorkSpace::getWorkSpace()->remove(); }
  RCP<WorkSpaceConnectionFields> getConfigFile() override {
    const RCP<WorkSpace>& aWorkSpace = WorkSpace::getWorkSpace();
    if (aWorkSpace.isNull() || aWorkSpace->getConfigFile().isNull()) {
      return RCP<WorkSpaceConnectionFields>();
    }
    const RCP<WorkSpaceConfigFile> aConfig = aWorkSpace->getConfigFile();
    return RCP<WorkSpaceConnectionFields>(new WorkSpaceConnectionFields{
        aConfig->getKey(), aConfig->getHostName(), aConfig->getUser()});
  }
  void collectFilesOnDisk(const zqtc::vector<zqtc::string>&, bool, bool, bool,
                          zqtc::vector<zqtc::string>&) override {
    notAvailable("The local status calculation");
  }
};

}  // namespace

WorkSpaceAccess& workSpaceAccess() {
  static ProcessWorkSpace aWorkSpace;
  return aWorkSpace;
}

}  // namespace RepositoryAccess
