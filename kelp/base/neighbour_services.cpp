// The installation of the neighbours and the stand-ins used until a build
// installs real ones.
#include "kelp/base/neighbour_services.h"

#include "kelp/base/utils.h"

namespace RepositoryAccess {

ConnectionAccess::~ConnectionAccess() = default;
WorkSpaceAccess::~WorkSpaceAccess() = default;
PerfTraceAccess::~PerfTraceAccess() = default;

void notAvailable(const char* theWhat) {
  KELP_FAIL("available", "kelp: " << theWhat << " is not available in this build.");
}

namespace {

class UnavailableConnection final : public ConnectionAccess {
 public:
  bool isClosed() override { return true; }
  void connect() override { notAvailable("The repository connection"); }
  void disconnect() override {}
  std::int64_t apiVersion() override { notAvailable("The repository connection"); }
};

class UnavailableWorkSpace final : public WorkSpaceAccess {
 public:
  bool isInWorkSpace() override { return false; }
  void openWorkSpace(bool) override { notAvailable("The workspace"); }
  void lock() override { notAvailable("The workspace"); }
  bool createdByThisRun() override { return false; }
  void exit() override {}
  void remove() override {}
  RCP<WorkSpaceConnectionFields> getConfigFile() override { notAvailable("The workspace"); }
  void collectFilesOnDisk(const zqtc::vector<zqtc::string>&, bool, bool, bool,
                          zqtc::vector<zqtc::string>&) override {
    notAvailable("The workspace");
  }
};

class UnavailablePerfTrace final : public PerfTraceAccess {
 public:
  void writeXml(zqtc::string&) override { notAvailable("The performance trace"); }
};

struct Installed {
  ConnectionAccess* itsConnection;
  WorkSpaceAccess* itsWorkSpace;
  PerfTraceAccess* itsPerfTrace;
};

Installed& installed() {
  static UnavailableConnection aConnection;
  static UnavailableWorkSpace aWorkSpace;
  static UnavailablePerfTrace aPerfTrace;
  static Installed anInstalled{&aConnection, &aWorkSpace, &aPerfTrace};
  return anInstalled;
}

}  // namespace

void installNeighbours(ConnectionAccess& theConnection, WorkSpaceAccess& theWorkSpace,
                       PerfTraceAccess& thePerfTrace) {
  installed() = Installed{&theConnection, &theWorkSpace, &thePerfTrace};
}

void installWorkSpace(WorkSpaceAccess& theWorkSpace) { installed().itsWorkSpace = &theWorkSpace; }
void installConnection(ConnectionAccess& theConnection) {
  installed().itsConnection = &theConnection;
}

void installPerfTrace(PerfTraceAccess& thePerfTrace) { installed().itsPerfTrace = &thePerfTrace; }

ConnectionAccess& repositoryConnection() { return *installed().itsConnection; }
WorkSpaceAccess& workSpace() { return *installed().itsWorkSpace; }
PerfTraceAccess& perfTrace() { return *installed().itsPerfTrace; }

}  // namespace RepositoryAccess
