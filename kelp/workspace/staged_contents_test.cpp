// Staged contents: written and hashed in pieces as hash::calc hashes the
// whole, read back in pieces, removed when they are never placed or their
// writing breaks off (a full disk included), and the staging directory
// emptied by the next run that opens the workspace with nobody holding its
// lock.
#include "kelp/workspace/staged_contents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kelp/base/sys.h"
#include "kelp/base/testing/failure_message.h"
#include "kelp/hash/content_hash.h"
#include "kelp/workspace/testing/workspace_fixture.h"
#include "kelp/workspace/workspace.h"
#include "platform/lock_file.h"
#include "platform/testing/injected_file_faults.h"
#include "testing_support/temporary_directory.h"

namespace {

using RepositoryAccess::ContentStaging;
using RepositoryAccess::StagedContent;
using RepositoryAccess::StagedContentReader;
using RepositoryAccess::StagedContentWriter;

std::string patternOf(std::size_t theSize) {
  std::string aText(theSize, '\0');
  for (std::size_t i = 0; i < theSize; ++i) aText[i] = static_cast<char>(i * 131 + (i >> 9));
  return aText;
}

class StagedContentsTest : public kelp_testing::WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    makeWorkSpace("ws");
    enter("ws");
  }
  zqtc::string settings() const { return zpath("ws/._SYS_KELP_settings"); }
  std::string staging() const { return path("ws/._SYS_KELP_settings/staging"); }
  std::size_t stagedFiles() const {
    if (!std::filesystem::is_directory(staging())) return 0;
    std::size_t aCount = 0;
    for ([[maybe_unused]] const auto& anEntry : std::filesystem::directory_iterator(staging()))
      ++aCount;
    return aCount;
  }
  // theText staged in pieces of thePiece bytes.
  RCP<StagedContent> stage(ContentStaging& theStaging, const std::string& theText,
                           std::size_t thePiece) {
    const RCP<StagedContentWriter> aWriter = theStaging.begin();
    for (std::size_t i = 0; i < theText.size(); i += thePiece)
      aWriter->append(theText.data() + i, std::min(thePiece, theText.size() - i));
    return aWriter->finish();
  }
};

TEST_F(StagedContentsTest, AStagedContentIsHashedAsAWholeAndReadBackInPieces) {
  ContentStaging aStaging(settings(), 100);
  EXPECT_FALSE(aStaging.stages(99));
  EXPECT_TRUE(aStaging.stages(100));
  for (const std::size_t aSize : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20}) {
    const std::string aText = patternOf(aSize);
    const RCP<StagedContent> aContent = stage(aStaging, aText, 65537);
    EXPECT_EQ(aContent->size(), aSize);
    EXPECT_EQ(aContent->sha1Value(), hash::calc(zqtc::string(aText.data(), aText.size())));
    // In the settings directory, owner-only, the whole text.
    EXPECT_EQ(std::string(aContent->path().c_str()).rfind(staging() + "/", 0), 0u);
    EXPECT_EQ(std::filesystem::status(aContent->path().c_str()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string aRead;
    StagedContentReader aReader(*aContent);
    std::size_t aCount = 0;
    while (const char* aPiece = aReader.next(aCount)) {
      EXPECT_LE(aCount, std::size_t{1} << 20);
      aRead.append(aPiece, aCount);
    }
    EXPECT_TRUE(aRead == aText) << aSize;
  }
  EXPECT_EQ(std::filesystem::perms::owner_all, std::filesystem::status(staging()).permissions());
  // Never placed: each went with its content.
  EXPECT_EQ(stagedFiles(), 0u);
}

// A writing that breaks off leaves nothing staged: the writer let go
// unfinished, and a disk that fills in the middle of a content.
TEST_F(StagedContentsTest, AContentWhoseWritingBreaksOffLeavesNothing) {
  ContentStaging aStaging(settings(), 1);
  {
    const RCP<StagedContentWriter> aWriter = aStaging.begin();
    aWriter->append("half", 4);
    EXPECT_EQ(stagedFiles(), 1u);
  }
  EXPECT_EQ(stagedFiles(), 0u);
  const std::string aText = patternOf(1 << 20);
  {
    platform::ScopedFileFaults aFaults;
    aFaults.set_disk_space(300000);
    EXPECT_EQ(failureOf([&] { stage(aStaging, aText, 100000); }).rfind("Cannot write to file", 0),
              0u);
  }
  EXPECT_EQ(stagedFiles(), 0u);
}

// What a killed run left staged goes with the next run that opens the
// workspace when nobody holds its lock; a run at work keeps its own.
TEST_F(StagedContentsTest, TheNextRunEmptiesTheStagingDirectory) {
  ContentStaging aStaging(settings());
  const RCP<StagedContent> aLeft = stage(aStaging, "left by a killed run", 7);
  {
    platform::held_lock_file aRunAtWork;
    ASSERT_EQ(aRunAtWork.create((std::string(settings().c_str()) + "/.lock").c_str(), "x", 1, 0600),
              0);
    RepositoryAccess::WorkSpace aWorkSpace;
    aWorkSpace.open(false);
    aWorkSpace.exit();
    EXPECT_EQ(stagedFiles(), 1u);
  }
  {
    RepositoryAccess::WorkSpace aWorkSpace;
    aWorkSpace.open(true);
    aWorkSpace.exit();
  }
  EXPECT_FALSE(std::filesystem::exists(staging()));
}

}  // namespace
