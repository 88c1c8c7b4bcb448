// The workspace between processes: runs started at the same moment race
// for the lock and exactly one gets it; a run killed (SIGKILL) in the
// middle of saving leaves the old files whole, and its lock file stale.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelp/base/sys.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "platform/system_calls.h"
#include "platform/testing/scoped_system_call.h"

namespace {

using testing_support::readWholeFile;
using RepositoryAccess::WorkSpace;

class WorkSpaceProcessesTest : public kelp_testing::WorkSpaceTest {};

// Each child opens the workspace with its lock when the parent lets them
// all go at once, answers with one byte (h: holds the lock, b: told that
// another process holds it, x: anything else) and keeps what it has until
// the parent has every answer.
TEST_F(WorkSpaceProcessesTest, OfRunsStartedTogetherExactlyOneHoldsTheLock) {
  makeWorkSpace("ws");
  enter("ws");
  constexpr int kRuns = 8;
  for (int aRound = 0; aRound < 10; ++aRound) {
    int aStart[2];
    int anAnswers[2];
    int aRelease[2];
    ASSERT_EQ(pipe(aStart), 0);
    ASSERT_EQ(pipe(anAnswers), 0);
    ASSERT_EQ(pipe(aRelease), 0);
    std::vector<pid_t> aChildren;
    for (int i = 0; i < kRuns; ++i) {
      const pid_t aChild = fork();
      ASSERT_GE(aChild, 0);
      if (aChild == 0) {
        close(aStart[1]);
        close(aRelease[1]);
        char aByte = 0;
        if (read(aStart[0], &aByte, 1) != 0) _exit(2);
        freshRun();
        WorkSpace aWorkSpace;
        const std::string aFailure = failureOf([&] { aWorkSpace.open(true); });
        char anAnswer = 'x';
        if (aFailure == "(no error)") {
          anAnswer = 'h';
        } else if (aFailure.starts_with("Workspace already locked by other process (name: ")) {
          anAnswer = 'b';
        }
        if (write(anAnswers[1], &anAnswer, 1) != 1) _exit(2);
        if (read(aRelease[0], &aByte, 1) != 0) _exit(2);
        aWorkSpace.unlock();
        _exit(0);
      }
      aChildren.push_back(aChild);
    }
    close(aStart[0]);
    close(aStart[1]);
    close(anAnswers[1]);
    close(aRelease[0]);
    std::string aGiven;
    char anAnswer = 0;
    while (aGiven.size() < kRuns && read(anAnswers[0], &anAnswer, 1) == 1) aGiven += anAnswer;
    close(aRelease[1]);
    for (pid_t aChild : aChildren) waitpid(aChild, nullptr, 0);
    close(anAnswers[0]);
    ASSERT_EQ(aGiven.size(), static_cast<std::size_t>(kRuns));
    EXPECT_EQ(std::count(aGiven.begin(), aGiven.end(), 'h'), 1)
        << "round " << aRound << ": " << aGiven;
    EXPECT_EQ(std::count(aGiven.begin(), aGiven.end(), 'b'), kRuns - 1) << aGiven;
    EXPECT_FALSE(sys::fileExists(zpath("ws/._SYS_KELP_settings/.lock")));
  }
}

// The pipe through which a saving child tells the parent that it stands in
// the middle of a write, and the number of writes it lets pass first.
int theStopPipe = -1;
int theWritesBeforeTheStop = 0;

// Writes half of what it is given to a file, tells the parent and waits to
// be killed; the writes before that one pass.
ssize_t stopInTheMiddle(int theDescriptor, const void* theData, std::size_t theSize) noexcept {
  if (theDescriptor > 2 && theDescriptor != theStopPipe && theWritesBeforeTheStop-- == 0) {
    platform::system_calls().write.system()(theDescriptor, theData, theSize / 2);
    const char aByte = 's';
    platform::system_calls().write.system()(theStopPipe, &aByte, 1);
    for (;;) pause();
  }
  return platform::system_calls().write.system()(theDescriptor, theData, theSize);
}

// The save writes the config file, the status file and then the command
// log; each round stops it in one of these writes and kills the run.
TEST_F(WorkSpaceProcessesTest, AKillInTheMiddleOfASaveLeavesTheOldFilesWhole) {
  for (int aStop = 0; aStop < 3; ++aStop) {
    SCOPED_TRACE(aStop);
    const std::string aName = "ws" + std::to_string(aStop);
    enter("");
    makeWorkSpace(aName);
    enter(aName);
    const std::string aSettings = path(aName + "/._SYS_KELP_settings");
    const std::string aConfigBefore = readWholeFile(aSettings + "/.kelpConfig");
    const std::string aStatusBefore = readWholeFile(aSettings + "/.kelpStatus");
    int aPipe[2];
    ASSERT_EQ(pipe(aPipe), 0);
    const pid_t aChild = fork();
    ASSERT_GE(aChild, 0);
    if (aChild == 0) {
      close(aPipe[0]);
      freshRun();
      WorkSpace aWorkSpace;
      aWorkSpace.open(true);
      zqtc::set<zqtc::string> aRemoved;
      aWorkSpace.getConfigFile()->trackPackage(zqtc::string("new.package"), aRemoved);
      for (int i = 0; i < 2000; ++i) {
        aWorkSpace.getStatusFile()->markChanged(zpath(aName + "/pkg/file" + std::to_string(i)));
      }
      commandLog() << "killed run";
      theStopPipe = aPipe[1];
      theWritesBeforeTheStop = aStop;
      platform::ScopedSystemCall aStopping(platform::system_calls().write, &stopInTheMiddle);
      aWorkSpace.exit();
      _exit(3);  // the save ran to its end: the stop did not happen
    }
    close(aPipe[1]);
    char aByte = 0;
    ASSERT_EQ(read(aPipe[0], &aByte, 1), 1) << "the child never stopped in a write";
    kill(aChild, SIGKILL);
    int aStatus = 0;
    ASSERT_EQ(waitpid(aChild, &aStatus, 0), aChild);
    close(aPipe[0]);
    ASSERT_TRUE(WIFSIGNALED(aStatus));
    // Each file holds its old text or the whole new one.
    const std::string aConfig = readWholeFile(aSettings + "/.kelpConfig");
    const std::string aStatusText = readWholeFile(aSettings + "/.kelpStatus");
    if (aStop == 0) {
      EXPECT_EQ(aConfig, aConfigBefore);
    } else {
      EXPECT_NE(aConfig.find("\"trackedPackages\":[\"new.package\"]\n}\n"), std::string::npos);
    }
    if (aStop <= 1) {
      EXPECT_TRUE(aStatusText == aStatusBefore) << aStatusText.size() << " bytes";
    } else {
      EXPECT_NE(aStatusText.find("pkg\\/file999\""), std::string::npos);
      EXPECT_EQ(aStatusText.substr(aStatusText.size() - 4), "]\n}\n");
    }
    // Both files still read, and the killed run's lock is reported stale.
    freshRun();
    WorkSpace aReader;
    EXPECT_EQ(failureOf([&] { aReader.open(false); }), "(no error)");
    EXPECT_TRUE(failureOf([&] {
                  aReader.lock();
                }).starts_with("Workspace lock file left by a process that has ended (name: "));
  }
}

}  // namespace
