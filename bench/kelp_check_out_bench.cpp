// kelp's checkout of a package of 10,000 files of 1 to 10 KB from the test
// server's repository (loopback TCP), as the client's processor time per
// file (user and system, this process: the reads, the reconciliation, the
// writes with their metadata files, the status file), beside a plain loop
// that writes the same files in the same run: each written to a new file
// beside its name and renamed over it, once without and once with an fsync
// before the rename (the checkout syncs every file it replaces), and once
// in batches of 256 files: every file of a batch written, then each
// synced, then each renamed. Each iteration checks out into a new
// workspace; the server's own processor time is not counted. Goal: the
// checkout's wall time at most 1.3x the loop that syncs every file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/run_logs.h"
#include "kelp/base/sys.h"
#include "kelp/command_line/statistics.h"
#include "kelp/commands/command.h"
#include "kelp/connection/connection.h"
#include "kelp/connection/testing/repository_server.h"
#include "kelp/workspace/workspace.h"
#include "testing_support/temporary_directory.h"

namespace {

using RepositoryAccess::WorkSpace;

constexpr int kFiles = 10000;
const char kPackage[] = "calder.bench";

double cpuMicros() {
  rusage aUsage{};
  getrusage(RUSAGE_SELF, &aUsage);
  const auto us = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
  return us(aUsage.ru_utime) + us(aUsage.ru_stime);
}

zqtc::string z(const std::string& theText) { return zqtc::string(theText.c_str()); }

// The server with a repository of one generated package, and a directory
// for the workspaces.
class CheckOutSetting {
 public:
  CheckOutSetting() {
    if (!kelp_testing::repositoryServerMissing().empty()) return;
    const std::string aRepository = itsDirectory.file("repository.sqlite");
    const std::string aFill = "PYTHONPATH='" + testing_support::testServerDirectory() +
                              "' PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c 'import sys; from "
                              "calder_testserver.repository.filling import RepositoryFile; r = "
                              "RepositoryFile(sys.argv[1]); r.add_generated_package(\"" +
                              kPackage + "\", " + std::to_string(kFiles) +
                              ", seed=11); r.close()' '" + aRepository + "'";
    if (std::system(aFill.c_str()) != 0) return;
    itsServer = std::make_unique<kelp_testing::RepositoryServer>(
        std::vector<std::string>{"--repository-db", aRepository, "--lifetime", "1800"});
    if (itsServer->port() == 0) itsServer.reset();
  }
  bool ready() const { return itsServer != nullptr; }
  std::string directory(const std::string& theName) const { return itsDirectory.file(theName); }
  std::string host() const { return itsServer->hostName(); }

 private:
  testing_support::TemporaryDirectory itsDirectory;
  std::unique_ptr<kelp_testing::RepositoryServer> itsServer;
};

CheckOutSetting& setting() {
  static CheckOutSetting aSetting;
  return aSetting;
}

// The parameters of a run of "kelp checkout package calder.bench" logged
// on to the server.
void checkOutParameters() {
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  setParameterValue(parameters::action(), z("checkOut"));
  setParameterValue(parameters::what(), z("package"));
  setParameterValue(parameters::package(), z(kPackage));
  setParameterValue(parameters::hostName(), z(setting().host()));
  setParameterValue(parameters::userName(), z(kelp_testing::kRepositoryUser));
  setParameterValue(parameters::passWord(), z(kelp_testing::kRepositoryPassword));
  setParameterFlag(parameters::noCommandLog());
}

// A new workspace theName; the current directory is then in it.
void enterNewWorkSpace(const std::string& theName) {
  const std::string aPath = setting().directory(theName);
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  setParameterValue(parameters::workSpace(), z(aPath));
  {
    WorkSpace aWorkSpace;
    aWorkSpace.create();
    aWorkSpace.exit();
  }
  WorkSpace::getWorkSpace() = RCP<WorkSpace>();
  if (chdir(aPath.c_str()) != 0) std::abort();
}

// The files of the package as the last checkout wrote them.
std::vector<std::pair<std::string, std::string>>& checkedOutFiles() {
  static std::vector<std::pair<std::string, std::string>> aFiles;
  return aFiles;
}

// One checkout into the new workspace theName: the processor
// microseconds it took, or -1 when it failed; afterwards checkedOutFiles
// holds what it wrote.
double checkOutOnce(const std::string& theName) {
  enterNewWorkSpace(theName);
  checkOutParameters();
  statistics::reset();
  const double aStart = cpuMicros();
  try {
    RepositoryAccess::actionCheckOut().execute();
    WorkSpace::getWorkSpace()->exit();
  } catch (const zqtc::exception&) {
    return -1;
  }
  const double aCpu = cpuMicros() - aStart;
  // Closed before the program's static objects go, the connectivity
  // library's among them; the next checkout logs on again.
  if (!RepositoryAccess::Connection::isClosed()) RepositoryAccess::Connection::get().disconnect();
  commandLog().str();
  if (statistics::createdFiles != kFiles) return -1;
  checkedOutFiles().clear();
  zqtc::vector<zqtc::string> aNames;
  sys::listFiles(z(setting().directory(theName + "/calder/bench")), aNames);
  for (const zqtc::string& aFile : aNames) {
    const RCP<zqtc::string> aContent = sys::readWholeFile(aFile);
    checkedOutFiles().emplace_back(std::string(aFile.c_str()).substr(aFile.rfind('/') + 1),
                                   std::string(aContent->data(), aContent->size()));
  }
  WorkSpace::getWorkSpace() = RCP<WorkSpace>();
  return aCpu;
}

int& runs() {
  static int aRuns = 0;
  return aRuns;
}

void CheckOut_Kelp(benchmark::State& state) {
  if (!setting().ready()) return state.SkipWithError("the test server cannot run here");
  double aCpu = 0;
  for (auto _ : state) {
    const double aRun = checkOutOnce("ws" + std::to_string(runs()++));
    if (aRun < 0) return state.SkipWithError("the checkout failed");
    aCpu += aRun;
  }
  state.counters["cpu_us_per_file"] = aCpu / static_cast<double>(state.iterations()) / kFiles;
}

// Each file written beside its name and renamed over it.
void writeAndRename(benchmark::State& state, bool theSync) {
  if (checkedOutFiles().size() != kFiles &&
      (!setting().ready() || checkOutOnce("ws" + std::to_string(runs()++)) < 0)) {
    return state.SkipWithError("no checkout to compare");
  }
  double aCpu = 0;
  int aRun = 0;
  for (auto _ : state) {
    const std::string aDirectory =
        setting().directory(std::string(theSync ? "synced" : "plain") + std::to_string(aRun++));
    sys::createDirRecursive(z(aDirectory));
    const double aStart = cpuMicros();
    for (const auto& aFile : checkedOutFiles()) {
      const std::string aTarget = aDirectory + "/" + aFile.first;
      const std::string aTemporary = aTarget + ".tmp";
      const int aDescriptor = open(aTemporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (aDescriptor < 0 ||
          write(aDescriptor, aFile.second.data(), aFile.second.size()) !=
              static_cast<ssize_t>(aFile.second.size()) ||
          (theSync && fsync(aDescriptor) != 0) || close(aDescriptor) != 0 ||
          std::rename(aTemporary.c_str(), aTarget.c_str()) != 0) {
        return state.SkipWithError("a write failed");
      }
    }
    aCpu += cpuMicros() - aStart;
  }
  state.counters["cpu_us_per_file"] = aCpu / static_cast<double>(state.iterations()) / kFiles;
}

// The files in batches of kBatch: all of a batch written beside their
// names, then all synced, then all renamed.
void CheckOut_WriteBatchesSyncAndRename(benchmark::State& state) {
  constexpr std::size_t kBatch = 256;
  if (checkedOutFiles().size() != kFiles &&
      (!setting().ready() || checkOutOnce("ws" + std::to_string(runs()++)) < 0)) {
    return state.SkipWithError("no checkout to compare");
  }
  double aCpu = 0;
  int aRun = 0;
  for (auto _ : state) {
    const std::string aDirectory = setting().directory("batched" + std::to_string(aRun++));
    sys::createDirRecursive(z(aDirectory));
    const double aStart = cpuMicros();
    const auto& aFiles = checkedOutFiles();
    for (std::size_t aFirst = 0; aFirst < aFiles.size(); aFirst += kBatch) {
      const std::size_t anEnd = std::min(aFiles.size(), aFirst + kBatch);
      std::vector<int> aDescriptors;
      for (std::size_t i = aFirst; i < anEnd; ++i) {
        const std::string aTemporary = aDirectory + "/" + aFiles[i].first + ".tmp";
        const int aDescriptor = open(aTemporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        aDescriptors.push_back(aDescriptor);
        if (aDescriptor < 0 || write(aDescriptor, aFiles[i].second.data(),
                                     aFiles[i].second.size()) !=
                                   static_cast<ssize_t>(aFiles[i].second.size())) {
          return state.SkipWithError("a write failed");
        }
      }
      for (const int aDescriptor : aDescriptors) {
        if (fsync(aDescriptor) != 0 || close(aDescriptor) != 0) {
          return state.SkipWithError("a sync failed");
        }
      }
      for (std::size_t i = aFirst; i < anEnd; ++i) {
        const std::string aTarget = aDirectory + "/" + aFiles[i].first;
        if (std::rename((aTarget + ".tmp").c_str(), aTarget.c_str()) != 0) {
          return state.SkipWithError("a rename failed");
        }
      }
    }
    aCpu += cpuMicros() - aStart;
  }
  state.counters["cpu_us_per_file"] = aCpu / static_cast<double>(state.iterations()) / kFiles;
}

void CheckOut_WriteAndRename(benchmark::State& state) { writeAndRename(state, false); }
void CheckOut_WriteSyncAndRename(benchmark::State& state) { writeAndRename(state, true); }

}  // namespace

BENCHMARK(CheckOut_Kelp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CheckOut_WriteAndRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CheckOut_WriteSyncAndRename)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CheckOut_WriteBatchesSyncAndRename)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
