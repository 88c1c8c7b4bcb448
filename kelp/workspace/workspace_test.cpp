// The workspace in one process: create, find from a subdirectory, open with
// and without the lock, save and exit, remove, log names.
#include "kelp/workspace/workspace.h"

#include <sys/stat.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/sys.h"
#include "kelp/base/sys_process.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "platform/testing/injected_file_faults.h"
#include "zqt/base/iostream.h"

namespace {

using testing_support::permissionBits;
using testing_support::readWholeFile;
using testing_support::writeTestFile;
using RepositoryAccess::WorkSpace;

class WorkSpaceOnDiskTest : public kelp_testing::WorkSpaceTest {
 protected:
  std::string openedName(bool theLock = false) {
    WorkSpace aWorkSpace;
    aWorkSpace.open(theLock);
    return std::string(aWorkSpace.getRootDirName().c_str()) + "|" +
           aWorkSpace.getWorkSpaceName().c_str();
  }
  std::string settings(const std::string& theWorkSpace) const {
    return path(theWorkSpace + "/._SYS_KELP_settings");
  }
};

TEST_F(WorkSpaceOnDiskTest, CreateMakesThePrivateSettingsDirectory) {
  setParameterValue(parameters::workSpace(), zqtc::string("ws"));
  setParameterValue(parameters::hostName(), zqtc::string("h:1"));
  setParameterValue(parameters::userName(), zqtc::string("u"));
  setParameterValue(parameters::passWord(), zqtc::string("secret"));
  {
    testing_support::ScopedUmask aPermissive(0);
    WorkSpace aWorkSpace;
    aWorkSpace.create();
    EXPECT_TRUE(aWorkSpace.createdByThisRun());
    EXPECT_EQ(aWorkSpace.getSrcDirName(), zpath("ws"));
    EXPECT_EQ(aWorkSpace.getRootDirName(), zqtc::string(itsDirectory.path().c_str()));
    EXPECT_FALSE(aWorkSpace.holdsLock());
  }
  const std::string aSettings = settings("ws");
  for (const char* aDirectory : {"", "/SYS", "/diff", "/base", "/logs"}) {
    EXPECT_EQ(permissionBits(aSettings + aDirectory), 0700u) << aDirectory;
  }
  for (const char* aFile : {"/.kelpConfig", "/.kelpStatus"}) {
    EXPECT_EQ(permissionBits(aSettings + aFile), 0600u) << aFile;
  }
  const std::string aConfig = readWholeFile(aSettings + "/.kelpConfig");
  EXPECT_NE(aConfig.find("\"hostname\":\"h:1\""), std::string::npos);
  EXPECT_EQ(aConfig.find("secret"), std::string::npos) << "no password is stored";
  EXPECT_EQ(readWholeFile(aSettings + "/.kelpStatus"),
            "{\n\"name\":\"ws\",\n\"filenames\":[],\n\"conflicts\":[]\n}\n");
}

TEST_F(WorkSpaceOnDiskTest, WhatCreateRefuses) {
  const auto created = [](const char* theDirectory) {
    freshRun();
    if (theDirectory != nullptr)
      setParameterValue(parameters::workSpace(), zqtc::string(theDirectory));
    return failureOf([] {
      WorkSpace aWorkSpace;
      aWorkSpace.create();
    });
  };
  EXPECT_EQ(created(nullptr),
            "Workspace directory not specified. Use \".\" for the current directory.");
  EXPECT_EQ(created("/"), "Could not determine workspace root directory.");
  EXPECT_EQ(created("ws"), "(no error)");
  EXPECT_EQ(created("ws"), "Workspace already exists (the settings folder \"" + settings("ws") +
                               "\" already exists).");
  // KELP_ADVANCED "yes": the current directory.
  ASSERT_EQ(mkdir(path("here").c_str(), 0700), 0);
  enter("here");
  setenv("KELP_ADVANCED", "yes", 1);
  EXPECT_EQ(created(nullptr), "(no error)");
  EXPECT_TRUE(sys::dirExists(zqtc::string((path("here") + "/._SYS_KELP_settings").c_str())));
}

// A failed command in the run that created the workspace removes what the
// creation made: the workspace directory too, unless it was there before.
TEST_F(WorkSpaceOnDiskTest, RemoveTakesBackWhatCreateMade) {
  ASSERT_EQ(mkdir(path("existing").c_str(), 0700), 0);
  writeTestFile(path("existing/own.txt"), "mine");
  for (const char* aDirectory : {"existing", "new"}) {
    freshRun();
    setParameterValue(parameters::workSpace(), zqtc::string(aDirectory));
    WorkSpace aWorkSpace;
    aWorkSpace.create();
    aWorkSpace.remove();
  }
  EXPECT_EQ(itsDirectory.names(), "existing");
  EXPECT_EQ(readWholeFile(path("existing/own.txt")), "mine");
}

// The outermost directory with a settings directory is the workspace,
// found from any directory below it; the root is matched as text, also
// when its name holds pattern characters (before, "c++" and "a+b" were
// read as pattern syntax and the workspace was not found).
TEST_F(WorkSpaceOnDiskTest, FoundFromASubdirectoryWhateverTheRootIsCalled) {
  for (const std::string aRoot : {"plain", "c++", "a+b", "x.y(1)", "[r]{2}$^|*?", "d\xC3\xA4"}) {
    SCOPED_TRACE(aRoot);
    enter("");
    ASSERT_EQ(mkdir(path(aRoot).c_str(), 0700), 0);
    makeWorkSpace(aRoot + "/ws");
    ASSERT_EQ(mkdir(path(aRoot + "/ws/pkg").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(path(aRoot + "/ws/pkg/sub").c_str(), 0700), 0);
    // A settings directory further in does not count.
    ASSERT_EQ(mkdir(path(aRoot + "/ws/pkg/._SYS_KELP_settings").c_str(), 0700), 0);
    for (const std::string aBelow : {"/ws", "/ws/pkg", "/ws/pkg/sub"}) {
      enter(aRoot + aBelow);
      EXPECT_EQ(openedName(), path(aRoot) + "|ws") << aBelow;
    }
  }
  enter("");
  EXPECT_EQ(openedName(), "|");
}

TEST_F(WorkSpaceOnDiskTest, TheRootFromTheEnvironment) {
  makeWorkSpace("ws");
  ASSERT_EQ(mkdir(path("ws/a").c_str(), 0700), 0);
  setenv("KELP_ROOT", itsDirectory.path().c_str(), 1);
  enter("");
  EXPECT_EQ(openedName(), itsDirectory.path() + "|");
  enter("ws/a");
  EXPECT_EQ(openedName(), itsDirectory.path() + "|ws");
  // The parameter names a workspace directly below the root.
  enter("");
  setParameterValue(parameters::workSpace(), zqtc::string("ws"));
  EXPECT_EQ(openedName(), itsDirectory.path() + "|ws");
  // Creating with KELP_ROOT makes the directory inside it.
  ASSERT_EQ(mkdir(path("elsewhere").c_str(), 0700), 0);
  enter("elsewhere");
  freshRun();
  setParameterValue(parameters::workSpace(), zqtc::string("x"));
  WorkSpace aWorkSpace;
  aWorkSpace.create();
  EXPECT_EQ(aWorkSpace.getSrcDirName(), zpath("x"));
}

// A name without a root leaves the run outside a workspace.
TEST_F(WorkSpaceOnDiskTest, ANameWithoutARootIsNoWorkSpace) {
  setParameterValue(parameters::workSpace(), zqtc::string("ws"));
  WorkSpace::openWorkSpace(true);
  EXPECT_FALSE(WorkSpace::isInWorkSpace());
  EXPECT_TRUE(WorkSpace::getWorkSpace()->getSrcDirName().empty());
}

TEST_F(WorkSpaceOnDiskTest, InvalidWorkSpaces) {
  makeWorkSpace("ws");
  setenv("KELP_ROOT", itsDirectory.path().c_str(), 1);
  setParameterValue(parameters::workSpace(), zqtc::string("missing"));
  EXPECT_EQ(failureOf([this] { openedName(); }),
            "Invalid kelp workspace:\nThe workspace directory \"" + path("missing") +
                "\" does not exist.");
  ASSERT_EQ(mkdir(path("plain").c_str(), 0700), 0);
  freshRun();
  setParameterValue(parameters::workSpace(), zqtc::string("plain"));
  EXPECT_EQ(failureOf([this] { openedName(); }),
            "Invalid kelp workspace:\nThe settings directory \"" + settings("plain") +
                "\" does not exist.");
}

TEST_F(WorkSpaceOnDiskTest, OpenReadsBothFilesAndRecreatesMissingDirectories) {
  makeWorkSpace("ws");
  ASSERT_EQ(rmdir((settings("ws") + "/diff").c_str()), 0);
  enter("ws");
  WorkSpace aWorkSpace;
  aWorkSpace.open(false);
  EXPECT_FALSE(aWorkSpace.createdByThisRun());
  EXPECT_EQ(aWorkSpace.getConfigFile()->getName(), "ws");
  EXPECT_FALSE(aWorkSpace.getStatusFile().isNull());
  EXPECT_EQ(permissionBits(settings("ws") + "/diff"), 0700u);
  EXPECT_FALSE(aWorkSpace.holdsLock());
  EXPECT_TRUE(aWorkSpace.getTrackedPackages().empty());
  zqtc::string aRelative;
  aWorkSpace.toRelativeFileName(zpath("ws/p/a.txt"), aRelative);
  EXPECT_EQ(aRelative, "p/a.txt");
  // An object that opened nothing is outside a workspace.
  EXPECT_EQ(failureOf([] { WorkSpace().getTrackedPackages(); }),
            "Failed to open workspace config file.\nThe current directory is not in a kelp "
            "workspace: make one with \"kelp create workSpace DIR\" (see \"kelp help create "
            "workSpace\"), or change to a directory inside one.");
}

TEST_F(WorkSpaceOnDiskTest, LockingInOneProcess) {
  makeWorkSpace("ws");
  enter("ws");
  const std::string aLock = settings("ws") + "/.lock";
  {
    WorkSpace aWorkSpace;
    aWorkSpace.open(true);
    EXPECT_TRUE(aWorkSpace.holdsLock());
    EXPECT_EQ(readWholeFile(aLock), makeLockContent()->c_str());
    EXPECT_EQ(permissionBits(aLock), 0600u);
    // Locking again in the same run changes nothing.
    aWorkSpace.lock();
    // A second workspace object of this process is another holder.
    WorkSpace anOther;
    EXPECT_EQ(failureOf([&] { anOther.open(true); }),
              std::string("Workspace already locked by other process (") +
                  makeLockContent()->c_str() +
                  ").\nNow, you can either:\n\t* remove the lock (delete the file .lock in the "
                  "directory ._SYS_KELP_settings of the workspace), or\n\t* set the environment "
                  "variable \"KELP_IGNORE_LOCKFILE\" to \"1\".");
    aWorkSpace.exit();
    EXPECT_FALSE(sys::fileExists(zqtc::string(aLock.c_str())));
    EXPECT_EQ(exitCode, 0);
  }
  // A lock file that nobody holds was left by a run that ended.
  writeTestFile(aLock, "name: kelp, id: 4711");
  WorkSpace aWorkSpace;
  EXPECT_EQ(failureOf([&] { aWorkSpace.open(true); }),
            "Workspace lock file left by a process that has ended (name: kelp, id: 4711).\nNow, "
            "you can either:\n\t* remove the lock (delete the file .lock in the directory "
            "._SYS_KELP_settings of the workspace), or\n\t* set the environment variable "
            "\"KELP_IGNORE_LOCKFILE\" to \"1\".");
  EXPECT_EQ(readWholeFile(aLock), "name: kelp, id: 4711");
  // With ignoreLockFile nothing is read, written or removed.
  setParameterFlag(parameters::ignoreLockFile());
  WorkSpace anIgnoring;
  anIgnoring.open(true);
  EXPECT_FALSE(anIgnoring.holdsLock());
  anIgnoring.exit();
  EXPECT_EQ(readWholeFile(aLock), "name: kelp, id: 4711");
}

TEST_F(WorkSpaceOnDiskTest, SimulationAnnouncesTheLock) {
  makeWorkSpace("ws");
  enter("ws");
  setParameterFlag(parameters::simulate());
  testing::internal::CaptureStdout();
  WorkSpace aWorkSpace;
  aWorkSpace.open(true);
  zqtc::cout().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Simulation: File system write operation: Write file (append: false) \"" +
                settings("ws") + "/.lock\"\n");
  EXPECT_FALSE(aWorkSpace.holdsLock());
  EXPECT_FALSE(sys::fileExists(zqtc::string((settings("ws") + "/.lock").c_str())));
}

TEST_F(WorkSpaceOnDiskTest, SavingTheFilesAndTheLogs) {
  makeWorkSpace("ws");
  enter("ws");
  const std::string aLogs = settings("ws") + "/logs";
  const std::string aStatus = settings("ws") + "/.kelpStatus";
  const std::string aStatusBefore = readWholeFile(aStatus);
  {
    WorkSpace aWorkSpace;
    aWorkSpace.open(true);
    commandLog() << "run one";
    aWorkSpace.exit();
  }
  // Unmodified files are not written again.
  EXPECT_EQ(readWholeFile(aStatus), aStatusBefore);
  freshRun();
  setParameterFlag(parameters::trace());
  {
    WorkSpace aWorkSpace;
    aWorkSpace.open(true);
    aWorkSpace.getStatusFile()->markChanged(zpath("ws/a.txt"));
    commandLog() << "run two";
    traceLog() << "traced";
    aWorkSpace.exit();
  }
  EXPECT_NE(readWholeFile(aStatus).find("\"filename\":\"a.txt\""), std::string::npos);
  freshRun();
  setParameterFlag(parameters::noCommandLog());
  {
    WorkSpace aWorkSpace;
    aWorkSpace.open(false);
    commandLog() << "run three";
    aWorkSpace.exit();
  }
  EXPECT_EQ(readWholeFile(aLogs + "/commands.log"), "\nrun one\nrun two\n");
  EXPECT_EQ(readWholeFile(aLogs + "/commands.trace"), "traced\n");
  EXPECT_EQ(permissionBits(aLogs + "/commands.log"), 0600u);
  EXPECT_EQ(exitCode, 0);
}

// Exit saves and then unlocks whatever the save did; both failures are
// reported (before, the first failure ended the exit, so a failed save
// left the lock file behind).
TEST_F(WorkSpaceOnDiskTest, ExitUnlocksAfterAFailedSave) {
  makeWorkSpace("ws");
  enter("ws");
  WorkSpace aWorkSpace;
  aWorkSpace.open(true);
  aWorkSpace.getStatusFile()->markChanged(zpath("ws/a.txt"));
  std::string anError;
  {
    platform::ScopedFileFaults aFaults;
    aFaults.fail(platform::ScopedFileFaults::failing_call::rename, EIO);
    aFaults.fail(platform::ScopedFileFaults::failing_call::unlink, EACCES);
    testing::internal::CaptureStderr();
    aWorkSpace.exit();
    zqtc::cerr().flush();
    anError = testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(anError,
            "Error exiting workspace: Cannot write to file (append: false) (no success): \"" +
                settings("ws") + "/.kelpStatus\". System error code: 5 (Input/output error: \"" +
                settings("ws") + "/.kelpStatus\")\n" +
                "Error exiting workspace: Failed to delete file: \"" + settings("ws") +
                "/.lock\". System error code: 13 (Permission denied: \"" + settings("ws") +
                "/.lock\")\n");
  // The lock itself is given up all the same.
  EXPECT_FALSE(aWorkSpace.holdsLock());
  EXPECT_EQ(exitCode, 1);
}

// On a read-only file system a run that changed nothing ends well without
// its command log; one that changed the status file still fails.
TEST_F(WorkSpaceOnDiskTest, OnlyARunThatChangedTheWorkSpaceNeedsItsCommandLog) {
  makeWorkSpace("ws");
  enter("ws");
  for (const bool aChanging : {false, true}) {
    freshRun();
    WorkSpace aWorkSpace;
    aWorkSpace.open(false);
    if (aChanging) aWorkSpace.getStatusFile()->markChanged(zpath("ws/a.txt"));
    commandLog() << "read-only run";
    std::string anError;
    {
      platform::ScopedFileFaults aFaults;
      aFaults.fail(platform::ScopedFileFaults::failing_call::open, EROFS);
      testing::internal::CaptureStderr();
      aWorkSpace.exit();
      zqtc::cerr().flush();
      anError = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(exitCode, aChanging ? 1 : 0) << anError;
    EXPECT_EQ(anError.empty(), !aChanging) << anError;
  }
}

TEST_F(WorkSpaceOnDiskTest, LogFileNames) {
  zqtc::string aName;
  WorkSpace anOutside;
  anOutside.getLogFileName(zqtc::string("activate"), zqtc::string("log"), true, aName);
  const std::string aTemporary = itsDirectory.path() + "/kelptmp-" + std::to_string(geteuid());
  EXPECT_TRUE(aName.starts_with(zqtc::string((aTemporary + "/activate_").c_str())))
      << aName.c_str();
  EXPECT_TRUE(aName.ends_with(zqtc::string(".log")));
  makeWorkSpace("ws");
  enter("ws");
  WorkSpace aWorkSpace;
  aWorkSpace.open(false);
  aWorkSpace.getLogFileName(zqtc::string("commands"), zqtc::string("log"), false, aName);
  EXPECT_EQ(aName, zqtc::string((settings("ws") + "/logs/commands.log").c_str()));
}

}  // namespace
