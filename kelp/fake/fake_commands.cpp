// The fake commands of kelp_fake: each prints "fake" and its class name with
// the parameters that the command sequences switch, then does what the
// sequences rely on of the real command. kelp_fake links these bodies in
// place of kelp/commands/, so every class of kelp/commands/command.h but the
// help has one here.
//
// Environment of the test:
//   KELP_FAKE_FAIL=<class>              the command raises an error
//   KELP_FAKE_EXIT=<class>              the first call of the command
//                                       reports a failure (exit code 1)
//                                       without raising
//   KELP_FAKE_ACTIVATION_CONFLICTS=<n>  activate reports n conflicts
//   KELP_FAKE_TAKEN_OVER=<n>            takeOver takes over n objects
// status prints the whole parameter store instead of the watched
// parameters.
#include <cstdlib>

#include "kelp/base/names.h"
#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/base/utils.h"
#include "kelp/command_line/option_spellings.h"
#include "kelp/command_line/program_entry.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/fake/fake_neighbours.h"
#include "zqt/base/iostream.h"

namespace {

// The parameters the sequences switch on, off or replace between steps.
const NameConstant kWatched[] = {
    &parameters::base,     &parameters::deliveryUnit, &parameters::fileName,
    &parameters::force,    &parameters::hostName,     &parameters::inactive,
    &parameters::key,      &parameters::local,        &parameters::noCompare,
    &parameters::noTips,   &parameters::overwrite,    &parameters::passWord,
    &parameters::userName, &parameters::vendor,       &parameters::with,
};

std::uint64_t numberFrom(const char* theVariable) {
  std::uint64_t aValue = 0;
  for (char aDigit : sys::getEnv(theVariable))
    aValue = aValue * 10 + static_cast<std::uint64_t>(aDigit - '0');
  return aValue;
}

// The trace line and the failures the test asks for; the failure report
// without raising comes from the first call of the command only.
void fakeCommand(const char* theClass, bool theWatch = true) {
  fake::commandOpensWorkSpace();
  zqtc::ostream& anOut = zqtc::cout();
  anOut << "fake " << theClass;
  for (NameConstant aName : kWatched) {
    if (!theWatch || !isParameterSet(aName())) continue;
    zqtc::vector<zqtc::string> aValues;
    getParameterValues(aName(), aValues);
    zqtc::string aText;
    if (isPasswordParameter(aName().getValue())) {
      for (zqtc::string& aValue : aValues) {
        if (!aValue.empty()) aValue = "***";
      }
    }
    utils::join(aValues, ',', aText);
    anOut << " " << aName() << "=" << aText;
  }
  anOut << "\n";
  if (std::getenv("KELP_PASSWD") != nullptr)
    anOut << "fake " << theClass << ": KELP_PASSWD is in the environment\n";
  anOut.flush();
  static zqtc::string sReported;
  if (sys::getEnv("KELP_FAKE_EXIT") == theClass && sReported != theClass) {
    sReported = theClass;
    anOut << "fake " << theClass << ": failure reported\n";
    anOut.flush();
    exitCode = 1;
  }
  if (sys::getEnv("KELP_FAKE_FAIL") == theClass) KELP_FAIL("fake", "fake failure of " << theClass);
}

}  // namespace

namespace RepositoryAccess {

void actionActivate::execute() {
  fakeCommand("actionActivate");
  statistics::incActivatedObjects();
  const std::uint64_t aConflicts = numberFrom("KELP_FAKE_ACTIVATION_CONFLICTS");
  if (aConflicts > 0) statistics::activationConflicts = aConflicts;
}
void actionCheckOut::execute() {
  fakeCommand("actionCheckOut");
  statistics::incCreatedFiles();
}
void actionCommit::execute() {
  fakeCommand("actionCommit");
  statistics::incCommittedFiles();
}
void actionDiscard::execute() {
  fakeCommand("actionDiscard");
  statistics::discardedFiles = 1;
}
void actionResolve::execute() {
  fakeCommand("actionResolve");
  statistics::incResolvedFiles();
}
void actionRevert::execute() {
  fakeCommand("actionRevert");
  statistics::incRevertedObjects();
}
void actionStatus::execute() {
  // The whole store, as the command sees it after the environment defaults.
  fakeCommand("actionStatus", false);
  zqtc::cout() << "{";
  printParameters(zqtc::cout(), getParameters());
  zqtc::cout() << "}\n";
  zqtc::cout().flush();
}
void actionTakeOver::execute() {
  fakeCommand("actionTakeOver");
  statistics::takenOverObjects += numberFrom("KELP_FAKE_TAKEN_OVER");
}
void actionTrack::execute() {
  fakeCommand("actionTrack");
  statistics::incTrackedPackages();
}
void actionUnTrack::execute() {
  fakeCommand("actionUnTrack");
  statistics::incUntrackedPackages();
}
void actionCreate::execute() {
  fakeCommand("actionCreate");
  statistics::incCreatedPackages();
}
void actionDelete::execute() {
  fakeCommand("actionDelete");
  statistics::incDeletedPackages();
}
void actionExport::execute() {
  repositoryConnection().connect();
  fakeCommand("actionExport");
  sys::overwriteFile(getParameterValue(parameters::fileName()),
                     "fake export of " + getParameterValue(parameters::deliveryUnit()) + "\n");
}
void actionImport::execute() {
  repositoryConnection().connect();
  fakeCommand("actionImport");
}
void actionList::execute() { fakeCommand("actionList"); }
void actionMerge::execute() { fakeCommand("actionMerge"); }
void actionMove::execute() { fakeCommand("actionMove"); }
void actionRelease::execute() { fakeCommand("actionRelease"); }
void actionSet::execute() { fakeCommand("actionSet"); }
void actionShow::execute() { fakeCommand("actionShow"); }
void actionUnDeploy::execute() { fakeCommand("actionUnDeploy"); }
void actionUpdate::execute() {
  fakeCommand("actionUpdate");
  statistics::incUpdatedPackages();
}
void actionValidate::execute() { fakeCommand("actionValidate"); }
void actionVersion::execute() { fakeCommand("actionVersion"); }

}  // namespace RepositoryAccess
