// The fixture of the workspace tests: a scratch directory that is the
// current directory (and TMPDIR) for the test, a fresh parameter store, no
// workspace of the process, and none of the variables that steer the
// workspace (KELP_ROOT, KELP_ADVANCED); everything put back afterwards.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/workspace/workspace.h"
#include "testing_support/temporary_directory.h"

namespace kelp_testing {

class WorkSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(itsSavedDirectory, sizeof itsSavedDirectory), nullptr);
    ASSERT_EQ(chdir(itsDirectory.path().c_str()), 0);
    setenv("TMPDIR", itsDirectory.path().c_str(), 1);
    unsetenv("KELP_ROOT");
    unsetenv("KELP_ADVANCED");
    freshRun();
  }
  void TearDown() override {
    RepositoryAccess::WorkSpace::getWorkSpace() = RCP<RepositoryAccess::WorkSpace>();
    unsetenv("TMPDIR");
    unsetenv("KELP_ROOT");
    ASSERT_EQ(chdir(itsSavedDirectory), 0);
  }

  // The state of a new run: no parameters, no workspace, empty logs.
  static void freshRun() {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    RepositoryAccess::WorkSpace::getWorkSpace() = RCP<RepositoryAccess::WorkSpace>();
    commandLog().str();
    traceLog().str();
    exitCode = 0;
  }

  // A path below the scratch directory.
  std::string path(const std::string& theName) const { return itsDirectory.file(theName); }
  zqtc::string zpath(const std::string& theName) const {
    return zqtc::string(path(theName).c_str());
  }

  // Creates the workspace theDirectory (relative to the scratch
  // directory) as "create workspace" does, and closes it.
  void makeWorkSpace(const std::string& theDirectory) {
    freshRun();
    setParameterValue(parameters::workSpace(), zpath(theDirectory));
    RepositoryAccess::WorkSpace aWorkSpace;
    aWorkSpace.create();
    aWorkSpace.exit();
    freshRun();
  }

  void enter(const std::string& theDirectory) const {
    ASSERT_EQ(chdir(path(theDirectory).c_str()), 0) << theDirectory;
  }

  testing_support::TemporaryDirectory itsDirectory;
  char itsSavedDirectory[4096];
};

}  // namespace kelp_testing
