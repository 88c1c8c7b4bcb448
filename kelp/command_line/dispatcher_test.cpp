// The dispatcher: which row of the run's table runs for an action word, and
// the setup its flags make before the runner.
#include "kelp/command_line/dispatcher.h"

#include <gtest/gtest.h>

#include "kelp/base/neighbour_services.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/testing/failure_message.h"

namespace {

using namespace RepositoryAccess;

// What the run did, in order.
zqtc::string gTrace;

// Neighbours that record the setup calls in gTrace.
class RecordingConnection final : public ConnectionAccess {
 public:
  bool isClosed() override { return true; }
  void connect() override { gTrace += "connect "; }
  void disconnect() override {}
  std::int64_t apiVersion() override { return 0; }
};

class RecordingWorkSpace final : public WorkSpaceAccess {
 public:
  bool isInWorkSpace() override { return false; }
  void openWorkSpace(bool theLock) override { gTrace += theLock ? "lock " : "open "; }
  void lock() override {}
  bool createdByThisRun() override { return false; }
  void exit() override {}
  void remove() override {}
  RCP<WorkSpaceConnectionFields> getConfigFile() override {
    return RCP<WorkSpaceConnectionFields>();
  }
  void collectFilesOnDisk(const zqtc::vector<zqtc::string>&, bool, bool, bool,
                          zqtc::vector<zqtc::string>&) override {}
};

class NoPerfTrace final : public PerfTraceAccess {
 public:
  void writeXml(zqtc::string&) override {}
};

void runActivate() { gTrace += "activate"; }
void runCheckOut() { gTrace += "checkOut"; }
void runCommit() { gTrace += "commit"; }
void runDelete() { gTrace += "delete"; }
void runHelp() { gTrace += "help"; }

const Usages kNoUsages = {};

// Installed neighbours must live until the process ends.
RecordingConnection gConnection;
RecordingWorkSpace gWorkSpace;
NoPerfTrace gPerfTrace;

const Action kDispatchedActions[] = {
    {&actions::activate, &runActivate, setup::none, {}},
    {&actions::checkOut, &runCheckOut, setup::locksWorkSpace | setup::connects, {}},
    {&actions::commit, &runCommit, setup::opensWorkSpace | setup::locksWorkSpace, {}},
    {&actions::delete_, &runDelete, setup::opensWorkSpace | setup::connects, {}},
    {&actions::reBase, nullptr, setup::none, {{nullptr, &kNoUsages}}},
    {&actions::help, &runHelp, setup::none, {}},
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installNeighbours(gConnection, gWorkSpace, gPerfTrace);
    installActions(ActionTable(kDispatchedActions));
  }
  void TearDown() override { installActions(ActionTable()); }

  // The trace of dispatching the action theWord (null: no action entry).
  static zqtc::string dispatch(const char* theWord) {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    if (theWord != nullptr) setParameterValue(parameters::action(), zqtc::string(theWord));
    gTrace = zqtc::string();
    dispatchAction();
    return gTrace;
  }
};

TEST_F(DispatcherTest, TheRowOfTheWordRunsAfterItsSetup) {
  struct Case {
    const char* itsWord;
    const char* itsTrace;
  };
  const Case kCases[] = {
      {"activate", "activate"},
      {"ACTIVATE", "activate"},  // case is ignored
      {"activat", "help"},       // only whole words count
      {"", "help"},
      {nullptr, "help"},
      {"reBase", "help"},  // a row without runner
      {"checkout", "lock connect checkOut"},
      {"commit", "lock commit"},  // the lock includes the opening
      {"delete", "open connect delete"},
  };
  for (const Case& aCase : kCases) {
    EXPECT_EQ(dispatch(aCase.itsWord), aCase.itsTrace)
        << (aCase.itsWord == nullptr ? "no action" : aCase.itsWord);
  }
}

TEST_F(DispatcherTest, ATableWithoutHelpIsAnInternalError) {
  const Action aRows[] = {{&actions::activate, &runActivate, setup::none, {}}};
  installActions(ActionTable(aRows));
  EXPECT_EQ(failureOf([] { dispatch("bogus"); }), "Internal error. No help action.");
}

}  // namespace
