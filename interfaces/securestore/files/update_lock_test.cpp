// The update lock between processes: a live holder in another process is
// reported with its user, host and time and never removed (neither by the
// release nor by the lock removal); the lock file of an ended holder is
// stale and taken over; a lock file that is not the store owner's, or a
// link, is refused at once, without waiting; removing a lock that is not
// there reports error code 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/testing/lock_holder.h"
#include "interfaces/securestore/files/testing/temporary_store.h"
#include "platform/system_name.h"
#include "platform/user_accounts.h"

namespace securestore_testing {
namespace {

using UpdateLock = TemporaryStore;

std::string removeLockCode(std::int32_t* code) {
  StashBoxRemoveLockRequest* request = StashBoxRemoveLockRequestNew();
  StashBoxRemoveLock(request);
  *code = request->result->code;
  std::string message = request->result->message != nullptr ? request->result->message : "";
  StashBoxRemoveLockRequestFree(request);
  return message;
}

TEST_F(UpdateLock, TakenAndReleasedInOneProcess) {
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_OK);
  EXPECT_TRUE(stashbox_holdsLock());
  EXPECT_EQ(bytes(lockFile()).size(), 70u);
  EXPECT_EQ(bytes(lockFile()).substr(0, 14), std::string("StashBoxLock\x01\x01", 14));
  EXPECT_EQ(testing_support::permissionBits(lockFile()), 0600u);
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_FILE_ERROR) << "held already";
  EXPECT_EQ(stashbox_lockRemove(), STASHBOX_OK);
  EXPECT_FALSE(stashbox_holdsLock());
  struct stat info;
  EXPECT_NE(stat(lockFile().c_str(), &info), 0);
  EXPECT_EQ(stashbox_lockRemove(), STASHBOX_FILE_ERROR);
  // The lock calls build no result: their messages pile up, newest first.
  EXPECT_EQ(std::string(stashbox_lastMessage())
                .find("Unable to remove lock file \"" + lockFile() + "\"; error code 2 <-- "),
            0u);
}

TEST_F(UpdateLock, ALiveHolderIsReportedAndNeverRemoved) {
  LockHolder holder;
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_LOCKED);
  char user[64], host[64];
  platform::effective_user_name(user, sizeof user);
  platform::host_name(host, sizeof host);
  const std::string message = stashbox_lastMessage();
  EXPECT_EQ(message.find("Update of the secure storage is locked for update by user \"" +
                         std::string(user) + "\" from host \"" + std::string(host) + "\" since \""),
            0u)
      << message;
  EXPECT_NE(message.find("  UTC\""), std::string::npos) << message;
  // Neither removal touches it.
  EXPECT_EQ(stashbox_lockRemove(), STASHBOX_FILE_ERROR);
  std::int32_t code = 0;
  const std::string removal = removeLockCode(&code);
  EXPECT_EQ(code, STASHBOX_LOCK_IN_USE);
  EXPECT_NE(removal.find("is held by a running process; it is not removed"), std::string::npos);
  EXPECT_EQ(bytes(lockFile()).size(), 70u);
  // The bounded wait gives up.
  EXPECT_EQ(stashbox_lockAcquireWithin(100), STASHBOX_LOCKED);
  holder.release();
  EXPECT_EQ(stashbox_lockAcquireWithin(1000), STASHBOX_OK);
}

TEST_F(UpdateLock, TheReleaseRefusesALockThatAnotherLiveProcessHolds) {
  LockHolder holder;
  ASSERT_TRUE(holder.held());
  const std::string held = bytes(lockFile());
  ASSERT_EQ(held.size(), 70u);
  EXPECT_EQ(StashBoxReleaseLock(), STASHBOX_FILE_ERROR);
  EXPECT_EQ(std::string(stashbox_lastMessage())
                .find("Lock file \"" + lockFile() +
                      "\" is held by a running process; it is "
                      "not removed"),
            0u);
  EXPECT_EQ(bytes(lockFile()), held) << "the holder's lock file stays";
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_LOCKED) << "and is still held";
  holder.release();
  EXPECT_EQ(stashbox_lockAcquireWithin(1000), STASHBOX_OK);
}

TEST_F(UpdateLock, TheLockFileOfAnEndedHolderIsTakenOver) {
  LockHolder holder;
  ASSERT_TRUE(holder.held());
  holder.kill();
  EXPECT_EQ(bytes(lockFile()).size(), 70u) << "left behind";
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_OK);
  EXPECT_EQ(stashbox_lockRemove(), STASHBOX_OK);
  // A stale file of any content is taken over and rewritten.
  setBytes(lockFile(), "short");
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_OK);
  EXPECT_EQ(bytes(lockFile()).size(), 70u);
  EXPECT_EQ(stashbox_lockRemove(), STASHBOX_OK);
}

TEST_F(UpdateLock, ALiveHoldersIncompleteFileReadsAsDamaged) {
  setBytes(lockFile(), std::string(69, 'x'));
  LockHolder holder(true, lockFile());
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_DAMAGED);
  EXPECT_EQ(std::string(stashbox_lastMessage()),
            "Lockfile at \"" + lockFile() + "\" has unexpected length 69 instead of 70");
  holder.release();
  setBytes(lockFile(), std::string(70, 'x'));
  LockHolder other(true, lockFile());
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_DAMAGED);
  EXPECT_EQ(std::string(stashbox_lastMessage())
                .find("Lockfile at \"" + lockFile() + "\" has unexpected content <-- "),
            0u);
}

TEST_F(UpdateLock, RemovingALockReportsWhatItFound) {
  struct Case {
    const char* name;
    std::string content;  // of a stale lock file; none when empty
    std::int32_t code;
  };
  std::string complete = "StashBoxLock";
  complete += '\x01';
  complete += '\x01';
  complete += std::string(8, '\0') + std::string(48, ' ');
  const Case cases[] = {
      {"none", "", STASHBOX_OK},
      {"complete", complete, STASHBOX_LOCKED},
      {"five bytes", "12345", STASHBOX_DAMAGED},
  };
  for (const Case& c : cases) {
    if (!c.content.empty()) setBytes(lockFile(), c.content);
    std::int32_t code = 0;
    removeLockCode(&code);
    EXPECT_EQ(code, c.code) << c.name;
    struct stat info;
    EXPECT_NE(stat(lockFile().c_str(), &info), 0) << c.name << ": no lock file remains";
  }
}

TEST_F(UpdateLock, ALockFileThatIsNotTheOwnersAloneIsRefused) {
  setBytes(lockFile(), "x");
  chmod(lockFile().c_str(), 0666);
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_FILE_ERROR);
  EXPECT_NE(std::string(stashbox_lastMessage()).find("is refused"), std::string::npos);
  std::remove(lockFile().c_str());
  symlink("/tmp", lockFile().c_str());
  EXPECT_EQ(stashbox_lockAcquire(), STASHBOX_FILE_ERROR);
  // A refused lock file is not waited for: it stays refused.
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(stashbox_lockAcquireWithin(10000), STASHBOX_FILE_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(
      std::string(stashbox_lastMessage()).find("Lockfile at \"" + lockFile() + "\" is refused"),
      0u);
}

TEST_F(UpdateLock, AReaderOfAMissingDirectoryGoesOnWithoutTheLock) {
  // A reader of a store that is there takes the lock.
  bool withoutLock = true;
  EXPECT_EQ(stashbox_lockForReadingWithin(0, &withoutLock), STASHBOX_OK);
  EXPECT_FALSE(withoutLock);
  EXPECT_TRUE(stashbox_holdsLock());
  EXPECT_EQ(stashbox_lockRemove(), STASHBOX_OK);
  // A directory that does not exist holds no store to lock: the reader
  // holds nothing and makes nothing; a writer is refused there as before.
  const std::string missing = file("missing");
  StashBoxSetConfiguration("WYD", missing.c_str(), missing.c_str());
  withoutLock = false;
  EXPECT_EQ(stashbox_lockForReadingWithin(10000, &withoutLock), STASHBOX_OK)
      << stashbox_lastMessage();
  EXPECT_TRUE(withoutLock);
  EXPECT_FALSE(stashbox_holdsLock());
  EXPECT_EQ(stashbox_lockAcquireWithin(0), STASHBOX_FILE_ERROR);
  EXPECT_EQ(std::string(stashbox_lastMessage())
                .find("Unable to open \"" + missing + "/KVLT_WYD.LCK\" for write"),
            0u)
      << stashbox_lastMessage();
  struct stat info;
  EXPECT_NE(stat(missing.c_str(), &info), 0) << "nothing was made";
  configure();
}

}  // namespace
}  // namespace securestore_testing
