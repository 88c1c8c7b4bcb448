#include "interfaces/orvex/impl/trace/trace_shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "interfaces/orvex/impl/trace/testing/trace_shared_memory_file.h"
#include "interfaces/orvex/impl/trace/testing/trace_writer_fixture.h"
#include "platform/testing/scoped_system_call.h"
#include "zqt/base/exception.h"

namespace ORVEX {
namespace {

using testing::fileMode;
using testing::readFile;
using testing::TempDirectory;

using testing::readWord;
using testing::slotOffset;
using testing::writeBytes;
using testing::writeSlot;
using testing::writeWord;

std::int32_t codeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const zqtc::exception& e) {
    return e.error_code();
  }
  return 0;
}

class TraceSharedMemoryTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.file("ORVEX.shm"); }
  TempDirectory dir_;
};

TEST_F(TraceSharedMemoryTest, ANewFileIsOwnerOnlyZeroedAndInitialised) {
  TraceSharedMemory shm;
  shm.attachFile(path().c_str());
  ASSERT_TRUE(shm.isAttached());
  EXPECT_EQ(std::string(shm.path().c_str()), path());
  EXPECT_EQ(fileMode(path()), 0600u);
  const std::string bytes = readFile(path());
  ASSERT_EQ(bytes.size(), 26656u);
  EXPECT_EQ(readWord(path(), 0), 0u);  // change counter
  EXPECT_EQ(readWord(path(), 4), 26656u);
  EXPECT_EQ(readWord(path(), 8), 1u);
  EXPECT_EQ(readWord(path(), 12), 1u);
  EXPECT_EQ(readWord(path(), 16), 1u);
  EXPECT_EQ(readWord(path(), 20), 0u);
  EXPECT_EQ(bytes.find_first_not_of('\0', 20), std::string::npos);
  // Counter 0 and nothing seen: no change.
  EXPECT_FALSE(shm.hasChanged());
  EXPECT_EQ(shm.getOwnSlot(), -1);
}

TEST_F(TraceSharedMemoryTest, ACounterChangeIsSeenOnceAndAcknowledgedInTheSlot) {
  TraceSharedMemory shm;
  shm.attachFile(path().c_str());
  writeSlot(path(), 5, static_cast<std::uint32_t>(getpid()), "a:F");
  writeWord(path(), 0, 7);
  EXPECT_TRUE(shm.hasChanged());
  EXPECT_EQ(shm.changeCounter(), 7u);
  char flags[TraceSharedMemory::FLAGS_SIZE + 1];
  ASSERT_TRUE(shm.getFlags(flags));
  EXPECT_STREQ(flags, "a:F");
  shm.acknowledge(7);
  EXPECT_FALSE(shm.hasChanged());
  EXPECT_EQ(readWord(path(), slotOffset(5) + 4), 7u);
  writeWord(path(), 0, 8);
  EXPECT_TRUE(shm.hasChanged());
  // A change after the counter was read stays to be seen.
  writeWord(path(), 0, 9);
  shm.acknowledge(8);
  EXPECT_TRUE(shm.hasChanged());
  EXPECT_EQ(readWord(path(), slotOffset(5) + 4), 8u);
}

TEST_F(TraceSharedMemoryTest, TheLowestSlotOfTheProcessCountsAndIsRemembered) {
  TraceSharedMemory shm;
  shm.attachFile(path().c_str());
  shm.setProcessIdForTesting(4242);
  EXPECT_EQ(shm.getOwnSlot(), -1);  // searched again next time
  writeSlot(path(), 9, 4242, "D4");
  writeSlot(path(), 3, 4242, "D2");
  EXPECT_EQ(shm.getOwnSlot(), 3);
  writeWord(path(), slotOffset(3), 1);  // the slot is given to another process
  EXPECT_EQ(shm.getOwnSlot(), 3);       // found once, kept
  shm.setProcessIdForTesting(0);
  EXPECT_EQ(shm.getOwnSlot(), -1);  // process id 0 never matches
}

TEST_F(TraceSharedMemoryTest, FlagsWithoutANulAreReadAsTheirWholeField) {
  TraceSharedMemory shm;
  shm.attachFile(path().c_str());
  shm.setProcessIdForTesting(77);
  writeSlot(path(), 99, 77, std::string(256, 'A'));  // the last slot, ends the file
  char flags[TraceSharedMemory::FLAGS_SIZE + 1];
  ASSERT_TRUE(shm.getFlags(flags));
  EXPECT_EQ(std::string(flags), std::string(256, 'A'));
}

TEST_F(TraceSharedMemoryTest, AFileOfAnotherSizeIsReplacedByANewOne) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{30000}}) {
    SCOPED_TRACE(size);
    { std::ofstream(path()) << std::string(size, 'x'); }
    chmod(path().c_str(), 0600);
    TraceSharedMemory shm;
    shm.attachFile(path().c_str());
    const std::string bytes = readFile(path());
    ASSERT_EQ(bytes.size(), 26656u);
    EXPECT_EQ(bytes.find('x'), std::string::npos);
    EXPECT_EQ(readWord(path(), 8), 1u);
  }
}

// Another process that has the file mapped while this one refills it (two
// processes starting at once): a file cut shorter than its mapping, even
// for a moment, kills that process with SIGBUS at its next access. Here the
// other process is a mapping of the test, touched at every write and cut
// of the refill, in a child process (the death test's, which makes the file
// in a directory of its own) whose death the test would see.
unsigned char* g_otherMapping = nullptr;

void touchOtherMapping() {
  for (std::uint32_t at = 0; at < TraceSharedMemory::FILE_SIZE; at += 4096) {
    static_cast<void>(*static_cast<volatile unsigned char*>(g_otherMapping + at));
  }
  static_cast<void>(
      *static_cast<volatile unsigned char*>(g_otherMapping + TraceSharedMemory::FILE_SIZE - 1));
}

ssize_t touchingWrite(int descriptor, const void* data, std::size_t size) noexcept {
  if (descriptor > 2) touchOtherMapping();
  return platform::system_calls().write.system()(descriptor, data, size);
}

int touchingFtruncate(int descriptor, off_t size) noexcept {
  touchOtherMapping();
  const int rc = platform::system_calls().ftruncate.system()(descriptor, size);
  touchOtherMapping();
  return rc;
}

TEST_F(TraceSharedMemoryTest, ARefillNeverCutsTheFileUnderAnotherProcesssMapping) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const std::size_t size :
       {std::size_t{TraceSharedMemory::FILE_SIZE + 1}, std::size_t{30000}}) {
    SCOPED_TRACE(size);
    { std::ofstream(path()) << std::string(size, 'x'); }
    chmod(path().c_str(), 0600);
    EXPECT_EXIT(
        {
          const int fd = open(path().c_str(), O_RDWR);
          void* view = mmap(nullptr, TraceSharedMemory::FILE_SIZE, PROT_READ, MAP_SHARED, fd, 0);
          if (view == MAP_FAILED) std::_Exit(2);
          g_otherMapping = static_cast<unsigned char*>(view);
          const platform::ScopedSystemCall write(platform::system_calls().write, &touchingWrite);
          const platform::ScopedSystemCall cut(platform::system_calls().ftruncate,
                                               &touchingFtruncate);
          TraceSharedMemory shm;
          shm.attachFile(path().c_str());
          touchOtherMapping();
          // The other process sees the refilled, initialised file, which
          // holds exactly its size, zeros but the header.
          const std::string bytes = readFile(path());
          const bool refilled = g_otherMapping[TraceSharedMemory::INITIALISED_OFFSET] == 1 &&
                                bytes.size() == TraceSharedMemory::FILE_SIZE &&
                                bytes.find('x') == std::string::npos;
          std::_Exit(refilled ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(TraceSharedMemoryTest, AnExistingInitialisedFileKeepsItsContent) {
  {
    TraceSharedMemory first;
    first.attachFile(path().c_str());
  }
  writeWord(path(), 0, 3);
  writeSlot(path(), 0, 1234, "d");
  TraceSharedMemory shm;
  shm.attachFile(path().c_str());
  EXPECT_EQ(shm.changeCounter(), 3u);
  EXPECT_TRUE(shm.hasChanged());  // a process starting after a change sees it
  shm.setProcessIdForTesting(1234);
  EXPECT_EQ(shm.getOwnSlot(), 0);
}

TEST_F(TraceSharedMemoryTest, AttachingTwiceFailsAndKeepsTheFirstAttachment) {
  TraceSharedMemory shm;
  shm.attachFile(path().c_str());
  EXPECT_EQ(codeOf([&] { shm.attachFile(dir_.file("other.shm").c_str()); }), 200303);
  EXPECT_EQ(codeOf([&] { shm.attach("ORVEX"); }), 200303);
  EXPECT_TRUE(shm.isAttached());
  EXPECT_EQ(std::string(shm.path().c_str()), path());
  shm.detach();
  EXPECT_FALSE(shm.isAttached());
  EXPECT_FALSE(shm.hasChanged());
  shm.detach();  // nothing more
}

TEST_F(TraceSharedMemoryTest, ASymbolicLinkIsNotFollowed) {
  const std::string target = dir_.file("target");
  { std::ofstream(target) << "not a trace file"; }
  ASSERT_EQ(symlink(target.c_str(), path().c_str()), 0);
  TraceSharedMemory shm;
  try {
    shm.attachFile(path().c_str());
    FAIL() << "attached through a link";
  } catch (const zqtc::exception& e) {
    EXPECT_EQ(e.error_code(), 200302);
    char message[512];
    e.record()->write_message(message, sizeof message);
    EXPECT_EQ(std::string(message).rfind("Cannot open shared memory file " + path() + ", rc=", 0),
              0u)
        << message;
  }
  EXPECT_FALSE(shm.isAttached());
  EXPECT_EQ(readFile(target), "not a trace file");
}

TEST_F(TraceSharedMemoryTest, AFileOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the right to give a file away";
  {
    TraceSharedMemory first;
    first.attachFile(path().c_str());
  }
  writeWord(path(), 0, 9);
  ASSERT_EQ(chown(path().c_str(), 65534, 65534), 0);
  TraceSharedMemory shm;
  EXPECT_EQ(codeOf([&] { shm.attachFile(path().c_str()); }), 200302);
  EXPECT_FALSE(shm.isAttached());
  EXPECT_EQ(readWord(path(), 0), 9u);  // left as it was
}

TEST_F(TraceSharedMemoryTest, AttachByNameUsesThePrivateDirectoryUnderHome) {
  const Basis::testing::ScopedEnvironment home("HOME", dir_.path().c_str());
  {
    TraceSharedMemory shm;
    shm.attach("ORVEX");
    EXPECT_EQ(std::string(shm.path().c_str()), dir_.file(".calder/ORVEX.shm"));
  }
  EXPECT_EQ(fileMode(dir_.file(".calder")), 0700u);
  EXPECT_EQ(fileMode(dir_.file(".calder/ORVEX.shm")), 0600u);

  // A directory others may enter is refused.
  chmod(dir_.file(".calder").c_str(), 0755);
  TraceSharedMemory refused;
  EXPECT_EQ(codeOf([&] { refused.attach("ORVEX"); }), 200302);
}

}  // namespace
}  // namespace ORVEX
