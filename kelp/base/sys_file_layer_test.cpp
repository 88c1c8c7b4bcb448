// The file-system layer: whole-file reads and writes, sizes and times,
// directory chains, listings (links skipped), moves, the simulation mode
// and what a full disk or a failed rename leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/base/testing/failure_message.h"
#include "platform/testing/injected_file_faults.h"
#include "platform/testing/scoped_system_call.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/iostream.h"

namespace {

using testing_support::readWholeFile;
using testing_support::writeTestFile;

class SysFileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { setParameters(RCP<ParameterStore>(new ParameterStore())); }

  zqtc::string path(const char* theName) const {
    return zqtc::string(itsDirectory.file(theName).c_str());
  }
  // What theCall prints on standard output.
  template <class TheCall>
  static std::string printed(TheCall&& theCall) {
    testing::internal::CaptureStdout();
    theCall();
    zqtc::cout().flush();
    return testing::internal::GetCapturedStdout();
  }

  testing_support::TemporaryDirectory itsDirectory;
};

TEST_F(SysFileLayerTest, ReadingWholeFilesAndParts) {
  writeTestFile(itsDirectory.file("five"), std::string("a\0b\r\n", 5));
  writeTestFile(itsDirectory.file("empty"), "");
  const RCP<zqtc::string> aContent = sys::readWholeFile(path("five"));
  EXPECT_EQ(std::string(aContent->data(), aContent->size()), std::string("a\0b\r\n", 5));
  EXPECT_EQ(sys::readFile(path("five"), 2)->size(), 2u);
  EXPECT_EQ(*sys::readWholeFile(path("empty")), "");
  EXPECT_EQ(sys::getFileSize(path("five")), 5u);
  EXPECT_TRUE(sys::fileExists(path("five")));
  EXPECT_FALSE(sys::dirExists(path("five")));
  EXPECT_FALSE(sys::fileExists(zqtc::string(itsDirectory.path().c_str())));
  EXPECT_TRUE(sys::dirExists(zqtc::string(itsDirectory.path().c_str())));
  EXPECT_FALSE(sys::fileExists(path("missing")));
  EXPECT_FALSE(sys::dirExists(path("missing")));
  const std::string aFive = itsDirectory.file("five");
  EXPECT_EQ(failureOf([&] { sys::readFile(path("five"), 11); }),
            "Cannot read from file (not all bytes read) (readFile): \"" + aFive + "\".");
  const std::string aMissing = itsDirectory.file("missing");
  EXPECT_EQ(failureOf([&] { sys::readWholeFile(path("missing")); }),
            "Failed to open file for reading (readFile): \"" + aMissing +
                "\". System error code: 2 (No such file or directory: \"" + aMissing + "\")");
  EXPECT_EQ(failureOf([&] { sys::getFileSize(path("missing")); }),
            "Failed to open file for reading (getFileSize): \"" + aMissing +
                "\". System error code: 2 (No such file or directory: \"" + aMissing + "\")");
}

TEST_F(SysFileLayerTest, WritingReplacesAtOnceOrAppends) {
  sys::appendFile(path("log"), zqtc::string("one\n"));
  sys::appendFile(path("log"), zqtc::string("two\n"));
  EXPECT_EQ(readWholeFile(itsDirectory.file("log")), "one\ntwo\n");
  EXPECT_EQ(testing_support::permissionBits(itsDirectory.file("log")), 0600u);
  sys::overwriteFile(path("log"), zqtc::string());
  EXPECT_EQ(readWholeFile(itsDirectory.file("log")), "");
  // Nothing is left beside the file.
  EXPECT_EQ(itsDirectory.names(), "log");
  EXPECT_EQ(failureOf([&] { sys::overwriteFile(path("missing/x"), zqtc::string("x")); }),
            "Failed to open file for writing (append: false): \"" + itsDirectory.file("missing/x") +
                "\". System error code: 2 (No such file or directory: \"" +
                itsDirectory.file("missing") + "\")");
}

// A full disk in the middle of a replacement, or a rename that fails,
// leaves the old content whole and nothing beside it.
TEST_F(SysFileLayerTest, AFailedReplacementKeepsTheOldContent) {
  writeTestFile(itsDirectory.file("status"), "old content");
  const std::string aNew(100000, 'n');
  {
    platform::ScopedFileFaults aFaults;
    aFaults.set_disk_space(1000);
    EXPECT_EQ(failureOf([&] { sys::overwriteFile(path("status"), zqtc::string(aNew.c_str())); }),
              "Cannot write to file (append: false) (no success): \"" +
                  itsDirectory.file("status") +
                  "\". System error code: 28 (No space left on device: \"" +
                  itsDirectory.file("status") + "\")");
  }
  EXPECT_EQ(readWholeFile(itsDirectory.file("status")), "old content");
  EXPECT_EQ(itsDirectory.names(), "status");
  {
    platform::ScopedFileFaults aFaults;
    aFaults.fail(platform::ScopedFileFaults::failing_call::rename, EIO);
    EXPECT_NE(failureOf([&] { sys::overwriteFile(path("status"), zqtc::string("new")); }),
              "(no error)");
  }
  EXPECT_EQ(readWholeFile(itsDirectory.file("status")), "old content");
  EXPECT_EQ(itsDirectory.names(), "status");
}

TEST_F(SysFileLayerTest, LastWriteTimesInUtcMilliseconds) {
  writeTestFile(itsDirectory.file("f"), "x");
  // 2020-06-01 09:05:03.007999 UTC: the milliseconds are cut.
  const struct timespec aTimes[2] = {{1591002303, 7999999}, {1591002303, 7999999}};
  ASSERT_EQ(utimensat(AT_FDCWD, itsDirectory.file("f").c_str(), aTimes, 0), 0);
  zqtc::string aTime;
  sys::getts(path("f"), aTime);
  EXPECT_EQ(aTime, "2020-06-01 09:05:03.007 UTC");
  EXPECT_EQ(failureOf([&] { sys::getts(path("missing"), aTime); }),
            "Internal error: Could not retrieve timestamp for file (CreateFile): " +
                itsDirectory.file("missing"));
  // A scan reads the same times, directory after directory.
  ASSERT_EQ(mkdir(itsDirectory.file("d").c_str(), 0700), 0);
  writeTestFile(itsDirectory.file("d/g"), "y");
  sys::ScanDirectory aChecked;
  for (const char* aName : {"f", "d/g", "f", "missing"}) {
    zqtc::string aScanned;
    zqtc::string aSingle;
    const std::string aFailure = failureOf([&] { sys::getts(path(aName), aSingle); });
    EXPECT_EQ(failureOf([&] { sys::getts(path(aName), aScanned, aChecked); }), aFailure) << aName;
    EXPECT_EQ(aScanned, aSingle) << aName;
  }
}

// A scan reads each file's own stamp when files share a second, differ by
// a second or a day, or lie before 1970: the same texts as single reads,
// whether handed over as a text or as the scan's own.
TEST_F(SysFileLayerTest, AScanReadsEachStampWithinAndAcrossSeconds) {
  const struct timespec kStamps[] = {
      {1591002303, 7999999},
      {1591002303, 8000000},
      {1591002303, 999999999},
      {1591002304, 0},
      {1591002303, 0},
      {1591088703, 7999999},
      {1591002303, 123000000},
      {-1, 500000000},
      {-1, 0},
      {0, 0},
      {0, 0},
      {253402300799, 999999999},
  };
  sys::ScanDirectory aChecked;
  sys::ScanDirectory aViewed;
  int aFile = 0;
  for (const struct timespec& aStamp : kStamps) {
    const std::string aName = "f" + std::to_string(aFile++);
    writeTestFile(itsDirectory.file(aName), "x");
    const struct timespec aTimes[2] = {aStamp, aStamp};
    ASSERT_EQ(utimensat(AT_FDCWD, itsDirectory.file(aName).c_str(), aTimes, 0), 0);
    zqtc::string aSingle;
    zqtc::string aScanned;
    sys::getts(path(aName.c_str()), aSingle);
    sys::getts(path(aName.c_str()), aScanned, aChecked);
    EXPECT_EQ(aScanned, aSingle) << aStamp.tv_sec << " " << aStamp.tv_nsec;
    EXPECT_EQ(sys::scannedTimeStamp(path(aName.c_str()), aViewed),
              std::string_view(aSingle.data(), aSingle.size()))
        << aStamp.tv_sec << " " << aStamp.tv_nsec;
  }
  zqtc::string aTime;
  sys::getts(path("f1"), aTime, aChecked);
  EXPECT_EQ(aTime, "2020-06-01 09:05:03.008 UTC");
}

// The file an edit replaces while its content is read, and the edit's
// content and time (a second later than the file's).
std::string theEditedFile;
bool theEdited = false;

ssize_t readThenEdit(int theDescriptor, void* theArea, std::size_t theSize) noexcept {
  const ssize_t aRead = platform::system_calls().read.system()(theDescriptor, theArea, theSize);
  if (theDescriptor > 2 && !theEdited) {
    theEdited = true;
    writeTestFile(theEditedFile, "edited while read");
    const struct timespec aTimes[2] = {{1591002304, 0}, {1591002304, 0}};
    utimensat(AT_FDCWD, theEditedFile.c_str(), aTimes, 0);
  }
  return aRead;
}

// An edit while the content is read must not get the content's time stamp:
// the time is that of the content read, or older.
TEST_F(SysFileLayerTest, TheTimeOfAContentIsTakenBeforeTheContent) {
  theEditedFile = itsDirectory.file("f");
  theEdited = false;
  writeTestFile(theEditedFile, "first");
  const struct timespec aTimes[2] = {{1591002303, 0}, {1591002303, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, theEditedFile.c_str(), aTimes, 0), 0);
  zqtc::string aTime;
  RCP<zqtc::string> aContent;
  {
    const platform::ScopedSystemCall<platform::system_call_table::read_function> anEdit(
        platform::system_calls().read, &readThenEdit);
    aContent = sys::readWholeFileAndTime(path("f"), aTime);
  }
  ASSERT_TRUE(theEdited);
  EXPECT_EQ(*aContent, "first");
  EXPECT_EQ(aTime, "2020-06-01 09:05:03.000 UTC");
  zqtc::string anEditTime;
  sys::getts(path("f"), anEditTime);
  EXPECT_NE(anEditTime, aTime);
}

TEST_F(SysFileLayerTest, DirectoriesAndChains) {
  EXPECT_FALSE(sys::createDir(zqtc::string(itsDirectory.path().c_str())));
  EXPECT_EQ(failureOf([&] { sys::createDir(path("a/b")); }),
            "Failed to create directory: \"" + itsDirectory.file("a/b") +
                "\". System error code: 2 (No such file or directory: \"" + itsDirectory.file("a") +
                "\")");
  EXPECT_EQ(sys::createDirRecursive(path("a/b")), 2u);
  EXPECT_TRUE(sys::dirExists(path("a/b")));
  EXPECT_EQ(sys::createDirRecursive(path("a/b")), 0u);
  EXPECT_EQ(sys::createDirForFile(path("c/d/file.txt")), 2u);
  zqtc::set<zqtc::string> aHandled;
  sys::createDirForFileOnce(path("e/f.txt"), aHandled);
  ASSERT_EQ(rmdir(itsDirectory.file("e").c_str()), 0);
  // Handled once: the directory is not made again.
  sys::createDirForFileOnce(path("e/g.txt"), aHandled);
  EXPECT_FALSE(sys::dirExists(path("e")));
  writeTestFile(itsDirectory.file("a/b/x"), "x");
  EXPECT_EQ(failureOf([&] { sys::removeDir(path("a/b")); }),
            "Failed to delete directory \"" + itsDirectory.file("a/b") +
                "\". System error code: 39 (Directory not empty: \"" + itsDirectory.file("a/b") +
                "\")");
  EXPECT_TRUE(sys::removeDirWithFiles(path("a/b"), true));
  EXPECT_FALSE(sys::removeDir(path("a/b")));
  EXPECT_FALSE(sys::removeDirWithFiles(path("missing"), true));
}

TEST_F(SysFileLayerTest, ListingsSortFilesAndSkipLinks) {
  for (const char* aName : {"b", "C", "a"}) writeTestFile(itsDirectory.file(aName), "x");
  ASSERT_EQ(mkdir(itsDirectory.file("sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/etc", itsDirectory.file("to_etc").c_str()), 0);
  ASSERT_EQ(symlink("/etc/passwd", itsDirectory.file("to_passwd").c_str()), 0);
  zqtc::vector<zqtc::string> aFiles;
  aFiles.push_back(zqtc::string("~earlier"));
  zqtc::vector<zqtc::string> aDirectories;
  const std::string anOutput = printed(
      [&] { sys::listDir(zqtc::string(itsDirectory.path().c_str()), aFiles, aDirectories); });
  const std::string aBase = itsDirectory.path() + "/";
  ASSERT_EQ(aFiles.size(), 4u);
  EXPECT_EQ(aFiles[0], (aBase + "C").c_str());
  EXPECT_EQ(aFiles[1], (aBase + "a").c_str());
  EXPECT_EQ(aFiles[2], (aBase + "b").c_str());
  EXPECT_EQ(aFiles[3], "~earlier");
  ASSERT_EQ(aDirectories.size(), 1u);
  EXPECT_EQ(aDirectories[0], (aBase + "sub").c_str());
  // Both links are reported, in the order of the file system.
  EXPECT_NE(anOutput.find("Skipped symbolic link: \"" + aBase + "to_etc\"\n"), std::string::npos);
  EXPECT_NE(anOutput.find("Skipped symbolic link: \"" + aBase + "to_passwd\"\n"),
            std::string::npos);
  EXPECT_EQ(failureOf([&] {
              zqtc::vector<zqtc::string> aNone;
              sys::listFiles(path("missing"), aNone);
            }),
            "Invalid Directory: " + itsDirectory.file("missing"));
}

// A listing that knows some of the paths lists what the plain listing
// lists, in the same order and with the same report of links; the paths it
// knows are copies of its own names, sharing their text. Known names of
// neighbour directories, of a subdirectory and of files that are gone take
// no part.
TEST_F(SysFileLayerTest, AListingThatKnowsPathsListsTheSame) {
  // Paths of 40 bytes and more: their copies share one text.
  const std::string aDirectoryName = "a-directory-whose-paths-have-forty-bytes";
  const std::string aBase = itsDirectory.file(aDirectoryName + "/");
  ASSERT_EQ(mkdir(itsDirectory.file(aDirectoryName).c_str(), 0700), 0);
  for (const char* aName : {"b", "C", "a", "a-b", "a.c", "x\\y", "\xc3\xa4", "z"})
    writeTestFile(aBase + aName, "x");
  ASSERT_EQ(mkdir((aBase + "sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/etc", (aBase + "to_etc").c_str()), 0);
  const zqtc::string aDirectory = path(aDirectoryName.c_str());
  // theNames, each after theStart: the directory name and what follows it.
  const auto known = [&](const char* theStart, std::initializer_list<const char*> theNames) {
    SortedNames aKnown;
    for (const char* aName : theNames)
      aKnown.insert(zqtc::string((itsDirectory.file(aDirectoryName) + theStart + aName).c_str()));
    return aKnown;
  };
  const struct {
    const char* itsCase;
    SortedNames itsKnown;
  } kCases[] = {
      {"none", SortedNames()},
      {"all", known("/", {"C", "a", "a-b", "a.c", "b", "x/y", "\xc3\xa4", "z"})},
      {"some, gone ones, one below",
       known("/", {"C", "a.c", "sub/inner", "gone", "x/y", "z", "zz"})},
      {"neighbours before", known("-", {"a", "b"})},
      {"neighbours after", known("0", {"a", "b"})},
      {"neighbours around", known(".", {"a", "z"})},
  };
  zqtc::vector<zqtc::string> aPlainFiles;
  zqtc::vector<zqtc::string> aPlainDirectories;
  const std::string aPlainOutput =
      printed([&] { sys::listDir(aDirectory, aPlainFiles, aPlainDirectories); });
  ASSERT_EQ(aPlainFiles.size(), 8u);
  EXPECT_EQ(aPlainFiles[5], (aBase + "x/y").c_str());  // the name with a backslash
  for (const auto& aCase : kCases) {
    zqtc::vector<zqtc::string> aFiles;
    zqtc::vector<zqtc::string> aDirectories;
    const std::string anOutput =
        printed([&] { sys::listDir(aDirectory, aCase.itsKnown, aFiles, aDirectories); });
    EXPECT_EQ(aFiles, aPlainFiles) << aCase.itsCase;
    EXPECT_EQ(aDirectories, aPlainDirectories) << aCase.itsCase;
    EXPECT_EQ(anOutput, aPlainOutput) << aCase.itsCase;
    for (const zqtc::string& aFile : aFiles) {
      const auto aKnown = aCase.itsKnown.find(aFile);
      const bool aShared = aKnown != aCase.itsKnown.end() && aKnown->data() == aFile.data();
      EXPECT_EQ(aShared, aKnown != aCase.itsKnown.end()) << aCase.itsCase << " " << aFile.c_str();
    }
  }
  EXPECT_EQ(failureOf([&] {
              zqtc::vector<zqtc::string> aNone;
              sys::listDir(path("missing"), SortedNames(), aNone, aNone);
            }),
            "Invalid Directory: " + itsDirectory.file("missing"));
}

// Names that agree in their first eight bytes or are each other's start, at
// and around eight bytes, with bytes above 0x7F there and after: both
// listings give the byte order std::sort gives the same names as
// std::string, and the known listing its copies of the known paths.
TEST_F(SysFileLayerTest, ListingsOrderNamesThatShareTheirFirstBytes) {
  const std::vector<std::string> aNames = {
      "object1.reportlayout",
      "object10.reportlayout",
      "object100.reportlayout",
      "object1",
      "object10",
      "object100",
      "objectXY",
      "objectX",
      "objectXYZ",
      "objectXY\xc3\xa4",
      "objectX\xc3\xa4",
      "object\xc3\xa4X",
      "object\xc3\xa4",
      "objecta",
      "objectA",
      "objectZZZZZZZZZ",
      "objectZZZZZZZZz",
      "x",
  };
  // Paths of 40 bytes and more: the copies of known ones share their text.
  const std::string aDirectoryName = "a-directory-whose-paths-have-forty-bytes";
  ASSERT_EQ(mkdir(itsDirectory.file(aDirectoryName).c_str(), 0700), 0);
  const std::string aBase = itsDirectory.file(aDirectoryName + "/");
  std::vector<std::string> anExpected;
  SortedNames aKnown;
  for (const std::string& aName : aNames) {
    writeTestFile(aBase + aName, "x");
    anExpected.push_back(aBase + aName);
    if (aName.size() % 2 == 0) aKnown.insert(zqtc::string((aBase + aName).c_str()));
  }
  std::sort(anExpected.begin(), anExpected.end());
  const zqtc::string aDirectory = path(aDirectoryName.c_str());
  zqtc::vector<zqtc::string> aPlain;
  zqtc::vector<zqtc::string> aWithKnown;
  zqtc::vector<zqtc::string> aDirectories;
  sys::listDir(aDirectory, aPlain, aDirectories);
  sys::listDir(aDirectory, aKnown, aWithKnown, aDirectories);
  ASSERT_EQ(aPlain.size(), anExpected.size());
  ASSERT_EQ(aWithKnown.size(), anExpected.size());
  for (std::size_t i = 0; i < anExpected.size(); ++i) {
    EXPECT_EQ(std::string(aPlain[i].data(), aPlain[i].size()), anExpected[i]) << i;
    EXPECT_EQ(std::string(aWithKnown[i].data(), aWithKnown[i].size()), anExpected[i]) << i;
    const auto aCopy = aKnown.find(aWithKnown[i]);
    if (aCopy != aKnown.end()) {
      EXPECT_EQ(aCopy->data(), aWithKnown[i].data()) << i;
    }
  }
}

// A listing of known names appends to what the vector holds: listing after
// listing into one vector (the files of many package directories) moves
// its names to new memory a few times, not once a listing, and each
// listing's names follow the earlier ones in byte order.
TEST_F(SysFileLayerTest, ListingsAppendedToOneVectorGrowItInFewSteps) {
  const std::string aDirectoryName = "a-directory-of-ten-files";
  ASSERT_EQ(mkdir(itsDirectory.file(aDirectoryName).c_str(), 0700), 0);
  const std::string aBase = itsDirectory.file(aDirectoryName + "/");
  SortedNames aKnown;
  for (int i = 0; i < 10; ++i) {
    writeTestFile(aBase + "f" + std::to_string(i), "x");
    aKnown.insert(zqtc::string((aBase + "f" + std::to_string(i)).c_str()));
  }
  const zqtc::string aDirectory = path(aDirectoryName.c_str());
  zqtc::vector<zqtc::string> aFiles;
  zqtc::vector<zqtc::string> aDirectories;
  int aMoves = 0;
  const void* aStorage = nullptr;
  constexpr int kListings = 200;
  for (int i = 0; i < kListings; ++i) {
    sys::listDir(aDirectory, aKnown, aFiles, aDirectories);
    if (aFiles.data() != aStorage) ++aMoves;
    aStorage = aFiles.data();
  }
  ASSERT_EQ(aFiles.size(), 10u * kListings);
  EXPECT_LE(aMoves, 20) << "moved to new memory in " << aMoves << " of " << kListings
                        << " listings";
  for (std::size_t i = 0; i < aFiles.size(); ++i)
    EXPECT_EQ(aFiles[i], *(aKnown.begin() + static_cast<std::ptrdiff_t>(i % 10))) << i;
}

// Below the confining directory no operation passes a link: a linked
// directory right below it or two levels down, on the way or named itself,
// and a linked file, are refused for reads, writes, deletions, listings and
// existence tests alike, and nothing outside changes. Outside the directory links are followed.
TEST_F(SysFileLayerTest, NothingPassesALinkBelowTheConfiningDirectory) {
  for (const char* aName : {"ws", "ws/pkg", "ws/pkg/sub", "outside", "outside/sub"}) {
    ASSERT_EQ(mkdir(itsDirectory.file(aName).c_str(), 0700), 0);
  }
  writeTestFile(itsDirectory.file("outside/f.txt"), "outside");
  writeTestFile(itsDirectory.file("outside/sub/f.txt"), "outside");
  ASSERT_EQ(symlink(itsDirectory.file("outside").c_str(), itsDirectory.file("ws/linked").c_str()),
            0);
  ASSERT_EQ(
      symlink(itsDirectory.file("outside").c_str(), itsDirectory.file("ws/pkg/sub/deep").c_str()),
      0);
  ASSERT_EQ(symlink(itsDirectory.file("outside/f.txt").c_str(),
                    itsDirectory.file("ws/pkg/file.txt").c_str()),
            0);
  sys::confineToDirectory(path("ws"));
  struct Through {
    const char* itsLink;    // below ws
    const char* itsBeyond;  // what the path adds behind the link
  };
  const Through kLinks[] = {{"linked", "/f.txt"},
                            {"pkg/sub/deep", "/f.txt"},
                            {"pkg/file.txt", ""},
                            {"linked", ""},
                            {"pkg/sub/deep", ""}};
  struct Operation {
    const char* itsName;
    std::function<void(const zqtc::string&)> itsCall;
  };
  const Operation kOperations[] = {
      {"fileExists", [](const zqtc::string& thePath) { sys::fileExists(thePath); }},
      {"dirExists", [](const zqtc::string& thePath) { sys::dirExists(thePath); }},
      {"readWholeFile", [](const zqtc::string& thePath) { sys::readWholeFile(thePath); }},
      {"getFileSize", [](const zqtc::string& thePath) { sys::getFileSize(thePath); }},
      {"getts",
       [](const zqtc::string& thePath) {
         zqtc::string aTime;
         sys::getts(thePath, aTime);
       }},
      {"getts of a scan",
       [](const zqtc::string& thePath) {
         zqtc::string aTime;
         sys::ScanDirectory aChecked;
         sys::getts(thePath, aTime, aChecked);
       }},
      {"readWholeFile of a scan",
       [](const zqtc::string& thePath) {
         sys::ScanDirectory aChecked;
         sys::readWholeFile(thePath, aChecked);
       }},
      {"overwriteFile",
       [](const zqtc::string& thePath) { sys::overwriteFile(thePath, zqtc::string("x")); }},
      {"appendFile",
       [](const zqtc::string& thePath) { sys::appendFile(thePath, zqtc::string("x")); }},
      {"deleteFile", [](const zqtc::string& thePath) { sys::deleteFile(thePath); }},
      {"createDirForFile",
       [](const zqtc::string& thePath) { sys::createDirForFile(thePath + "/n"); }},
      {"removeDir", [](const zqtc::string& thePath) { sys::removeDir(thePath); }},
      {"listFiles",
       [](const zqtc::string& thePath) {
         zqtc::vector<zqtc::string> aFiles;
         sys::listFiles(thePath, aFiles);
       }},
      // The batch of checkOut's files: its stage is the last check before
      // the write, after whatever looked at the path earlier.
      {"FileBatch::stage",
       [](const zqtc::string& thePath) {
         const zqtc::string aContent("x");
         sys::FileBatch aBatch;
         aBatch.stage(thePath, aContent);
         aBatch.commit();
       }},
      {"FileBatch::stageEmpty",
       [](const zqtc::string& thePath) {
         sys::FileBatch aBatch;
         aBatch.stageEmpty(thePath);
         aBatch.append("x", 1);
         aBatch.commit();
       }},
  };
  for (const Through& aLink : kLinks) {
    const std::string aRefusal = "Refused to follow the symbolic link \"" +
                                 itsDirectory.file(std::string("ws/") + aLink.itsLink) +
                                 "\" inside the workspace.";
    const zqtc::string aPath = path((std::string("ws/") + aLink.itsLink + aLink.itsBeyond).c_str());
    for (const Operation& anOperation : kOperations) {
      EXPECT_EQ(failureOf([&] { anOperation.itsCall(aPath); }), aRefusal)
          << anOperation.itsName << " " << aPath.c_str();
    }
  }
  EXPECT_EQ(readWholeFile(itsDirectory.file("outside/f.txt")), "outside");
  EXPECT_EQ(readWholeFile(itsDirectory.file("outside/sub/f.txt")), "outside");
  std::size_t anOutsideCount = 0;
  for (const auto& anEntry : std::filesystem::directory_iterator(itsDirectory.file("outside"))) {
    (void)anEntry;
    ++anOutsideCount;
  }
  EXPECT_EQ(anOutsideCount, 2u) << "nothing made outside";
  // A link planted after an earlier look at the path found none (as
  // checkOut looks at a package directory before it stages the files in
  // it) is still refused by the batch, and nothing is written through it.
  ASSERT_EQ(mkdir(itsDirectory.file("ws/later").c_str(), 0700), 0);
  const zqtc::string aLater = path("ws/later/f.txt");
  EXPECT_FALSE(sys::fileExists(aLater));
  ASSERT_EQ(rmdir(itsDirectory.file("ws/later").c_str()), 0);
  ASSERT_EQ(symlink(itsDirectory.file("outside").c_str(), itsDirectory.file("ws/later").c_str()),
            0);
  const zqtc::string aContent("later");
  sys::FileBatch aBatch;
  EXPECT_EQ(failureOf([&] {
              aBatch.stage(aLater, aContent);
              aBatch.commit();
            }),
            "Refused to follow the symbolic link \"" + itsDirectory.file("ws/later") +
                "\" inside the workspace.");
  EXPECT_EQ(readWholeFile(itsDirectory.file("outside/f.txt")), "outside");
  ASSERT_EQ(unlink(itsDirectory.file("ws/later").c_str()), 0);
  // Inside, without links, all works; unconfined, links are followed.
  sys::overwriteFile(path("ws/pkg/sub/new.txt"), zqtc::string("in"));
  EXPECT_TRUE(sys::fileExists(path("ws/pkg/sub/new.txt")));
  // A scan that found a directory free of links still refuses a linked
  // file in it, and a linked directory below it.
  sys::overwriteFile(path("ws/pkg/plain.txt"), zqtc::string("in"));
  zqtc::string aTime;
  sys::ScanDirectory aChecked;
  sys::getts(path("ws/pkg/plain.txt"), aTime, aChecked);
  EXPECT_EQ(aChecked.path(), path("ws/pkg"));
  EXPECT_EQ(failureOf([&] { sys::getts(path("ws/pkg/file.txt"), aTime, aChecked); }),
            "Refused to follow the symbolic link \"" + itsDirectory.file("ws/pkg/file.txt") +
                "\" inside the workspace.");
  EXPECT_EQ(failureOf([&] { sys::getts(path("ws/pkg/sub/deep/f.txt"), aTime, aChecked); }),
            "Refused to follow the symbolic link \"" + itsDirectory.file("ws/pkg/sub/deep") +
                "\" inside the workspace.");
  EXPECT_EQ(*sys::readWholeFile(path("ws/pkg/plain.txt"), aChecked), "in");
  EXPECT_EQ(aChecked.path(), path("ws/pkg"));
  EXPECT_EQ(failureOf([&] { sys::readWholeFile(path("ws/pkg/file.txt"), aChecked); }),
            "Refused to follow the symbolic link \"" + itsDirectory.file("ws/pkg/file.txt") +
                "\" inside the workspace.");
  EXPECT_EQ(failureOf([&] { sys::readWholeFile(path("ws/pkg/sub/deep/f.txt"), aChecked); }),
            "Refused to follow the symbolic link \"" + itsDirectory.file("ws/pkg/sub/deep") +
                "\" inside the workspace.");
  sys::confineToDirectory(zqtc::string());
  EXPECT_EQ(*sys::readWholeFile(path("ws/linked/f.txt")), "outside");
  EXPECT_EQ(*sys::readWholeFile(path("ws/pkg/file.txt"), aChecked), "outside");
}

// A listing asked to find out whether its path names a directory lists
// what it finds and says whether it found one, in place of a look before it:
// for a path that names no directory it lists nothing, inside the confining
// directory and outside alike, and a directory that cannot be listed or a
// link below the confining directory still fails as without the question.
TEST_F(SysFileLayerTest, AListingFindsOutWhetherItsPathNamesADirectory) {
  for (const char* aName : {"ws", "ws/pkg", "ws/pkg/sub", "ws/locked", "outside"})
    ASSERT_EQ(mkdir(itsDirectory.file(aName).c_str(), 0700), 0);
  writeTestFile(itsDirectory.file("ws/pkg/f.txt"), "f");
  writeTestFile(itsDirectory.file("outside/o.txt"), "o");
  ASSERT_EQ(symlink(itsDirectory.file("outside").c_str(), itsDirectory.file("ws/linked").c_str()),
            0);
  ASSERT_EQ(chmod(itsDirectory.file("ws/locked").c_str(), 0), 0);
  const bool aLockedOut = access(itsDirectory.file("ws/locked").c_str(), R_OK) != 0;
  const std::string kNone = "(no error)";
  const std::string aLinkRefusal = "Refused to follow the symbolic link \"" +
                                   itsDirectory.file("ws/linked") + "\" inside the workspace.";
  const struct {
    const char* itsPath;
    bool itsConfined;
    std::string itsFailure;
    bool itsFound;
    std::size_t itsFiles;
    std::size_t itsDirectories;
  } aCases[] = {
      {"ws/pkg", true, kNone, true, 1, 1},
      {"ws/none", true, kNone, false, 0, 0},
      {"ws/pkg/f.txt", true, kNone, false, 0, 0},
      {"ws/none/deeper", true, kNone, false, 0, 0},
      {"ws/linked", true, aLinkRefusal, false, 0, 0},
      {"ws/linked", false, kNone, true, 1, 0},
      {"ws/none", false, kNone, false, 0, 0},
      {"ws/locked", true,
       aLockedOut ? "Invalid Directory: " + itsDirectory.file("ws/locked") : kNone, true, 0, 0},
  };
  for (const auto& aCase : aCases) {
    sys::confineToDirectory(aCase.itsConfined ? path("ws") : zqtc::string());
    for (const bool aKnown : {false, true}) {
      zqtc::vector<zqtc::string> aFiles;
      zqtc::vector<zqtc::string> aDirectories;
      bool aFound = !aCase.itsFound;
      const std::string aFailure = failureOf([&] {
        if (aKnown) {
          sys::listDir(path(aCase.itsPath), SortedNames(), aFiles, aDirectories, &aFound);
        } else {
          sys::listDir(path(aCase.itsPath), aFiles, aDirectories, &aFound);
        }
      });
      EXPECT_EQ(aFailure, aCase.itsFailure) << aCase.itsPath << " known " << aKnown;
      if (aCase.itsFailure != kNone) continue;
      EXPECT_EQ(aFound, aCase.itsFound) << aCase.itsPath << " known " << aKnown;
      EXPECT_EQ(aFiles.size(), aCase.itsFiles) << aCase.itsPath << " known " << aKnown;
      EXPECT_EQ(aDirectories.size(), aCase.itsDirectories) << aCase.itsPath << " known " << aKnown;
    }
  }
  sys::confineToDirectory(zqtc::string());
  ASSERT_EQ(chmod(itsDirectory.file("ws/locked").c_str(), 0700), 0);
}

// Inside the confining directory the look for links answers whether a
// path names a file or a directory; it answers as the system does for the
// same paths unconfined, for every kind of path end.
TEST_F(SysFileLayerTest, ExistenceInsideTheConfinementAsTheSystemSeesIt) {
  for (const char* aDirectory : {"ws", "ws/pkg", "ws/pkg/sub"})
    ASSERT_EQ(mkdir(itsDirectory.file(aDirectory).c_str(), 0700), 0);
  writeTestFile(itsDirectory.file("ws/pkg/f.txt"), "f");
  ASSERT_EQ(mkfifo(itsDirectory.file("ws/pkg/pipe").c_str(), 0600), 0);
  const struct {
    const char* itsPath;
    bool itsFile;
    bool itsDirectory;
  } aCases[] = {
      {"ws/pkg/f.txt", true, false},   {"ws/pkg/pipe", true, false},
      {"ws/pkg", false, true},         {"ws/pkg/", false, true},
      {"ws/pkg//sub", false, true},    {"ws/pkg/sub/..", false, true},
      {"ws/pkg/none", false, false},   {"ws/none/f.txt", false, false},
      {"ws/pkg/f.txt/", false, false}, {"ws/pkg/f.txt/x", false, false},
  };
  for (const auto& aCase : aCases) {
    const zqtc::string aPath = path(aCase.itsPath);
    sys::confineToDirectory(path("ws"));
    EXPECT_EQ(sys::fileExists(aPath), aCase.itsFile) << aCase.itsPath;
    EXPECT_EQ(sys::dirExists(aPath), aCase.itsDirectory) << aCase.itsPath;
    sys::confineToDirectory(zqtc::string());
    EXPECT_EQ(sys::fileExists(aPath), aCase.itsFile) << aCase.itsPath << " unconfined";
    EXPECT_EQ(sys::dirExists(aPath), aCase.itsDirectory) << aCase.itsPath << " unconfined";
  }
}

TEST_F(SysFileLayerTest, MovingCopiesAndDeletes) {
  writeTestFile(itsDirectory.file("from"), "content");
  sys::moveFile(path("from"), path("to"));
  EXPECT_EQ(readWholeFile(itsDirectory.file("to")), "content");
  EXPECT_FALSE(sys::fileExists(path("from")));
  sys::deleteFile(path("from"));
}

// In simulation mode every change is announced and nothing changes; reads
// still happen.
TEST_F(SysFileLayerTest, SimulationAnnouncesChanges) {
  writeTestFile(itsDirectory.file("present"), "x");
  ASSERT_EQ(mkdir(itsDirectory.file("dir").c_str(), 0700), 0);
  setParameterFlag(parameters::simulate());
  const std::string aBase = itsDirectory.path() + "/";
  struct Case {
    std::function<void()> itsCall;
    std::string itsLine;  // empty: nothing printed
  };
  zqtc::string aTime("unchanged");
  const Case kCases[] = {
      {[&] { sys::overwriteFile(path("new"), zqtc::string("x")); },
       "Simulation: File system write operation: Write file (append: false) \"" + aBase +
           "new\"\n"},
      {[&] { sys::appendFile(path("new"), zqtc::string("x")); },
       "Simulation: File system write operation: Write file (append: true) \"" + aBase + "new\"\n"},
      {[&] { EXPECT_FALSE(sys::createDir(path("newdir"))); },
       "Simulation: File system write operation: Create directory \"" + aBase + "newdir\"\n"},
      {[&] { EXPECT_EQ(sys::createDirRecursive(path("n1/n2")), 0u); },
       "Simulation: File system write operation: Create directory \"" + aBase +
           "n1\"\nSimulation: File system write operation: Create directory \"" + aBase +
           "n1/n2\"\n"},
      {[&] { sys::deleteFile(path("present")); },
       "Simulation: File system write operation: Delete file \"" + aBase + "present\"\n"},
      {[&] { sys::deleteFile(path("missing")); }, ""},
      {[&] { EXPECT_FALSE(sys::removeDir(path("dir"))); },
       "Simulation: File system write operation: Delete directory \"" + aBase + "dir\"\n"},
      {[&] { sys::getts(path("present"), aTime); }, ""},
      {[&] {
         sys::ScanDirectory aScan;
         sys::getts(path("present"), aTime, aScan);
         EXPECT_EQ(sys::scannedTimeStamp(path("present"), aScan), "");
       },
       ""},
      {[&] { EXPECT_EQ(*sys::readWholeFile(path("present")), "x"); }, ""},
  };
  for (const Case& aCase : kCases) EXPECT_EQ(printed(aCase.itsCall), aCase.itsLine);
  EXPECT_EQ(aTime, "unchanged");
  EXPECT_EQ(itsDirectory.names(), "dir present");
  EXPECT_TRUE(sys::dirExists(path("dir")));
}

}  // namespace
