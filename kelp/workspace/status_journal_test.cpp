// The status journal: which entries a replay applies, by the disk state it
// finds, the temporary files of a killed writer it removes, and when the
// workspace replays one.
#include "kelp/workspace/status_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/sys.h"
#include "kelp/hash/content_hash.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "kelp/workspace/workspace.h"
#include "platform/lock_file.h"
#include "testing_support/temporary_directory.h"

namespace {

using RepositoryAccess::JournalChange;
using RepositoryAccess::JournalCheck;
using RepositoryAccess::JournalEntry;
using RepositoryAccess::WorkSpace;

zqtc::string z(const std::string& theText) { return zqtc::string(theText.data(), theText.size()); }
zqtc::string hashOf(const std::string& theText) { return hash::calc(z(theText)); }

JournalChange change(JournalChange::Kind theKind, const zqtc::string& theFile,
                     const std::string& theContent = "", std::int32_t theBase = 0) {
  JournalChange aChange;
  aChange.itsKind = theKind;
  aChange.itsFile = theFile;
  aChange.itsSha1Value = theContent.empty() ? zqtc::string() : hashOf(theContent);
  aChange.itsBaseVersion = theBase;
  return aChange;
}

class StatusJournalTest : public kelp_testing::WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    makeWorkSpace("ws");
    enter("ws");
    sys::createDirRecursive(zpath("ws/p"));
  }
  std::string settings() const { return path("ws/._SYS_KELP_settings"); }
  zqtc::string file(const std::string& theName) const { return zpath("ws/" + theName); }
  zqtc::string journalName() const {
    return RepositoryAccess::statusJournalFileName(z(settings()));
  }
};

TEST_F(StatusJournalTest, AnEntryAppliesWhenTheDiskProvesIt) {
  // A name that needs escaping travels through the journal unchanged.
  const std::string aOdd = "p/\"q\"\t\n.txt";
  testing_support::writeTestFile(path("ws/p/done.txt").c_str(), "new");
  // Already there with the hash: a whole file, never half of one.
  testing_support::writeTestFile(path("ws/p/undone.txt").c_str(), "old");
  testing_support::writeTestFile(path("ws/" + aOdd).c_str(), "new");
  testing_support::writeTestFile(path("ws/p/kept.txt").c_str(), "still here");
  testing_support::writeTestFile(path("ws/p/diff.txt").c_str(), "remote");
  // The status file keeps a reference to its workspace directory.
  const zqtc::string aDirectory = zpath("ws");
  RepositoryAccess::WorkSpaceStatusFile aStatus(z(settings() + "/.kelpStatus"), aDirectory);
  aStatus.read();
  for (const char* aName : {"p/undone.txt", "p/gone.txt", "p/kept.txt", "p/conflict.txt"}) {
    aStatus.setFileStatus(file(aName), hashOf("old"), z("t"), 1);
  }
  const zqtc::vector<JournalEntry> anEntries = {
      {{{file("p/done.txt"), hashOf("new")}},
       {change(JournalChange::setFileStatus, file("p/done.txt"), "new", 7)}},
      {{{file("p/undone.txt"), hashOf("new")}},
       {change(JournalChange::setFileStatus, file("p/undone.txt"), "new", 7)}},
      {{{file(aOdd), hashOf("new")}}, {change(JournalChange::setFileStatus, file(aOdd), "new", 3)}},
      {{{file("p/gone.txt"), zqtc::string()}},
       {change(JournalChange::removeFileStatus, file("p/gone.txt"))}},
      {{{file("p/kept.txt"), zqtc::string()}},
       {change(JournalChange::removeFileStatus, file("p/kept.txt"))}},
      // All checks must hold: the base file is missing.
      {{{file("p/diff.txt"), hashOf("remote")}, {file("p/base.txt"), hashOf("base")}},
       {change(JournalChange::addConflict, file("p/conflict.txt")),
        change(JournalChange::markChanged, file("p/conflict.txt"))}},
      // A resolution: the conflict goes and the base version changes, hash
      // and time stamp kept.
      {{{file("p/kept.txt"), hashOf("still here")}},
       {change(JournalChange::removeConflict, file("p/kept.txt")),
        change(JournalChange::setBaseVersion, file("p/kept.txt"), "", 9)}},
      // No checks: it holds.
      {{},
       {change(JournalChange::addConflict, file("p/other.txt")),
        change(JournalChange::markChangedAt, file("p/other.txt"), "", 4)}},
  };
  // What a writer killed in the middle left beside a file it was writing,
  // and files of the same look beside no file of the journal.
  for (const char* aLeft : {"p/undone.txt.4711.2.tmp", "p/other.txt.4711.3.tmp",
                            "p/undone.txt.x.2.tmp", "p/undone.txt.2.tmp"}) {
    testing_support::writeTestFile(path("ws/" + std::string(aLeft)), "part");
  }
  RepositoryAccess::writeStatusJournal(journalName(), anEntries, zpath("ws"));
  ASSERT_TRUE(RepositoryAccess::replayStatusJournal(journalName(), aStatus, zpath("ws")));
  EXPECT_FALSE(sys::fileExists(file("p/undone.txt.4711.2.tmp")));
  for (const char* aKept :
       {"p/other.txt.4711.3.tmp", "p/undone.txt.x.2.tmp", "p/undone.txt.2.tmp"}) {
    EXPECT_TRUE(sys::fileExists(file(aKept))) << aKept;
  }

  EXPECT_EQ(aStatus.getSha1Value(file("p/done.txt")), hashOf("new"));
  EXPECT_EQ(aStatus.getBaseVersion(file("p/done.txt")), 7);
  zqtc::string aTime;
  sys::getts(file("p/done.txt"), aTime);
  EXPECT_EQ(aStatus.getTimeStamp(file("p/done.txt")), aTime);
  EXPECT_EQ(aStatus.getSha1Value(file("p/undone.txt")), hashOf("old"));
  EXPECT_EQ(aStatus.getBaseVersion(file(aOdd)), 3);
  EXPECT_EQ(aStatus.getRecords().count(file("p/gone.txt")), 0u);
  EXPECT_EQ(aStatus.getRecords().count(file("p/kept.txt")), 1u);
  EXPECT_EQ(aStatus.getBaseVersion(file("p/kept.txt")), 9);
  EXPECT_EQ(aStatus.getSha1Value(file("p/kept.txt")), hashOf("old"));
  EXPECT_EQ(aStatus.getConflicts().count(file("p/conflict.txt")), 0u);
  EXPECT_EQ(aStatus.getSha1Value(file("p/conflict.txt")), hashOf("old"));
  EXPECT_EQ(aStatus.getConflicts().count(file("p/other.txt")), 1u);
  EXPECT_EQ(aStatus.getSha1Value(file("p/other.txt")), RepositoryAccess::dummyChangeHash());
  EXPECT_EQ(aStatus.getBaseVersion(file("p/other.txt")), 4);

  EXPECT_FALSE(RepositoryAccess::replayStatusJournal(file("none"), aStatus, zpath("ws")));
}

TEST_F(StatusJournalTest, TheWorkSpaceReplaysAJournalNoRunningProcessHolds) {
  testing_support::writeTestFile(path("ws/p/a.txt").c_str(), "new");
  const zqtc::vector<JournalEntry> anEntries = {
      {{{file("p/a.txt"), hashOf("new")}},
       {change(JournalChange::setFileStatus, file("p/a.txt"), "new", 2)}}};
  RepositoryAccess::writeStatusJournal(journalName(), anEntries, zpath("ws"));
  {
    // A run at work holds the lock: its journal is not this run's to
    // replay, and stays.
    platform::held_lock_file aRunAtWork;
    ASSERT_EQ(aRunAtWork.create((settings() + "/.lock").c_str(), "x", 1, 0600), 0);
    WorkSpace aWorkSpace;
    aWorkSpace.open(false);
    EXPECT_EQ(aWorkSpace.getStatusFile()->getRecords().count(file("p/a.txt")), 0u);
    aWorkSpace.exit();
    EXPECT_TRUE(sys::fileExists(journalName()));
  }
  // The lock is gone (or stale): the next run applies the journal, writes
  // the status file and removes the journal.
  {
    WorkSpace aWorkSpace;
    aWorkSpace.open(false);
    EXPECT_EQ(aWorkSpace.getStatusFile()->getBaseVersion(file("p/a.txt")), 2);
    aWorkSpace.exit();
  }
  EXPECT_FALSE(sys::fileExists(journalName()));
  WorkSpace aLater;
  aLater.open(true);
  EXPECT_EQ(aLater.getStatusFile()->getSha1Value(file("p/a.txt")), hashOf("new"));
  aLater.exit();
}

}  // namespace
