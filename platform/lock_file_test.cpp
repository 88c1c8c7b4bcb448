// Lock files: of processes that start at the same moment exactly one
// holds the file; a holder that is killed leaves a stale file, never a
// held one; a reader never sees a file its holder has not locked yet.
#include "platform/lock_file.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "testing_support/temporary_directory.h"

namespace platform {
namespace {

using testing_support::TemporaryDirectory;
using testing_support::readWholeFile;
using testing_support::writeTestFile;
using testing_support::permissionBits;

std::string probe(const std::string& path, lock_file_state* state) {
  char content[256];
  std::size_t length = 0;
  EXPECT_EQ(probe_lock_file(path.c_str(), state, content, sizeof content, &length), 0);
  return std::string(content, length);
}

TEST(LockFileTest, CreateProbeRelease) {
  TemporaryDirectory directory;
  const std::string path = directory.file(".lock");
  lock_file_state state;
  EXPECT_EQ(probe(path, &state), "");
  EXPECT_EQ(state, lock_file_state::absent);
  {
    held_lock_file lock;
    ASSERT_EQ(lock.create(path.c_str(), "name: t, id: 1", 14, 0600), 0);
    EXPECT_TRUE(lock.is_held());
    EXPECT_EQ(permissionBits(path), 0600u);
    // Nothing beside it remains.
    EXPECT_EQ(directory.names(), ".lock");
    EXPECT_EQ(probe(path, &state), "name: t, id: 1");
    EXPECT_EQ(state, lock_file_state::held);
    held_lock_file second;
    EXPECT_EQ(second.create(path.c_str(), "x", 1, 0600), EEXIST);
    EXPECT_EQ(readWholeFile(path), "name: t, id: 1");
  }
  EXPECT_EQ(directory.names(), "");
}

// A file that someone put at the path after this process's file was
// removed is not this process's to remove.
TEST(LockFileTest, ReleaseLeavesAnotherFileAtThePath) {
  TemporaryDirectory directory;
  const std::string path = directory.file(".lock");
  held_lock_file lock;
  ASSERT_EQ(lock.create(path.c_str(), "mine", 4, 0600), 0);
  ASSERT_EQ(unlink(path.c_str()), 0);
  writeTestFile(path, "other");
  EXPECT_EQ(lock.release(), 0);
  EXPECT_EQ(readWholeFile(path), "other");
}

// The holder is killed: the kernel drops the lock and the file is stale.
TEST(LockFileTest, AKilledHolderLeavesAStaleFile) {
  TemporaryDirectory directory;
  const std::string path = directory.file(".lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    held_lock_file lock;
    const char reply = lock.create(path.c_str(), "holder", 6, 0600) == 0 ? 'y' : 'n';
    if (write(ready[1], &reply, 1) != 1) _exit(2);
    for (;;) pause();
  }
  char reply = 0;
  ASSERT_EQ(read(ready[0], &reply, 1), 1);
  ASSERT_EQ(reply, 'y');
  lock_file_state state;
  EXPECT_EQ(probe(path, &state), "holder");
  EXPECT_EQ(state, lock_file_state::held);
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(probe(path, &state), "holder");
  EXPECT_EQ(state, lock_file_state::stale);
  // Probing takes nothing: the stale file stays for the user to judge.
  EXPECT_EQ(readWholeFile(path), "holder");
  held_lock_file lock;
  EXPECT_EQ(lock.create(path.c_str(), "x", 1, 0600), EEXIST);
  close(ready[0]);
  close(ready[1]);
}

// Processes released at one moment race for the file: one holds it, every
// other one finds it there, complete and held (never unlocked or empty).
TEST(LockFileTest, OfRacingProcessesExactlyOneHoldsTheFile) {
  constexpr int kProcesses = 8;
  for (int round = 0; round < 10; ++round) {
    TemporaryDirectory directory;
    const std::string path = directory.file(".lock");
    int start[2];
    int results[2];
    int release[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(start[1]);
        close(release[1]);
        char byte = 0;
        // All start when the parent closes the pipe.
        if (read(start[0], &byte, 1) != 0) _exit(2);
        held_lock_file lock;
        const std::string content = "racer " + std::to_string(i);
        char outcome = 'e';
        const int rc = lock.create(path.c_str(), content.data(), content.size(), 0600);
        if (rc == 0) {
          outcome = 'h';
        } else if (rc == EEXIST) {
          lock_file_state state;
          char seen[64];
          std::size_t length = 0;
          probe_lock_file(path.c_str(), &state, seen, sizeof seen, &length);
          const bool complete = std::string(seen, length).starts_with("racer ");
          outcome = state == lock_file_state::held && complete ? 'b' : 's';
        }
        if (write(results[1], &outcome, 1) != 1) _exit(2);
        // Every process keeps what it has until the parent has all answers.
        if (read(release[0], &byte, 1) != 0) _exit(2);
        lock.release();
        _exit(0);
      }
      children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    close(results[1]);
    close(release[0]);
    std::string outcomes;
    char outcome = 0;
    while (outcomes.size() < kProcesses && read(results[0], &outcome, 1) == 1) outcomes += outcome;
    close(release[1]);
    for (pid_t child : children) waitpid(child, nullptr, 0);
    close(results[0]);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), 'h'), 1) << outcomes;
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), 'b'), kProcesses - 1) << outcomes;
    EXPECT_EQ(directory.names(), "");
  }
}

}  // namespace
}  // namespace platform
