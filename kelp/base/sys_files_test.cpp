// The file operations of the system layer: the private temporary directory,
// the exclusive temporary files, and descriptors that no started process
// inherits.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/base/testing/failure_message.h"
#include "platform/testing/scoped_system_call.h"

namespace {

// A fresh scratch directory as TMPDIR, and a fresh empty parameter store.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    char aTemplate[] = "/tmp/kelp_sys_files_test_XXXXXX";
    ASSERT_NE(mkdtemp(aTemplate), nullptr);
    itsBase = aTemplate;
    setenv("TMPDIR", aTemplate, 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    const std::string aCommand = "rm -rf " + itsBase;
    ASSERT_EQ(system(aCommand.c_str()), 0);
  }

  // The path that getTempDir uses under the scratch directory.
  std::string privatePath() const { return itsBase + "/kelptmp-" + std::to_string(geteuid()); }

  static std::string refusal(const std::string& thePath) {
    return "Temporary directory is not private to the user: \"" + thePath + "\"";
  }

  std::string itsBase;
};

std::string tempDirOrFailure() {
  return failureOf([] {
    zqtc::string aDirectory;
    sys::getTempDir(aDirectory);
  });
}

// Names made within one tick are made unique by the exclusive creation.
TEST_F(TempDirTest, PrivateDirectoryAndUniqueFiles) {
  zqtc::string aFirst;
  zqtc::string aSecond;
  sys::makeTempFileName(zqtc::string("transport"), zqtc::string("tgz"), true, aFirst);
  sys::makeTempFileName(zqtc::string("transport"), zqtc::string("tgz"), true, aSecond);
  EXPECT_NE(aFirst, aSecond);
  zqtc::string aDirectory;
  sys::getTempDir(aDirectory);
  EXPECT_EQ(aDirectory, privatePath().c_str());
  EXPECT_TRUE(aFirst.starts_with(aDirectory + "/transport_"));
  struct stat anInfo;
  ASSERT_EQ(stat(aDirectory.c_str(), &anInfo), 0);
  EXPECT_EQ(anInfo.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(aSecond.c_str(), &anInfo), 0);
  EXPECT_EQ(anInfo.st_mode & 0777, 0600u);
}

// Whatever is at the path and is no directory of the user's own that grants
// nothing to others is refused, and left as it is.
TEST_F(TempDirTest, ADirectoryThatIsNotPrivateIsRefused) {
  enum class Kind { directory, link, file };
  struct Case {
    Kind itsKind;
    mode_t itsMode;  // of a directory
  };
  const Case kCases[] = {
      {Kind::directory, 0755}, {Kind::directory, 0750}, {Kind::directory, 0701},
      {Kind::directory, 0720}, {Kind::link, 0},         {Kind::file, 0},
  };
  const std::string aPath = privatePath();
  for (const Case& aCase : kCases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(aCase.itsKind) << " mode 0"
                                    << std::oct << aCase.itsMode);
    if (aCase.itsKind == Kind::directory) {
      ASSERT_EQ(mkdir(aPath.c_str(), 0700), 0);
      ASSERT_EQ(chmod(aPath.c_str(), aCase.itsMode), 0);
    } else if (aCase.itsKind == Kind::link) {
      // A link to a private directory of the user's.
      const std::string aTarget = itsBase + "/elsewhere";
      ASSERT_EQ(mkdir(aTarget.c_str(), 0700), 0);
      ASSERT_EQ(symlink(aTarget.c_str(), aPath.c_str()), 0);
    } else {
      const int aFile = open(aPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      ASSERT_GE(aFile, 0);
      close(aFile);
    }
    EXPECT_EQ(tempDirOrFailure(), refusal(aPath));
    const std::string aCleanUp = "rm -rf " + aPath + " " + itsBase + "/elsewhere";
    ASSERT_EQ(system(aCleanUp.c_str()), 0);
  }
}

// A directory of mode 0700 that another user owns: that user could read and
// replace the tool's temporary files.
TEST_F(TempDirTest, ADirectoryOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
  const std::string aPath = privatePath();
  ASSERT_EQ(mkdir(aPath.c_str(), 0700), 0);
  ASSERT_EQ(chown(aPath.c_str(), geteuid() + 1, getegid()), 0);
  EXPECT_EQ(tempDirOrFailure(), refusal(aPath));
}

// The listing of the descriptors of a child process started now.
std::string childDescriptors() {
  FILE* aChild = popen("ls -l /proc/self/fd", "r");
  if (aChild == nullptr) return "popen failed";
  std::string aListing;
  char aBuffer[4096];
  for (std::size_t n; (n = fread(aBuffer, 1, sizeof aBuffer, aChild)) > 0;)
    aListing.append(aBuffer, n);
  pclose(aChild);
  return aListing;
}

// The listing of a child's descriptors taken while writeFile writes (from
// inside its write call), and the descriptor it wrote through.
std::string theListingDuringTheWrite;
int theWritingDescriptor = -1;

ssize_t listChildDescriptorsThenWrite(int theDescriptor, const void* theData,
                                      std::size_t theSize) noexcept {
  if (theWritingDescriptor < 0) {
    theWritingDescriptor = theDescriptor;
    theListingDuringTheWrite = childDescriptors();
  }
  return platform::system_calls().write.system()(theDescriptor, theData, theSize);
}

// A process started while writeFile holds its descriptor must not have it:
// the write itself starts one and reads what it was given.
TEST_F(TempDirTest, ADescriptorBeingWrittenIsNotInherited) {
  const std::string aFile = itsBase + "/written.txt";
  theListingDuringTheWrite.clear();
  theWritingDescriptor = -1;
  std::string aFailure;
  {
    platform::ScopedSystemCall aListing(platform::system_calls().write,
                                        &listChildDescriptorsThenWrite);
    aFailure = failureOf(
        [&] { sys::writeFile(zqtc::string(aFile.c_str()), zqtc::string("content"), false); });
  }
  EXPECT_EQ(aFailure, "(no error)");
  ASSERT_GE(theWritingDescriptor, 0) << "the write never reached the system call";
  EXPECT_NE(theListingDuringTheWrite.find("/proc/"), std::string::npos)
      << "no listing: " << theListingDuringTheWrite;
  // The child's own view of /proc/self/fd lists each descriptor as
  // "<number> -> <target>"; the written file (or its temporary sibling)
  // must not be among them.
  EXPECT_EQ(theListingDuringTheWrite.find(itsBase), std::string::npos) << theListingDuringTheWrite;
}

}  // namespace
