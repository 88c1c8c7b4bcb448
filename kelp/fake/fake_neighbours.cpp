#include "kelp/fake/fake_neighbours.h"

#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "zqt/base/iostream.h"

namespace fake {

namespace {

const char* boolText(bool theValue) { return theValue ? "true" : "false"; }

void traceLine(const zqtc::string& theLine) {
  zqtc::cout() << theLine << "\n";
  zqtc::cout().flush();
}

class FakeConnection final : public RepositoryAccess::ConnectionAccess {
 public:
  bool isClosed() override { return !itsOpen; }
  void connect() override {
    if (itsOpen) return;
    itsOpen = true;
    zqtc_adp::stringstream aLine;
    aLine << "fake connect key=" << getParameterValue(parameters::key())
          << " hostName=" << getParameterValue(parameters::hostName())
          << " userName=" << getParameterValue(parameters::userName())
          << " passWord=" << (getParameterValue(parameters::passWord()).empty() ? "" : "***");
    traceLine(aLine.str());
  }
  void disconnect() override {
    itsOpen = false;
    traceLine(zqtc::string("fake disconnect"));
  }
  std::int64_t apiVersion() override {
    const zqtc::string aVersion = sys::getEnv("KELP_FAKE_API_VERSION");
    std::int64_t aValue = 0;
    for (char aDigit : aVersion) aValue = aValue * 10 + (aDigit - '0');
    return aValue;
  }

 private:
  bool itsOpen = false;
};

class FakeWorkSpace final : public RepositoryAccess::WorkSpaceAccess {
 public:
  bool isInWorkSpace() override { return itsOpen; }
  void openWorkSpace(bool theLock) override {
    traceLine(zqtc::string("fake openWorkSpace lock=") + boolText(theLock));
    open();
  }
  void lock() override { traceLine(zqtc::string("fake lock")); }
  bool createdByThisRun() override { return sys::getEnv("KELP_FAKE_WORKSPACE") == "created"; }
  void exit() override {
    traceLine(zqtc::string("fake exit"));
    if (sys::getEnv("KELP_FAKE_SHOW_LOGS") != "1") return;
    zqtc::cout() << "commands.log:\n" << commandLog().str();
    if (isParameterSet(parameters::trace()))
      zqtc::cout() << "commands.trace:\n" << traceLog().str();
    zqtc::cout().flush();
  }
  void remove() override { traceLine(zqtc::string("fake remove")); }
  RCP<RepositoryAccess::WorkSpaceConnectionFields> getConfigFile() override {
    const zqtc::string aConfig = sys::getEnv("KELP_FAKE_CONFIG");
    if (!itsOpen || aConfig.empty()) return RCP<RepositoryAccess::WorkSpaceConnectionFields>();
    zqtc::vector<zqtc::string> aFields;
    utils::split(aConfig, ',', aFields);
    aFields.resize(3);
    return RCP<RepositoryAccess::WorkSpaceConnectionFields>(
        new RepositoryAccess::WorkSpaceConnectionFields{aFields[0], aFields[1], aFields[2]});
  }
  void collectFilesOnDisk(const zqtc::vector<zqtc::string>& thePackages, bool theFirstMode,
                          bool theSecondMode, bool theNoRecursive,
                          zqtc::vector<zqtc::string>& theFiles) override {
    zqtc::string aPackages;
    utils::join(thePackages, ',', aPackages);
    traceLine("fake status packages=" + aPackages + " modes=" + boolText(theFirstMode) + "," +
              boolText(theSecondMode) + " noRecursive=" + boolText(theNoRecursive));
    utils::split(sys::getEnv("KELP_FAKE_FILES"), ':', theFiles);
  }

  void open() { itsOpen = itsOpen || !sys::getEnv("KELP_FAKE_WORKSPACE").empty(); }

 private:
  bool itsOpen = false;
};

class FakePerfTrace final : public RepositoryAccess::PerfTraceAccess {
 public:
  void writeXml(zqtc::string& theXml) override {
    theXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<event>fake</event>\n";
  }
};

FakeConnection gConnection;
FakeWorkSpace gWorkSpace;
FakePerfTrace gPerfTrace;

}  // namespace

void installFakeNeighbours() {
  RepositoryAccess::installNeighbours(gConnection, gWorkSpace, gPerfTrace);
}

void commandOpensWorkSpace() { gWorkSpace.open(); }

}  // namespace fake
