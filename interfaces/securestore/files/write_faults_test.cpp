// Updates that the disk refuses: a full disk, a failing sync or a failing
// rename leave every record readable as it was (the old records are never
// marked before the new ones are on disk), and the next update succeeds.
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
    const char* message;
    const char* value;  // of WYD/K/DB_USER afterwards
  };
  // In this order: the second case leaves half a record at the end, which
  // the third meets.
  const Case cases[] = {
      {"no space", 0, false, "EOF at writing record data", "old"},
      {"half a record", 90, false, "EOF at writing record data", "old"},
      {"failing sync before the cut-off record is gone", ~0ull, true,
       "Unable to cut the incomplete record at the end of \"", "old"},
      {"failing sync of the new record", ~0ull, true, "EOF at writing record data", "new"},
  };
  // The update lock is held as the tool holds it, so that the faults meet
  // the update itself.
  ASSERT_EQ(stashbox_lockAcquire(), STASHBOX_OK);
  for (const Case& c : cases) {
    {
      platform::ScopedFileFaults faults;
      if (c.space != ~0ull) faults.set_disk_space(c.space);
      if (c.failSync) faults.fail(platform::ScopedFileFaults::failing_call::fsync, EIO);
      const Outcome o = plain("WYD/K/DB_USER", "new");
      EXPECT_EQ(o.code, STASHBOX_FILE_ERROR) << c.name;
      EXPECT_EQ(o.message.find(c.message), 0u) << c.name << ": " << o.message;
    }
    EXPECT_EQ(get("WYD/K/DB_USER").text, c.value) << c.name;
    EXPECT_EQ(get("WYD/L/DB_USER").text, "kept") << c.name;
  }
  // The failed sync left the new record written and the old one unmarked:
  // the last record decides. The next update tidies up.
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
