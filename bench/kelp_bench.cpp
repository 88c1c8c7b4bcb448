// The repository tool's local work, each figure beside its baseline in the
// same run:
// * the content hash of a tree of 10,000 small files (read whole and
//   hashed, as the status calculation does) beside sha1sum over the same
//   files, started the way a user would (one sha1sum for all of them
//   through xargs);
// * whole-text matches of the workspace file-name pattern (the object name
//   and suffix of a file) with RegExp beside std::regex (ECMAScript) of the
//   same pattern over the same names.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "kelp/base/sys.h"
#include "kelp/hash/content_hash.h"
#include "kelp/regexp/name_patterns.h"
#include "platform/command_process.h"

namespace {

// The tree: 100 package directories of 100 files of 100 to 4,000 bytes,
// made once, removed at exit.
class FileTree {
 public:
  FileTree() {
    std::string aPattern = (std::filesystem::temp_directory_path() / "kelp-bench-XXXXXX").string();
    if (mkdtemp(aPattern.data()) == nullptr) std::abort();
    itsRoot = aPattern;
    std::mt19937 aRandom(10000);
    std::ofstream aList(itsRoot + "/files.list", std::ios::binary);
    for (int d = 0; d < 100; ++d) {
      const std::string aDirectory = itsRoot + "/pkg" + std::to_string(d);
      std::filesystem::create_directory(aDirectory);
      for (int f = 0; f < 100; ++f) {
        const std::string aFile = aDirectory + "/object" + std::to_string(f) + ".reportlayout";
        std::string aContent(100 + aRandom() % 3900, '\0');
        for (char& aChar : aContent) aChar = static_cast<char>(' ' + aRandom() % 95);
        std::ofstream(aFile, std::ios::binary) << aContent;
        itsFiles.push_back(zqtc::string(aFile.c_str()));
        aList << aFile << '\0';
      }
    }
  }
  ~FileTree() {
    std::error_code anIgnored;
    std::filesystem::remove_all(itsRoot, anIgnored);
  }
  const std::vector<zqtc::string>& files() const { return itsFiles; }
  std::string list() const { return itsRoot + "/files.list"; }

 private:
  std::string itsRoot;
  std::vector<zqtc::string> itsFiles;
};

const FileTree& tree() {
  static const FileTree aTree;
  return aTree;
}

void ContentHash_Kelp(benchmark::State& state) {
  const std::vector<zqtc::string>& aFiles = tree().files();
  for (auto _ : state) {
    for (const zqtc::string& aFile : aFiles) {
      benchmark::DoNotOptimize(hash::calc(*sys::readWholeFile(aFile)));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * aFiles.size()));
}

void ContentHash_Sha1sum(benchmark::State& state) {
  // The list's name reaches the shell as an argument, not as script text.
  const std::string aList = tree().list();
  const char* const kScript = "xargs -0 sha1sum < \"$1\" > /dev/null";
  const char* const anArguments[] = {"sh", "-c", kScript, "sh", aList.c_str(), nullptr};
  for (auto _ : state) {
    int aStatus = 0;
    if (platform::run_command(anArguments, &aStatus) != 0 || aStatus != 0) {
      state.SkipWithError("sha1sum failed");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tree().files().size()));
}

// Workspace file names of every shape the pattern meets.
const std::vector<std::string>& fileNames() {
  static const std::vector<std::string> aNames = [] {
    std::vector<std::string> aList;
    const char* const kNames[] = {"view.reportlayout",
                                  "a.b.c",
                                  "noSuffix",
                                  ".profile",
                                  "name.",
                                  "x,y.txt",
                                  "Customer Orders (2020).tabledef",
                                  "\xC3\xA4nderung.properties"};
    for (int i = 0; i < 64; ++i) aList.push_back(kNames[i % std::size(kNames)]);
    return aList;
  }();
  return aNames;
}

void ObjectNamePattern_RegExp(benchmark::State& state) {
  const RegExp& aPattern = objectNameWithSuffix();
  std::vector<zqtc::string> aNames;
  for (const std::string& aName : fileNames()) aNames.push_back(zqtc::string(aName.c_str()));
  for (auto _ : state) {
    for (const zqtc::string& aName : aNames) benchmark::DoNotOptimize(aPattern.matches(aName));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * aNames.size()));
}

void ObjectNamePattern_StdRegex(benchmark::State& state) {
  const std::string aClass(objectNameCharacters().c_str());
  const std::regex aPattern("(" + aClass + "*)\\.(" + aClass + "+)", std::regex::ECMAScript);
  for (auto _ : state) {
    for (const std::string& aName : fileNames()) {
      benchmark::DoNotOptimize(std::regex_match(aName, aPattern));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fileNames().size()));
}

}  // namespace

BENCHMARK(ContentHash_Kelp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ContentHash_Sha1sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ObjectNamePattern_RegExp);
BENCHMARK(ObjectNamePattern_StdRegex);
