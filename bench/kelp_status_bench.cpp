// The local status of a workspace of 1,000, 10,000 and 50,000 files of 1 to
// 10 KB, 100 to a package directory, each figure beside its baseline in the
// same run and over the same files:
// * nothing changed since the status file recorded the files, computed as
//   kelp computes it by default (every file read and hashed) and with the
//   option fast (a file whose time stamp is the recorded one is not read),
//   beside `git status` of the same files after `git add` and a commit,
//   and beside the system's part of it alone: each package directory
//   opened and listed, and each file's status read by its name in it, as
//   kelp's walk reads them (no status can cost less);
// * every file changed, beside `sha1sum` of the same files started the way
//   a user would (one sha1sum for all of them through xargs).
// The SHA-1 those figures mostly spend is timed alone as well: over 1 KiB
// and 1 MiB, in the form this processor runs and in the portable form,
// beside OpenSSL's SHA-1 of the same bytes.
// Each workspace is made once and removed at exit; its status file is
// written and read back before the timing, so that the records lie in
// memory as a run that reads the file at its start has them (set one by
// one, they would lie scattered among the contents the setup wrote, which
// no run has). Beside the wall time
// every benchmark reports cpu_ms, the processor time (user and system) of
// one iteration: of this process for kelp, of the started programs for the
// baselines, so that the figures compare on a machine that other work
// keeps busy.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/shared/primitive/impl/sha1_compress.h"
#include "crypto/shared/primitive/sha1.h"
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "kelp/base/sys.h"
#include "kelp/hash/content_hash.h"
#include "kelp/status/status.h"
#include "kelp/workspace/workspace.h"
#include "platform/command_process.h"
#include "platform/directory_listing.h"
#include "platform/file_reading.h"

namespace {

using RepositoryAccess::WorkSpace;

bool run(const std::vector<const char*>& theArguments) {
  std::vector<const char*> anArguments = theArguments;
  anArguments.push_back(nullptr);
  int aStatus = 0;
  return platform::run_command(anArguments.data(), &aStatus) == 0 && aStatus == 0;
}

// The processor milliseconds of this process (theWho RUSAGE_SELF) or of its
// ended children (RUSAGE_CHILDREN) so far.
double cpuMillis(int theWho) {
  rusage aUsage{};
  getrusage(theWho, &aUsage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(aUsage.ru_utime) + ms(aUsage.ru_stime);
}

// Sets cpu_ms from the processor time of theWho since theStart.
void reportCpu(benchmark::State& state, int theWho, double theStart) {
  if (state.iterations() > 0)
    state.counters["cpu_ms"] =
        (cpuMillis(theWho) - theStart) / static_cast<double>(state.iterations());
}

// A workspace "ws" of theFiles / 100 packages of 100 files each, every file recorded
// in the status file with its hash and time stamp, the workspace then
// opened anew (its status file read back); with theChanged every
// file is written anew afterwards (other bytes, same size); with theGit the
// directory is a git repository with every file committed.
class StatusWorkSpace {
 public:
  StatusWorkSpace(int theFiles, bool theChanged, bool theGit) {
    std::string aPattern =
        (std::filesystem::temp_directory_path() / "kelp-status-bench-XXXXXX").string();
    if (mkdtemp(aPattern.data()) == nullptr) std::abort();
    itsRoot = aPattern;
    const std::string aDirectory = itsRoot + "/ws";
    char aSaved[4096];
    if (getcwd(aSaved, sizeof aSaved) == nullptr) std::abort();
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    setParameterValue(parameters::workSpace(), zqtc::string(aDirectory.c_str()));
    WorkSpace::getWorkSpace() = RCP<WorkSpace>();
    {
      WorkSpace aNew;
      aNew.create();
      aNew.exit();
    }
    open(aDirectory, aSaved);

    std::mt19937 aRandom(10000);
    std::ofstream aList(itsRoot + "/files.list", std::ios::binary);
    RCP<RepositoryAccess::WorkSpaceStatusFile> aStatus = itsWorkSpace->getStatusFile();
    std::vector<std::string> aFiles;
    for (int d = 0; d < theFiles / 100; ++d) {
      const std::string aPackage = "pkg" + std::to_string(d);
      itsPackages.push_back(zqtc::string(aPackage.c_str()));
      std::filesystem::create_directory(aDirectory + "/" + aPackage);
      for (int f = 0; f < 100; ++f) {
        const std::string aFile =
            aDirectory + "/" + aPackage + "/object" + std::to_string(f) + ".reportlayout";
        std::string aContent(1024 + aRandom() % (9 * 1024 + 1), '\0');
        for (char& aChar : aContent) aChar = static_cast<char>(' ' + aRandom() % 95);
        std::ofstream(aFile, std::ios::binary) << aContent;
        const zqtc::string aName(aFile.c_str());
        zqtc::string aStamp;
        sys::getts(aName, aStamp);
        aStatus->setFileStatus(aName, hash::calc(zqtc::string(aContent.data(), aContent.size())),
                               aStamp, 1);
        aList << aFile << '\0';
        aFiles.push_back(aFile);
      }
    }
    itsWorkSpace->exit();
    open(aDirectory, aSaved);
    if (theChanged) {
      for (const std::string& aFile : aFiles) {
        const RCP<zqtc::string> aRead = sys::readWholeFile(zqtc::string(aFile.c_str()));
        std::string aContent(aRead->data(), aRead->size());
        aContent[0] = aContent[0] == 'x' ? 'y' : 'x';
        std::ofstream(aFile, std::ios::binary) << aContent;
      }
    }
    if (theGit) {
      const char* const aGit = "/usr/bin/git";
      const std::string anExclude = aDirectory + "/.git/info/exclude";
      itsGitOk = run({aGit, "-C", aDirectory.c_str(), "init", "-q"});
      std::ofstream(anExclude, std::ios::app) << "._SYS_KELP_settings/\n";
      itsGitOk = itsGitOk && run({aGit, "-C", aDirectory.c_str(), "add", "-A"}) &&
                 run({aGit, "-C", aDirectory.c_str(), "-c", "user.name=bench", "-c",
                      "user.email=bench@localhost", "commit", "-q", "-m", "all files"});
    }
    itsDirectory = aDirectory;
  }
  ~StatusWorkSpace() {
    std::error_code anIgnored;
    std::filesystem::remove_all(itsRoot, anIgnored);
  }

  // Makes this the process's workspace.
  void enter() const { WorkSpace::getWorkSpace() = itsWorkSpace; }
  const zqtc::vector<zqtc::string>& packages() const { return itsPackages; }
  const std::string& directory() const { return itsDirectory; }
  std::string list() const { return itsRoot + "/files.list"; }
  bool gitOk() const { return itsGitOk; }

 private:
  // Opens the workspace theDirectory as a run does, from within it (the
  // current directory theSaved again afterwards), its files read.
  void open(const std::string& theDirectory, const char* theSaved) {
    itsWorkSpace = RCP<WorkSpace>();
    WorkSpace::getWorkSpace() = RCP<WorkSpace>();
    setParameters(RCP<ParameterStore>(new ParameterStore()));
    if (chdir(theDirectory.c_str()) != 0) std::abort();
    WorkSpace::openWorkSpace(false);
    itsWorkSpace = WorkSpace::getWorkSpace();
    if (chdir(theSaved) != 0) std::abort();
  }

  std::string itsRoot;
  std::string itsDirectory;
  RCP<WorkSpace> itsWorkSpace;
  zqtc::vector<zqtc::string> itsPackages;
  bool itsGitOk = false;
};

// The workspaces by size, each made when first asked for (the unchanged
// ones committed to git, the changed ones not).
const StatusWorkSpace& workSpace(int theFiles, bool theChanged) {
  static std::map<std::pair<int, bool>, std::unique_ptr<StatusWorkSpace>> aMade;
  std::unique_ptr<StatusWorkSpace>& aWorkSpace = aMade[{theFiles, theChanged}];
  if (!aWorkSpace)
    aWorkSpace = std::make_unique<StatusWorkSpace>(theFiles, theChanged, !theChanged);
  return *aWorkSpace;
}
const StatusWorkSpace& unchanged(const benchmark::State& state) {
  return workSpace(static_cast<int>(state.range(0)), false);
}
const StatusWorkSpace& changed(const benchmark::State& state) {
  return workSpace(static_cast<int>(state.range(0)), true);
}

// The status of every package; theExpected files must be modified.
void kelpStatus(benchmark::State& state, const StatusWorkSpace& theWorkSpace, bool theFast,
                std::size_t theExpected) {
  theWorkSpace.enter();
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  if (theFast) setParameterFlag(parameters::fast());
  const double aStart = cpuMillis(RUSAGE_SELF);
  for (auto _ : state) {
    const Status aStatus(theWorkSpace.packages(), true, false, false);
    if (aStatus.getModifiedFiles().size() != theExpected || !aStatus.getCreatedFiles().empty()) {
      state.SkipWithError("unexpected status");
      return;
    }
    benchmark::DoNotOptimize(aStatus.getFiles().size());
  }
  reportCpu(state, RUSAGE_SELF, aStart);
  setParameters(RCP<ParameterStore>(new ParameterStore()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LocalStatusUnchanged_Kelp(benchmark::State& state) {
  kelpStatus(state, unchanged(state), false, 0);
}
void LocalStatusUnchanged_KelpFast(benchmark::State& state) {
  kelpStatus(state, unchanged(state), true, 0);
}

// Runs theScript with theArgument as $1 once an iteration, its processor
// time as cpu_ms; theFailure when it fails.
void startedEachTime(benchmark::State& state, const std::string& theScript,
                     const std::string& theArgument, const char* theFailure) {
  const double aStart = cpuMillis(RUSAGE_CHILDREN);
  for (auto _ : state) {
    if (!run({"sh", "-c", theScript.c_str(), "sh", theArgument.c_str()})) {
      state.SkipWithError(theFailure);
      return;
    }
  }
  reportCpu(state, RUSAGE_CHILDREN, aStart);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LocalStatusUnchanged_Git(benchmark::State& state) {
  const StatusWorkSpace& aWorkSpace = unchanged(state);
  if (!aWorkSpace.gitOk()) {
    state.SkipWithError("git failed");
    return;
  }
  // Its output (nothing changed: empty) goes to /dev/null.
  startedEachTime(state, "exec /usr/bin/git -C \"$1\" status --porcelain > /dev/null",
                  aWorkSpace.directory(), "git status failed");
}

// The whole process of a fast status as a user runs it: the program
// started in the workspace, its files read, every package's status listed
// (to /dev/null); its processor time beside git's in the same run.
void LocalStatusUnchanged_KelpFastProcess(benchmark::State& state) {
  const StatusWorkSpace& aWorkSpace = unchanged(state);
  std::string aScript = "cd \"$1\" && exec " KELP_PROGRAM " status packages";
  for (const zqtc::string& aPackage : aWorkSpace.packages()) {
    aScript += ' ';
    aScript += aPackage.c_str();
  }
  aScript += " --fast > /dev/null";
  startedEachTime(state, aScript, aWorkSpace.directory(), "kelp status failed");
}

// The system calls of a fast status alone: each package directory opened
// and listed, opened again to look names up in it, and each file's status
// read by its name there, without following a link.
void LocalStatusUnchanged_SystemCalls(benchmark::State& state) {
  const StatusWorkSpace& aWorkSpace = unchanged(state);
  std::vector<std::string> aDirectories;
  for (const zqtc::string& aPackage : aWorkSpace.packages())
    aDirectories.push_back(aWorkSpace.directory() + "/" + aPackage.c_str());
  const double aStart = cpuMillis(RUSAGE_SELF);
  for (auto _ : state) {
    std::size_t aFiles = 0;
    for (const std::string& aDirectory : aDirectories) {
      platform::directory_listing aListing;
      platform::file_descriptor aLookup;
      if (aListing.open(aDirectory.c_str()) != 0 ||
          platform::open_directory_for_lookup(aDirectory.c_str(), &aLookup) != 0) {
        state.SkipWithError("cannot open a package directory");
        return;
      }
      const char* aName = nullptr;
      platform::file_kind aKind = platform::file_kind::other;
      while (aListing.next(&aName, &aKind) == 0 && aName != nullptr) {
        platform::file_status aStatus{};
        if (platform::read_file_status_at(aLookup, aName, false, &aStatus) == 0) ++aFiles;
        benchmark::DoNotOptimize(aStatus.modified_nanoseconds);
      }
    }
    if (aFiles != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("unexpected files");
      return;
    }
  }
  reportCpu(state, RUSAGE_SELF, aStart);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LocalStatusChanged_Kelp(benchmark::State& state) {
  kelpStatus(state, changed(state), false, static_cast<std::size_t>(state.range(0)));
}

void LocalStatusChanged_Sha1sum(benchmark::State& state) {
  startedEachTime(state, "xargs -0 sha1sum < \"$1\" > /dev/null", changed(state).list(),
                  "sha1sum failed");
}

const std::vector<std::uint8_t>& hashInput() {
  static const std::vector<std::uint8_t> aBytes = [] {
    std::vector<std::uint8_t> aList(std::size_t{1} << 20);
    std::mt19937_64 aRandom(160);
    for (std::uint8_t& aByte : aList) aByte = static_cast<std::uint8_t>(aRandom());
    return aList;
  }();
  return aBytes;
}

void SHA1_Calder(benchmark::State& state) {
  const auto aLength = static_cast<std::size_t>(state.range(0));
  std::uint8_t aDigest[Crypto::Primitive::SHA1::digestLength];
  Crypto::Primitive::SHA1 aHash;
  for (auto _ : state) {
    aHash.update(hashInput().data(), aLength);
    aHash.final(aDigest, sizeof aDigest);
    benchmark::DoNotOptimize(aDigest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * aLength));
}

// Whole blocks only, so the padding is not timed.
void SHA1Compress_CalderPortable(benchmark::State& state) {
  const auto aLength = static_cast<std::size_t>(state.range(0));
  std::uint32_t aState[5] = {};
  for (auto _ : state) {
    Crypto::Primitive::impl::sha1CompressPortable(aState, hashInput().data(), aLength / 64);
    benchmark::DoNotOptimize(aState);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * aLength));
}

void SHA1_OpenSSL(benchmark::State& state) {
  const auto aLength = static_cast<std::size_t>(state.range(0));
  std::uint8_t aDigest[EVP_MAX_MD_SIZE];
  EVP_MD_CTX* aContext = EVP_MD_CTX_new();
  for (auto _ : state) {
    EVP_DigestInit_ex(aContext, EVP_sha1(), nullptr);
    EVP_DigestUpdate(aContext, hashInput().data(), aLength);
    unsigned int aSize = 0;
    EVP_DigestFinal_ex(aContext, aDigest, &aSize);
    benchmark::DoNotOptimize(aDigest);
  }
  EVP_MD_CTX_free(aContext);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * aLength));
}

}  // namespace

BENCHMARK(SHA1_Calder)->Arg(1024)->Arg(1 << 20);
BENCHMARK(SHA1Compress_CalderPortable)->Arg(1024)->Arg(1 << 20);
BENCHMARK(SHA1_OpenSSL)->Arg(1024)->Arg(1 << 20);
// The workspace sizes: a cost a file that stays flat as they grow.
void fileCounts(benchmark::internal::Benchmark* theBenchmark) {
  theBenchmark->ArgName("files")->Arg(1000)->Arg(10000)->Arg(50000);
  theBenchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(LocalStatusUnchanged_Kelp)->Apply(fileCounts);
BENCHMARK(LocalStatusUnchanged_KelpFast)->Apply(fileCounts);
BENCHMARK(LocalStatusUnchanged_KelpFastProcess)->Apply(fileCounts);
BENCHMARK(LocalStatusUnchanged_Git)->Apply(fileCounts);
BENCHMARK(LocalStatusUnchanged_SystemCalls)->Apply(fileCounts);
BENCHMARK(LocalStatusChanged_Kelp)->Apply(fileCounts);
BENCHMARK(LocalStatusChanged_Sha1sum)->Apply(fileCounts);
