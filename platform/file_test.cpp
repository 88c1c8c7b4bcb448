// The file interface: the descriptor's ownership, the full-write loop and
// reads against injected short writes, interruptions and a full disk, the
// files the tools create (exclusive, never through a link, the exact mode
// whatever the umask), whole-file writes that replace at once or append,
// the shared file's refill, and seeks from each origin.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/injected_file_faults.h"
#include "platform/testing/scoped_system_call.h"
#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::permissionBits;
using testing_support::readWholeFile;
using testing_support::ScopedUmask;
using testing_support::TemporaryDirectory;
using testing_support::writeTestFile;

using failing_call = ScopedFileFaults::failing_call;

bool isOpenDescriptor(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

// Bytes 'a' to 'z' over and over.
std::string letters(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

class FileTest : public ::testing::Test {
 protected:
  TemporaryDirectory dir_;
};

// ---- The descriptor ----

TEST_F(FileTest, ADescriptorIsClosedOnceByItsLastOwner) {
  int raw = -1;
  {
    file_descriptor first(open(dir_.path().c_str(), O_RDONLY | O_CLOEXEC));
    raw = first.get();
    ASSERT_TRUE(isOpenDescriptor(raw));
    file_descriptor second(std::move(first));
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(second.get(), raw);
    file_descriptor third;
    third = std::move(second);
    EXPECT_TRUE(isOpenDescriptor(raw));
    // Assigning over an open descriptor closes it.
    file_descriptor other(open(dir_.path().c_str(), O_RDONLY | O_CLOEXEC));
    const int otherRaw = other.get();
    other = std::move(third);
    EXPECT_FALSE(isOpenDescriptor(otherRaw));
    EXPECT_TRUE(isOpenDescriptor(raw));
  }
  EXPECT_FALSE(isOpenDescriptor(raw));
  file_descriptor none;
  EXPECT_EQ(none.close(), 0);
}

// ---- The full-write loop and reads ----

// Every origin moves the position as lseek does, a position before the
// start is refused, and a refusal of the system call table is the seek's:
// the file streams position their files through it, so the table's faults
// reach them too.
TEST_F(FileTest, SeeksFromEachOriginThroughTheSystemCallTable) {
  const std::string path = dir_.file("ten");
  writeTestFile(path, "0123456789");
  file_descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(file.is_open());
  struct Case {
    std::int64_t offset;
    seek_origin origin;
    int result;
    std::int64_t position;  // after the seek
  };
  const Case cases[] = {
      {3, seek_origin::start, 0, 3},          {2, seek_origin::current, 0, 5},
      {-1, seek_origin::end, 0, 9},           {-20, seek_origin::start, EINVAL, 9},
      {-20, seek_origin::current, EINVAL, 9}, {5, seek_origin::end, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::int64_t position = -7;
    EXPECT_EQ(seek_file(file, c.offset, c.origin, &position), c.result);
    if (c.result == 0) {
      EXPECT_EQ(position, c.position);
    }
    std::int64_t now = -1;
    ASSERT_EQ(seek_file(file, 0, seek_origin::current, &now), 0);
    EXPECT_EQ(now, c.position);
  }
  EXPECT_EQ(seek_file(file, 1, seek_origin::start), 0);  // no position asked for
  const ScopedSystemCall failing(system_calls().lseek, [](int, off_t, int) noexcept -> off_t {
    errno = EIO;
    return -1;
  });
  std::int64_t position = -7;
  EXPECT_EQ(seek_file(file, 0, seek_origin::end, &position), EIO);
  EXPECT_EQ(position, -7);
}

TEST_F(FileTest, WritesAreCompletedAfterShortWritesAndInterruptions) {
  const std::string data = letters(10000);
  const struct {
    const char* name;
    std::size_t limit;
    int interruptions;
  } cases[] = {
      {"one byte at a time", 1, 0},
      {"seven bytes at a time", 7, 0},
      {"interrupted", 0, 5},
      {"short and interrupted", 1000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file_descriptor file;
    const std::string path = dir_.file(std::string(c.name));
    ASSERT_EQ(create_private_file(path.c_str(), &file), 0);
    ScopedFileFaults faults;
    faults.limit_writes(c.limit);
    faults.interrupt_writes(c.interruptions);
    std::size_t written = 0;
    EXPECT_EQ(write_fully(file.get(), data.data(), data.size(), &written), 0);
    EXPECT_EQ(written, data.size());
    EXPECT_EQ(readWholeFile(path), data);
  }
}

TEST_F(FileTest, AFullDiskStopsTheWriteAndTellsHowMuchWasWritten) {
  file_descriptor file;
  const std::string path = dir_.file("full");
  ASSERT_EQ(create_private_file(path.c_str(), &file), 0);
  ScopedFileFaults faults;
  faults.set_disk_space(100);
  const std::string data = letters(250);
  std::size_t written = 0;
  EXPECT_EQ(write_fully(file.get(), data.data(), data.size(), &written), ENOSPC);
  EXPECT_EQ(written, 100u);
  EXPECT_EQ(readWholeFile(path), data.substr(0, 100));
  faults.unlimited_disk();
  EXPECT_EQ(write_fully(file.get(), "!", 1), 0);
  EXPECT_EQ(readWholeFile(path), data.substr(0, 100) + "!");
}

TEST_F(FileTest, InterruptedReadsAreRetried) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const file_descriptor reading(ends[0]);
  const file_descriptor writing(ends[1]);
  ASSERT_EQ(write_fully(writing.get(), "ready", 5), 0);
  ScopedFileFaults faults;
  faults.interrupt_reads(3);
  char area[16] = {};
  std::size_t got = 0;
  EXPECT_EQ(read_some(reading.get(), area, sizeof area, &got), 0);
  EXPECT_EQ(std::string(area, got), "ready");
}

// ---- Files the tools create ----

// The umasks a user may have; the files the tools create get their mode
// whatever it is.
constexpr mode_t kUmasks[] = {0, 022, 077, 0277, 0777};

TEST_F(FileTest, PrivateFilesAreNewOwnerOnlyAndWrittenAtTheirEnd) {
  for (const mode_t mask : kUmasks) {
    SCOPED_TRACE(mask);
    const std::string path = dir_.file("private-" + std::to_string(mask));
    file_descriptor file;
    {
      const ScopedUmask umask(mask);
      ASSERT_EQ(create_private_file(path.c_str(), &file), 0);
    }
    EXPECT_EQ(permissionBits(path), 0600u);
    ASSERT_EQ(write_fully(file.get(), "0123456789", 10), 0);
    // Cut back, the next write lands at the new end: no hole of zeros.
    ASSERT_EQ(resize_file(file, 4), 0);
    ASSERT_EQ(write_fully(file.get(), "xy", 2), 0);
    EXPECT_EQ(readWholeFile(path), "0123xy");
  }
}

TEST_F(FileTest, APrivateFileNeverReusesWhatIsAtThePath) {
  const std::string victim = dir_.file("victim");
  writeTestFile(victim, "precious");
  const std::string link = dir_.file("link");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  const std::string dangling = dir_.file("dangling");
  ASSERT_EQ(symlink(dir_.file("nothing").c_str(), dangling.c_str()), 0);
  for (const std::string& path : {victim, link, dangling}) {
    SCOPED_TRACE(path);
    file_descriptor file;
    EXPECT_EQ(create_private_file(path.c_str(), &file), EEXIST);
    EXPECT_FALSE(file.is_open());
  }
  EXPECT_EQ(readWholeFile(victim), "precious");
  EXPECT_EQ(permissionBits(dir_.file("nothing")), 0u);  // not created through the link
}

// ---- Whole-file writes ----

int writeWhole(const std::string& path, const std::string& content, whole_file_write how,
               std::uint32_t mode = owner_only_file_mode, bool* opened = nullptr) {
  bool ignored = false;
  return write_whole_file(path.c_str(), content.data(), content.size(), how, mode,
                          opened != nullptr ? opened : &ignored);
}

TEST_F(FileTest, WholeFilesAreReplacedOrAppendedTo) {
  const std::string path = dir_.file("whole.txt");
  bool opened = false;
  EXPECT_EQ(writeWhole(path, "first", whole_file_write::replace, 0600, &opened), 0);
  EXPECT_TRUE(opened);
  EXPECT_EQ(writeWhole(path, "+more", whole_file_write::append), 0);
  EXPECT_EQ(readWholeFile(path), "first+more");
  EXPECT_EQ(writeWhole(path, "new", whole_file_write::replace), 0);
  EXPECT_EQ(readWholeFile(path), "new");
  EXPECT_EQ(writeWhole(dir_.file("appended"), "created", whole_file_write::append), 0);
  EXPECT_EQ(readWholeFile(dir_.file("appended")), "created");
  for (const whole_file_write how : {whole_file_write::replace, whole_file_write::append}) {
    EXPECT_EQ(writeWhole(dir_.file("missing/x"), "x", how, 0600, &opened), ENOENT);
    EXPECT_FALSE(opened);
  }
  EXPECT_EQ(dir_.names(), "appended whole.txt");  // nothing left beside them
}

// A batch leaves every path as it was until commit, then puts every file
// in place; a failed sync renames none, a failed rename keeps those before
// it; nothing staged is left beside the paths.
TEST_F(FileTest, ABatchOfWholeFilesIsSyncedThenRenamedInOrder) {
  writeTestFile(dir_.file("a"), "old a");
  const struct {
    const char* name;
    bool fail_sync;
    bool directory_at_b;  // b's rename fails
    int error;
    std::size_t failed;
    const char* a;  // after the commit
    const char* b;  // "": missing
  } cases[] = {
      {"all in place", false, false, 0, 0, "new a", "new b"},
      {"sync fails", true, false, EIO, 0, "old a", ""},
      {"second rename fails", false, true, EISDIR, 1, "new a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeTestFile(dir_.file("a"), "old a");
    std::filesystem::remove_all(dir_.file("b"));
    if (c.directory_at_b) {
      ASSERT_EQ(mkdir(dir_.file("b").c_str(), 0700), 0);
      writeTestFile(dir_.file("b/inside"), "x");
    }
    whole_file_batch batch;
    bool opened = false;
    ASSERT_EQ(batch.stage(dir_.file("a").c_str(), "new a", 5, 0600, &opened), 0);
    ASSERT_EQ(batch.stage(dir_.file("b").c_str(), "new b", 5, 0600, &opened), 0);
    EXPECT_EQ(batch.size(), 2u);
    EXPECT_EQ(readWholeFile(dir_.file("a")), "old a");
    std::size_t failed = 99;
    {
      ScopedFileFaults faults;
      if (c.fail_sync) faults.fail(ScopedFileFaults::failing_call::fsync, EIO);
      EXPECT_EQ(batch.commit(&failed), c.error);
    }
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(batch.size(), 0u);
    EXPECT_EQ(readWholeFile(dir_.file("a")), c.a);
    if (!c.directory_at_b) {
      EXPECT_EQ(std::string(c.b).empty() ? "" : readWholeFile(dir_.file("b")), c.b);
    }
    EXPECT_EQ(dir_.names(), c.directory_at_b || std::string(c.b) == "new b" ? "a b" : "a");
  }
  // Staged and never committed: nothing changes, nothing is left.
  {
    whole_file_batch batch;
    bool opened = false;
    ASSERT_EQ(batch.stage(dir_.file("a").c_str(), "never", 5, 0600, &opened), 0);
    EXPECT_EQ(batch.stage(dir_.file("missing/x").c_str(), "x", 1, 0600, &opened), ENOENT);
    EXPECT_FALSE(opened);
    EXPECT_EQ(batch.size(), 1u);
  }
  EXPECT_EQ(readWholeFile(dir_.file("a")), "new a");
}

// A file staged empty takes its content piece by piece, the last one
// staged the appends; the path keeps what it had until the commit, and a
// batch let go leaves nothing beside it.
TEST_F(FileTest, AFileStagedEmptyTakesItsContentInPieces) {
  writeTestFile(dir_.file("a"), "old a");
  bool opened = false;
  {
    whole_file_batch batch;
    EXPECT_EQ(batch.append("x", 1), EINVAL);  // nothing staged
    ASSERT_EQ(batch.stage(dir_.file("b").c_str(), "whole b", 7, 0600, &opened), 0);
    ASSERT_EQ(batch.stage_empty(dir_.file("a").c_str(), 0600, &opened), 0);
    EXPECT_TRUE(opened);
    for (const char* piece : {"new", " ", "a in pieces"}) {
      ASSERT_EQ(batch.append(piece, std::strlen(piece)), 0);
    }
    EXPECT_EQ(readWholeFile(dir_.file("a")), "old a");
    std::size_t failed = 99;
    EXPECT_EQ(batch.commit(&failed), 0);
  }
  EXPECT_EQ(readWholeFile(dir_.file("a")), "new a in pieces");
  EXPECT_EQ(readWholeFile(dir_.file("b")), "whole b");
  EXPECT_EQ(permissionBits(dir_.file("a")), 0600u);
  {
    whole_file_batch batch;
    ASSERT_EQ(batch.stage_empty(dir_.file("a").c_str(), 0600, &opened), 0);
    ASSERT_EQ(batch.append("never", 5), 0);
    EXPECT_EQ(batch.stage_empty(dir_.file("missing/x").c_str(), 0600, &opened), ENOENT);
    EXPECT_FALSE(opened);
  }
  EXPECT_EQ(readWholeFile(dir_.file("a")), "new a in pieces");
  EXPECT_EQ(dir_.names(), "a b");
}

// A complete file written elsewhere takes its place in order with the
// files staged beside their paths; one that is never renamed is removed
// with the batch, and so is one whose batch fails before its rename.
TEST_F(FileTest, AnAdoptedFileTakesItsPlaceWithTheBatch) {
  ASSERT_EQ(mkdir(dir_.file("staging").c_str(), 0700), 0);
  writeTestFile(dir_.file("a"), "old a");
  writeTestFile(dir_.file("staging/1"), "adopted a");
  bool opened = false;
  {
    whole_file_batch batch;
    ASSERT_EQ(batch.stage(dir_.file("b").c_str(), "new b", 5, 0600, &opened), 0);
    ASSERT_EQ(batch.adopt(dir_.file("a").c_str(), dir_.file("staging/1").c_str()), 0);
    EXPECT_EQ(batch.append("x", 1), EINVAL);  // the file staged last takes no appends
    EXPECT_EQ(readWholeFile(dir_.file("a")), "old a");
    std::size_t failed = 99;
    EXPECT_EQ(batch.commit(&failed), 0);
  }
  EXPECT_EQ(readWholeFile(dir_.file("a")), "adopted a");
  EXPECT_EQ(readWholeFile(dir_.file("b")), "new b");
  EXPECT_EQ(dir_.names(), "a b staging");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.file("staging")));
  for (const bool failing : {false, true}) {
    writeTestFile(dir_.file("staging/2"), "never");
    {
      whole_file_batch batch;
      ASSERT_EQ(batch.stage(dir_.file("b").c_str(), "newer b", 7, 0600, &opened), 0);
      ASSERT_EQ(batch.adopt(dir_.file("a").c_str(), dir_.file("staging/2").c_str()), 0);
      if (failing) {
        ScopedFileFaults faults;
        faults.fail(ScopedFileFaults::failing_call::fsync, EIO);
        std::size_t failed = 99;
        EXPECT_EQ(batch.commit(&failed), EIO);
        EXPECT_EQ(failed, 0u);
      }
    }
    EXPECT_EQ(readWholeFile(dir_.file("a")), "adopted a") << failing;
    EXPECT_TRUE(std::filesystem::is_empty(dir_.file("staging"))) << failing;
  }
}

TEST_F(FileTest, CreatedWholeFilesHaveTheirModeWhateverTheUmask) {
  int n = 0;
  for (const mode_t mask : kUmasks) {
    for (const std::uint32_t mode : {0600u, 0644u}) {
      for (const whole_file_write how : {whole_file_write::replace, whole_file_write::append}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask << " mode " << mode
                                        << (how == whole_file_write::append ? " append" : ""));
        const std::string path = dir_.file("mode-" + std::to_string(n++));
        const ScopedUmask umask(mask);
        ASSERT_EQ(writeWhole(path, "content", how, mode), 0);
        EXPECT_EQ(permissionBits(path), mode);
      }
    }
  }
  // A replaced file gets the mode asked for; one appended to keeps its own.
  const std::string path = dir_.file("existing");
  writeTestFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(writeWhole(path, "+", whole_file_write::append, 0600), 0);
  EXPECT_EQ(permissionBits(path), 0640u);
  ASSERT_EQ(writeWhole(path, "new", whole_file_write::replace, 0600), 0);
  EXPECT_EQ(permissionBits(path), 0600u);
}

// What each fsync of a test was handed: a directory, or a regular file and
// its size at that moment.
std::vector<std::string> syncedThings;

int recordingFsync(int descriptor) noexcept {
  struct stat info;
  if (fstat(descriptor, &info) == 0) {
    syncedThings.push_back(S_ISDIR(info.st_mode)
                               ? std::string("directory")
                               : "file of " + std::to_string(info.st_size) + " bytes");
  }
  return system_calls().fsync.system()(descriptor);
}

TEST_F(FileTest, SyncedAppendsReachTheDiskWithTheNameOfAFileTheyCreate) {
  struct Case {
    const char* name;
    const char* before;  // null: no file yet
    whole_file_write how;
    std::vector<std::string> synced;
  };
  const Case cases[] = {
      {"new-synced", nullptr, whole_file_write::append_synced, {"file of 4 bytes", "directory"}},
      {"old-synced", "old", whole_file_write::append_synced, {"file of 7 bytes"}},
      {"new-plain", nullptr, whole_file_write::append, {}},
      {"old-plain", "old", whole_file_write::append, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    if (c.before != nullptr) writeTestFile(path, c.before);
    syncedThings.clear();
    {
      const ScopedSystemCall recording(system_calls().fsync, &recordingFsync);
      ASSERT_EQ(writeWhole(path, "line", c.how), 0);
    }
    EXPECT_EQ(syncedThings, c.synced);
    EXPECT_EQ(readWholeFile(path), std::string(c.before != nullptr ? c.before : "") + "line");
  }
  // A failing sync is the append's failure.
  const ScopedSystemCall failing(system_calls().fsync, [](int) noexcept {
    errno = EIO;
    return -1;
  });
  EXPECT_EQ(writeWhole(dir_.file("old-synced"), "more", whole_file_write::append_synced), EIO);
}

TEST_F(FileTest, ASymbolicLinkAtTheWholeFilePathIsNeverFollowed) {
  const std::string victim = dir_.file("victim");
  writeTestFile(victim, "precious");
  ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
  const std::string link = dir_.file("kelpPerfTrace.xml");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

  bool opened = true;
  EXPECT_EQ(writeWhole(link, "appended", whole_file_write::append, 0600, &opened), ELOOP);
  EXPECT_FALSE(opened);
  EXPECT_EQ(readWholeFile(victim), "precious");

  // Replacing puts a file of its own in the link's place.
  ASSERT_EQ(writeWhole(link, "<trace/>", whole_file_write::replace), 0);
  EXPECT_EQ(readWholeFile(victim), "precious");
  EXPECT_EQ(permissionBits(victim), 0644u);
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(readWholeFile(link), "<trace/>");
  EXPECT_EQ(permissionBits(link), 0600u);
}

TEST_F(FileTest, AppendingRefusesWhatIsNoRegularFileWithoutWaiting) {
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No reader: an open that waited for one would hang here.
  EXPECT_NE(writeWhole(fifo, "x", whole_file_write::append), 0);
  EXPECT_EQ(writeWhole(dir_.path(), "x", whole_file_write::append), EISDIR);
}

TEST_F(FileTest, AReplacementTakesThePathAtOnceAndAFailedOneLeavesItAsItWas) {
  const std::string path = dir_.file("report");
  writeTestFile(path, "old");
  // A second name of the old file: replaced, not overwritten in place, it
  // keeps the old content.
  ASSERT_EQ(link(path.c_str(), dir_.file("second name").c_str()), 0);
  ASSERT_EQ(writeWhole(path, "new content", whole_file_write::replace), 0);
  EXPECT_EQ(readWholeFile(path), "new content");
  EXPECT_EQ(readWholeFile(dir_.file("second name")), "old");

  const struct {
    const char* name;
    void (*inject)(ScopedFileFaults&);
    int error;
  } failures[] = {
      {"full disk", [](ScopedFileFaults& f) { f.set_disk_space(5); }, ENOSPC},
      {"failed sync", [](ScopedFileFaults& f) { f.fail(failing_call::fsync, EIO); }, EIO},
      {"failed rename", [](ScopedFileFaults& f) { f.fail(failing_call::rename, EXDEV); }, EXDEV},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    ScopedFileFaults faults;
    failure.inject(faults);
    bool opened = false;
    EXPECT_EQ(writeWhole(path, "newer content", whole_file_write::replace, 0600, &opened),
              failure.error);
    EXPECT_TRUE(opened);
    EXPECT_EQ(readWholeFile(path), "new content");
    EXPECT_EQ(dir_.names(), "report second name");
  }
}

// ---- The shared file ----

TEST_F(FileTest, TheSharedFileIsNeverOpenedThroughALinkNorOfAnotherKind) {
  const std::string victim = dir_.file("victim");
  writeTestFile(victim, "precious");
  const std::string link = dir_.file("shared");
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  file_descriptor file;
  bool created = true;
  EXPECT_EQ(open_private_shared_file(link.c_str(), 4096, &file, &created), ELOOP);
  EXPECT_FALSE(file.is_open());
  EXPECT_FALSE(created);
  EXPECT_EQ(readWholeFile(victim), "precious");

  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(open_private_shared_file(fifo.c_str(), 4096, &file, &created), not_owned_by_user);
  EXPECT_EQ(open_private_shared_file(dir_.path().c_str(), 4096, &file, &created), EISDIR);
}

TEST_F(FileTest, TheSharedFileIsRefilledOverItsSizeAndNeverCutBelowIt) {
  constexpr std::uint64_t kSize = 10000;
  for (const std::size_t existing : {std::size_t{0}, std::size_t{100}, std::size_t{30000}}) {
    SCOPED_TRACE(existing);
    const std::string path = dir_.file("shared-" + std::to_string(existing));
    if (existing != 0) {
      writeTestFile(path, std::string(existing, 'x'));
      ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    }
    ScopedFileFaults faults;
    faults.limit_writes(1000);  // short writes on the way
    file_descriptor file;
    bool created = false;
    {
      const ScopedUmask umask(0277);
      ASSERT_EQ(open_private_shared_file(path.c_str(), kSize, &file, &created), 0);
    }
    EXPECT_EQ(created, existing == 0);
    EXPECT_EQ(readWholeFile(path), std::string(kSize, '\0'));
    EXPECT_EQ(permissionBits(path), 0600u);
    EXPECT_EQ(faults.bytes_written(), kSize);
    for (const std::uint64_t size : faults.truncations()) EXPECT_GE(size, kSize);
  }
}

}  // namespace
}  // namespace platform
