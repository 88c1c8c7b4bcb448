// Updates that the disk refuses: a full disk, a failing sync or a failing
// rename leave every record readable as it was (the old records are never
// marked before the new ones are on disk, a part of a record written is
// cut off again), and the next update succeeds; a part that cannot be cut
// off stops the updates until the user's repair removes it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "interfaces/securestore/files/stash_box_maintenance.h"
#include "interfaces/securestore/files/testing/temporary_store.h"
#include "platform/testing/injected_file_faults.h"

namespace securestore_testing {
namespace {

using WriteFaults = TemporaryStore;

TEST_F(WriteFaults, AFullDiskOrAFailedSyncLosesNoValue) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "old").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/L/DB_USER", "kept").code, STASHBOX_OK);
  struct Case {
    const char* name;
    std::uint64_t space;  // ~0: unlimited
    bool failSync;
    const char* value;  // of WYD/K/DB_USER afterwards
  };
  const Case cases[] = {
      {"no space", 0, false, "old"},
      {"half a record, cut off again", 90, false, "old"},
      {"failing sync of the new record", ~0ull, true, "new"},
  };
  // The update lock is held as the tool holds it, so that the faults meet
  // the update itself.
  ASSERT_EQ(stashbox_lockAcquire(), STASHBOX_OK);
  for (const Case& c : cases) {
    const std::string before = bytes(dataFile());
    {
      platform::ScopedFileFaults faults;
      if (c.space != ~0ull) faults.set_disk_space(c.space);
      if (c.failSync) faults.fail(platform::ScopedFileFaults::failing_call::fsync, EIO);
      const Outcome o = plain("WYD/K/DB_USER", "new");
      EXPECT_EQ(o.code, STASHBOX_FILE_ERROR) << c.name;
      EXPECT_EQ(o.message, "EOF at writing record data") << c.name;
    }
    if (!c.failSync) {
      EXPECT_EQ(bytes(dataFile()), before) << c.name;
    }
    EXPECT_EQ(get("WYD/K/DB_USER").text, c.value) << c.name;
    EXPECT_EQ(get("WYD/L/DB_USER").text, "kept") << c.name;
  }
  // The failed sync left the new record written and the old one unmarked:
  // the last record decides. The next update tidies up.
  ASSERT_EQ(plain("WYD/K/DB_USER", "newer").code, STASHBOX_OK);
  EXPECT_EQ(get("WYD/K/DB_USER").text, "newer");
}

TEST_F(WriteFaults, AHalfRecordThatCannotBeCutOffWaitsForTheRepair) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "old").code, STASHBOX_OK);
  const std::string before = bytes(dataFile());
  ASSERT_EQ(stashbox_lockAcquire(), STASHBOX_OK);
  {
    platform::ScopedFileFaults faults;
    faults.set_disk_space(90);
    faults.fail(platform::ScopedFileFaults::failing_call::ftruncate, EIO);
    EXPECT_EQ(plain("WYD/K/DB_USER", "new").code, STASHBOX_FILE_ERROR);
  }
  ASSERT_EQ(bytes(dataFile()).size(), before.size() + 90);
  EXPECT_EQ(get("WYD/K/DB_USER", false).code, STASHBOX_DAMAGED) << "it may be the newest";
  EXPECT_EQ(plain("WYD/K/DB_USER", "newer").code, STASHBOX_DAMAGED) << "no update meanwhile";
  // The repair the user asks for (the tool's COMPACT) removes it.
  StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
  request->removeIncomplete = 1;
  StashBoxRewrite(request);
  EXPECT_EQ(request->result->code, STASHBOX_OK);
  EXPECT_EQ(request->removedIncomplete, 1);
  StashBoxRewriteRequestFree(request);
  EXPECT_EQ(get("WYD/K/DB_USER").text, "old");
  ASSERT_EQ(plain("WYD/K/DB_USER", "newer").code, STASHBOX_OK);
  EXPECT_EQ(get("WYD/K/DB_USER").text, "newer");
}

TEST_F(WriteFaults, AFailedRenameLeavesTheDataFileAsItWas) {
  ASSERT_EQ(plain("WYD/K/DB_USER", "a").code, STASHBOX_OK);
  ASSERT_EQ(plain("WYD/K/DB_USER", "b").code, STASHBOX_OK);
  const std::string before = bytes(dataFile());
  {
    platform::ScopedFileFaults faults;
    faults.fail(platform::ScopedFileFaults::failing_call::rename, EXDEV);
    StashBoxRewriteRequest* request = StashBoxRewriteRequestNew();
    StashBoxRewrite(request);
    EXPECT_EQ(request->result->code, STASHBOX_FILE_ERROR);
    StashBoxRewriteRequestFree(request);
  }
  EXPECT_EQ(bytes(dataFile()), before);
  EXPECT_EQ(home_.names().find("KVLT_WYD.DAT.new"), std::string::npos);
  EXPECT_EQ(get("WYD/K/DB_USER").text, "b");
}

}  // namespace
}  // namespace securestore_testing
