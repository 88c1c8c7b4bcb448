// The object store under writers that stop at every write of an update or
// are killed at any moment: what they leave opens and holds every object
// as before the update or after it, and nothing a writer reported is lost.
// Each case opens the store many times, every open a key derivation: they
// take long by what they are.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "interfaces/orvex/impl/keystore/object_store_impl.h"
#include "interfaces/orvex/impl/keystore/testing/object_store_fixture.h"

namespace ORVEX {
namespace {

namespace R = ObjectStoreResult;
using testing::Bytes;

class ObjectStoreKill : public testing::ObjectStoreFixture {};

// A file that stops writing after a number of writes, as a process killed
// at that moment would: every later write and flush fails.
// Stops writing after `writesLeft` writes; the write it stops at is cut
// after half of its bytes, as a crash in the middle of it leaves it.
class StoppingFile : public ObjectStoreFile {
 public:
  bool write(const void* data, std::size_t n) override {
    if (writesLeft == 0) {
      if (!cut && n > 1) ObjectStoreFile::write(data, n / 2);
      cut = true;
      return false;
    }
    if (writesLeft > 0) --writesLeft;
    return ObjectStoreFile::write(data, n);
  }
  bool flush() override { return !cut && ObjectStoreFile::flush(); }
  int writesLeft = -1;  // -1: no limit
  bool cut = false;
};

// An update of the store, and the object it adds or removes.
struct Update {
  const char* name;  // the case's name
  int objects;       // stored before the update
  std::function<std::int32_t(ObjectStore&)> run;
  const char* changed;
};
// The case's name stands for the update in the test's name.
void PrintTo(const Update& update, std::ostream* out) { *out << update.name; }

const Update UPDATES[] = {
    {"Put", 3, [](ObjectStore& s) { return s.put("new", "new value", 9, 1, 0); }, "new"},
    {"RemoveTheLast", 3, [](ObjectStore& s) { return s.remove("obj2"); }, "obj2"},
    {"RemoveAnEarlier", 3, [](ObjectStore& s) { return s.remove("obj0"); }, "obj0"},
    {"PutAddingAPage", 31, [](ObjectStore& s) { return s.put("new", "new value", 9, 1, 0); },
     "new"},
};

class ObjectStoreWriteSteps : public testing::ObjectStoreFixture,
                              public ::testing::WithParamInterface<Update> {};

// Each update stopped after each of its writes in turn leaves a store that
// opens and holds every object as before the update or as after it. Each
// update is a case of its own, so that they run side by side.
TEST_P(ObjectStoreWriteSteps, EveryWriteStepOfAnUpdateLeavesTheStoreAsBeforeOrAsAfter) {
  const Update& update = GetParam();
  std::remove(path("base.dat").c_str());
  {
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path("base.dat").c_str(), PASSWORD, true), R::OK);
    for (int i = 0; i < update.objects; ++i) {
      const std::string name = "obj" + std::to_string(i);
      ASSERT_EQ(store.put(name.c_str(), name.data(), static_cast<std::uint32_t>(name.size()), 1, 0),
                R::OK);
    }
  }
  const Bytes base = readFile(path("base.dat"));
  for (int steps = 0;; ++steps) {
    SCOPED_TRACE(std::string(update.name) + " stopped after " + std::to_string(steps) + " writes");
    writeFile(path(), base);
    StoppingFile file;
    bool finished = false;
    {
      ObjectStoreImpl store(file);
      ASSERT_EQ(store.open(path().c_str(), PASSWORD, false), R::OK);
      file.writesLeft = steps;
      finished = update.run(store) == R::OK;
    }
    ObjectStoreImpl reopened;
    ASSERT_EQ(reopened.open(path().c_str(), PASSWORD, false), R::OK);
    // Opening wrote nowhere but inside the store.
    struct stat facts {};
    ASSERT_EQ(stat(path().c_str(), &facts), 0);
    EXPECT_LE(static_cast<std::size_t>(facts.st_size), base.size() + 3 * 4128);
    for (int i = 0; i < update.objects; ++i) {
      const std::string name = "obj" + std::to_string(i);
      if (name == update.changed) continue;
      EXPECT_EQ(read(reopened, name.c_str()), bytes(name));
    }
    const Bytes changed = read(reopened, update.changed);
    const bool there = !changed.empty();
    const Bytes expected =
        std::string(update.changed) == "new" ? bytes("new value") : bytes(update.changed);
    if (there) {
      EXPECT_EQ(changed, expected);
    }
    if (finished) {
      EXPECT_EQ(there, std::string(update.changed) == "new");
      break;
    }
    ASSERT_LT(steps, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(Updates, ObjectStoreWriteSteps, ::testing::ValuesIn(UPDATES),
                         [](const ::testing::TestParamInfo<Update>& updateInfo) {
                           return std::string(updateInfo.param.name);
                         });

// A child process writes and removes objects and reports each finished
// update through a pipe; it is killed at a random moment, again and again.
// Every update it reported must be in the store, readable, afterwards.
TEST_F(ObjectStoreKill, AWriterKilledAtAnyMomentLosesNothingItReported) {
  std::mt19937 random(20261217);
  std::set<std::string> present;
  int next = 0;
  {
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, true), R::OK);
  }
  for (int round = 0; round < 25; ++round) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int first = next;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      ObjectStoreImpl store;
      if (store.open(path().c_str(), PASSWORD, false) != R::OK) ::_exit(2);
      if (::write(pipeEnds[1], "R", 1) != 1) ::_exit(4);
      for (int i = first;; ++i) {
        const std::string name = "obj" + std::to_string(i);
        const std::string value(static_cast<std::size_t>(1 + i % 70),
                                static_cast<char>('a' + i % 26));
        if (store.put(name.c_str(), value.data(), static_cast<std::uint32_t>(value.size()), 1, 0) !=
            R::OK) {
          ::_exit(3);
        }
        std::string report = "+" + name + "\n";
        if (i % 3 == 0) {
          // Reported before it is done: the removal may or may not have
          // happened when the writer is killed.
          report += "?obj" + std::to_string(i - 1) + "\n";
        }
        if (::write(pipeEnds[1], report.data(), report.size()) !=
            static_cast<ssize_t>(report.size())) {
          ::_exit(4);
        }
        if (i % 3 == 0) store.remove(("obj" + std::to_string(i - 1)).c_str());
      }
    }
    ::close(pipeEnds[1]);
    // The key derivation of the open takes long: the clock starts once the
    // writer is ready (or has ended, which the status below reports).
    char ready = 0;
    ASSERT_EQ(::read(pipeEnds[0], &ready, 1), 1);
    // ... and once its first update is reported, so that every round writes.
    std::string reported;
    char firstByte = 0;
    ASSERT_EQ(::read(pipeEnds[0], &firstByte, 1), 1);
    reported.push_back(firstByte);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 60000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
      reported.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    std::size_t at = 0;
    while ((at = reported.find('\n')) != std::string::npos) {
      const std::string line = reported.substr(0, at);
      reported.erase(0, at + 1);
      if (line[0] == '+') {
        present.insert(line.substr(1));
        next = std::max(next, std::stoi(line.substr(4)) + 1);
      } else {
        present.erase(line.substr(1));
      }
    }
    next += 1;  // an update that was not reported may or may not be there
    ObjectStoreImpl store;
    ASSERT_EQ(store.open(path().c_str(), PASSWORD, false), R::OK) << "round " << round;
    for (const std::string& name : present) {
      const int i = std::stoi(name.substr(3));
      const std::string value(static_cast<std::size_t>(1 + i % 70),
                              static_cast<char>('a' + i % 26));
      EXPECT_EQ(read(store, name.c_str()), bytes(value)) << name << " in round " << round;
    }
  }
  EXPECT_GE(present.size(), 10u);  // the rounds wrote something
}

}  // namespace
}  // namespace ORVEX
