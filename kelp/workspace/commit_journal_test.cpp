// The commit journal: what a reader finds of the lines appended, a line cut
// by a kill passed over and the last line of a file counting.
#include "kelp/workspace/commit_journal.h"

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/sys.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "testing_support/temporary_directory.h"

namespace {

using RepositoryAccess::PendingCommit;

class CommitJournalTest : public kelp_testing::WorkSpaceTest {
 protected:
  PendingCommit commit(const std::string& theName, const char* theHash) const {
    PendingCommit aCommit;
    aCommit.itsFile = zpath("ws/" + theName);
    aCommit.itsSha1Value = zqtc::string(theHash);
    aCommit.itsTimeStamp = zqtc::string("2020-06-01 09:05:03.007 UTC");
    aCommit.itsComparedSha1Value = zqtc::string(theHash) + "c";
    return aCommit;
  }
};

TEST_F(CommitJournalTest, TheLastWholeLineOfAFileCounts) {
  makeWorkSpace("ws");
  const zqtc::string aPath = zpath("ws/._SYS_KELP_settings/.kelpCommit.journal");
  EXPECT_TRUE(RepositoryAccess::readCommitJournal(aPath, zpath("ws")).empty());
  // A name that needs escaping travels unchanged.
  const std::string anOdd = "p/\"q\"\t\n.txt";
  for (const PendingCommit& aCommit :
       {commit("p/a.txt", "1"), commit(anOdd, "2"), commit("p/a.txt", "3")}) {
    RepositoryAccess::appendCommitJournal(aPath, aCommit, zpath("ws"));
  }
  // A kill while a line was appended, and a line of another shape.
  sys::appendFile(aPath, zqtc::string("{\"other\":\"x\"}\n{\"file\":\"p\\/b.txt\",\"sha1"));
  const zqtc::vector<PendingCommit> aCommits =
      RepositoryAccess::readCommitJournal(aPath, zpath("ws"));
  ASSERT_EQ(aCommits.size(), 2u);
  EXPECT_EQ(aCommits[0].itsFile, zpath("ws/p/a.txt"));
  EXPECT_EQ(aCommits[0].itsSha1Value, "3");
  EXPECT_EQ(aCommits[0].itsComparedSha1Value, "3c");
  EXPECT_EQ(aCommits[0].itsTimeStamp, "2020-06-01 09:05:03.007 UTC");
  EXPECT_EQ(aCommits[1].itsFile, zpath("ws/" + anOdd));
  EXPECT_EQ(aCommits[1].itsSha1Value, "2");
}

TEST_F(CommitJournalTest, LineEndsAreComparedAsUnixOnes) {
  struct Case {
    const char* itsContent;
    const char* itsUnix;
  };
  const Case kCases[] = {{"a\r\nb\r\n", "a\nb\n"},
                         {"a\rb\r", "a\rb\r"},
                         {"\r\r\n\n", "\r\n\n"},
                         {"", ""},
                         {"x\r", "x\r"}};
  for (const Case& aCase : kCases) {
    EXPECT_EQ(RepositoryAccess::withUnixLineEnds(zqtc::string(aCase.itsContent)),
              zqtc::string(aCase.itsUnix))
        << aCase.itsContent;
  }
}

}  // namespace
