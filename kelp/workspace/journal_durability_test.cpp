// The journals of the workspace against a crash of the machine: each line
// or file a recovery relies on is synced, with its name in the settings
// directory, before the step it covers, and the status file that settles a
// journal is on the disk before the journal goes. The file changes of the
// settings directory are recorded through the system call table, in order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "kelp/workspace/commit_journal.h"
#include "kelp/workspace/status_journal.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "kelp/workspace/workspace.h"
#include "platform/testing/scoped_system_call.h"

namespace {

using platform::ScopedSystemCall;
using platform::system_calls;

// The changes made in the settings directory, as "write NAME", "sync NAME"
// ("sync settings" for the directory itself), "rename NAME" (the name
// renamed to) and "unlink NAME"; a replacement written beside a file is
// "NAME.tmp".
std::vector<std::string> changes;
const char kSettings[] = "._SYS_KELP_settings";

// The name below the settings directory, without the numbers of a
// replacement; empty for anything else.
std::string settingsName(const std::string& thePath) {
  const std::string aDirectory = std::string("/") + kSettings;
  const std::size_t anAt = thePath.find(aDirectory);
  if (anAt == std::string::npos) return std::string();
  std::string aName = thePath.substr(anAt + aDirectory.size());
  if (aName.empty()) return "settings";
  aName.erase(0, 1);
  if (aName.size() > 4 && aName.ends_with(".tmp")) {
    aName.erase(aName.size() - 4);
    for (int aNumber = 0; aNumber < 2; ++aNumber) aName.erase(aName.rfind('.'));
    aName += ".tmp";
  }
  return aName;
}

std::string descriptorName(int theDescriptor) {
  char aPath[PATH_MAX];
  const std::string aLink = "/proc/self/fd/" + std::to_string(theDescriptor);
  const ssize_t aLength = readlink(aLink.c_str(), aPath, sizeof aPath - 1);
  return aLength > 0 ? settingsName(std::string(aPath, static_cast<std::size_t>(aLength)))
                     : std::string();
}

void record(const char* theWhat, const std::string& theName) {
  if (!theName.empty()) changes.push_back(std::string(theWhat) + " " + theName);
}

ssize_t recordingWrite(int theDescriptor, const void* theData, std::size_t theSize) noexcept {
  if (theDescriptor > 2) record("write", descriptorName(theDescriptor));
  return system_calls().write.system()(theDescriptor, theData, theSize);
}

int recordingFsync(int theDescriptor) noexcept {
  record("sync", descriptorName(theDescriptor));
  return system_calls().fsync.system()(theDescriptor);
}

int recordingRename(const char* theFrom, const char* theTo) noexcept {
  record("rename", settingsName(theTo));
  return system_calls().rename.system()(theFrom, theTo);
}

int recordingUnlink(const char* thePath) noexcept {
  record("unlink", settingsName(thePath));
  return system_calls().unlink.system()(thePath);
}

class Recording {
 public:
  Recording() { changes.clear(); }

 private:
  ScopedSystemCall<platform::system_call_table::write_function> itsWrite{system_calls().write,
                                                                         &recordingWrite};
  ScopedSystemCall<platform::system_call_table::fsync_function> itsFsync{system_calls().fsync,
                                                                         &recordingFsync};
  ScopedSystemCall<platform::system_call_table::rename_function> itsRename{system_calls().rename,
                                                                           &recordingRename};
  ScopedSystemCall<platform::system_call_table::unlink_function> itsUnlink{system_calls().unlink,
                                                                           &recordingUnlink};
};

// The position of theChange in changes (changes.size() when missing).
std::size_t positionOf(const std::string& theChange) {
  return static_cast<std::size_t>(std::find(changes.begin(), changes.end(), theChange) -
                                  changes.begin());
}

std::string shown() {
  std::string aText;
  for (const std::string& aChange : changes) aText += aChange + "; ";
  return aText;
}

class JournalDurabilityTest : public kelp_testing::WorkSpaceTest {
 protected:
  RepositoryAccess::PendingCommit commit(const char* theName) const {
    RepositoryAccess::PendingCommit aCommit;
    aCommit.itsFile = zpath(std::string("ws/") + theName);
    aCommit.itsSha1Value = zqtc::string("1.2.3.4.5");
    aCommit.itsTimeStamp = zqtc::string("2020-06-01 09:05:03.007 UTC");
    aCommit.itsComparedSha1Value = zqtc::string("1.2.3.4.5");
    return aCommit;
  }
};

TEST_F(JournalDurabilityTest, ACommitJournalLineIsOnTheDiskBeforeItsRequest) {
  makeWorkSpace("ws");
  const zqtc::string aJournal = zpath(std::string("ws/") + kSettings + "/.kelpCommit.journal");
  struct Case {
    const char* itsFile;
    std::vector<std::string> itsChanges;
  };
  // The line that creates the journal also puts its name on the disk.
  const Case kCases[] = {
      {"a.txt", {"write .kelpCommit.journal", "sync .kelpCommit.journal", "sync settings"}},
      {"b.txt", {"write .kelpCommit.journal", "sync .kelpCommit.journal"}},
  };
  for (const Case& aCase : kCases) {
    {
      const Recording aRecording;
      RepositoryAccess::appendCommitJournal(aJournal, commit(aCase.itsFile), zpath("ws"));
    }
    EXPECT_EQ(changes, aCase.itsChanges) << aCase.itsFile << ": " << shown();
  }
}

TEST_F(JournalDurabilityTest, TheStatusJournalIsInPlaceBeforeTheFilesItCovers) {
  makeWorkSpace("ws");
  enter("ws");
  RepositoryAccess::WorkSpace aWorkSpace;
  aWorkSpace.open(true);
  RepositoryAccess::JournalEntry anEntry;
  anEntry.itsChecks.push_back({zpath("ws/a.txt"), zqtc::string()});
  {
    const Recording aRecording;
    aWorkSpace.beginStatusJournal(zqtc::vector<RepositoryAccess::JournalEntry>(1, anEntry));
  }
  EXPECT_EQ(changes, (std::vector<std::string>{"write .kelpStatus.journal.tmp",
                                               "sync .kelpStatus.journal.tmp",
                                               "rename .kelpStatus.journal", "sync settings"}))
      << shown();
  aWorkSpace.exit();
}

// A journal goes only once the status file that holds what it covers is on
// the disk, its rename included.
TEST_F(JournalDurabilityTest, AJournalGoesAfterTheStatusFileThatSettlesIt) {
  struct Case {
    const char* itsWorkSpace;
    const char* itsJournal;
    void (*itsBegin)(RepositoryAccess::WorkSpace&, const zqtc::string& theFile);
  };
  const Case kCases[] = {
      {"committed", ".kelpCommit.journal",
       [](RepositoryAccess::WorkSpace& theWorkSpace, const zqtc::string& theFile) {
         RepositoryAccess::PendingCommit aCommit;
         aCommit.itsFile = theFile;
         theWorkSpace.recordPendingCommit(aCommit);
         theWorkSpace.getStatusFile()->removeFileStatus(theFile);
         theWorkSpace.commitRecorded();
       }},
      {"checked-out", ".kelpStatus.journal",
       [](RepositoryAccess::WorkSpace& theWorkSpace, const zqtc::string& theFile) {
         RepositoryAccess::JournalEntry anEntry;
         anEntry.itsChecks.push_back({theFile, zqtc::string()});
         theWorkSpace.beginStatusJournal(zqtc::vector<RepositoryAccess::JournalEntry>(1, anEntry));
       }},
  };
  for (const Case& aCase : kCases) {
    const std::string aDirectory = aCase.itsWorkSpace;
    makeWorkSpace(aDirectory);
    enter(aDirectory);
    RepositoryAccess::WorkSpace aWorkSpace;
    aWorkSpace.open(true);
    aCase.itsBegin(aWorkSpace, zpath(aDirectory + "/a.txt"));
    aWorkSpace.getStatusFile()->markChanged(zpath(aDirectory + "/b.txt"));
    {
      const Recording aRecording;
      aWorkSpace.save();
    }
    const std::size_t aRenamed = positionOf("rename .kelpStatus");
    const std::size_t aSynced = positionOf("sync settings");
    const std::size_t aRemoved = positionOf(std::string("unlink ") + aCase.itsJournal);
    EXPECT_LT(aRenamed, aSynced) << aCase.itsJournal << ": " << shown();
    EXPECT_LT(aSynced, aRemoved) << aCase.itsJournal << ": " << shown();
    EXPECT_LT(aRemoved, changes.size()) << aCase.itsJournal << ": " << shown();
    aWorkSpace.exit();
    enter(".");
  }
}

}  // namespace
