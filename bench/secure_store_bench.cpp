// The secure store on a store of 1,000 profiles, beside a plain file of the
// same size in the same run.
//
// Lookup: one profile read by key as the connection reads it (under the
// store lock; the data file read whole, every record checked, the password
// deciphered). Baseline: reading the plain file whole.
// SET: one profile's four records written as the user store tool writes
// them (the data file replaced whole and synced). Baseline: writing the
// plain file beside its place, syncing it and renaming it over the old one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/securestore/files/stash_box.h"
#include "interfaces/securestore/profiles/secure_store.h"
#include "zqt/base/allocator.h"

namespace {

constexpr int kProfiles = 1000;
constexpr const char* kHost = "benchhost";

// The four records of profile `i` (the password enciphered).
struct ProfileRecords {
  explicit ProfileRecords(int i, const char* tag)
      : key("BENCH" + std::to_string(i)),
        environment("host" + std::to_string(i) + ".example:30015"),
        user(std::string("user_") + tag + std::to_string(i)),
        password("secret-" + std::to_string(i)) {
    const zqtc::string k(key.c_str());
    names[0] = SecureStore::recordName(k, SecureStore::CONNECTION_ENVIRONMENT).c_str();
    names[1] = SecureStore::recordName(k, SecureStore::USER).c_str();
    names[2] = SecureStore::recordName(k, SecureStore::PASSWORD).c_str();
    names[3] = SecureStore::recordName(k, SecureStore::DATABASE_NAME).c_str();
  }
  void addTo(std::vector<StashBoxPutRequest*>& requests) const {
    const char* values[] = {environment.c_str(), user.c_str(), password.c_str(), "DB"};
    for (int r = 0; r < 4; ++r) {
      StashBoxPutRequest* request = StashBoxPutRecordNew();
      request->key = names[r].c_str();
      request->data = values[r];
      request->plaintext = r == 2 ? 0 : 1;
      requests.push_back(request);
    }
  }
  std::string key, environment, user, password, names[4];
};

std::int32_t put(const std::vector<const ProfileRecords*>& profiles) {
  std::vector<StashBoxPutRequest*> requests;
  for (const ProfileRecords* p : profiles) p->addTo(requests);
  const std::int32_t rc = StashBoxPutRecords(requests.data(), requests.size());
  for (StashBoxPutRequest* request : requests) StashBoxPutRecordFree(request);
  return rc;
}

// A home directory of its own with a store of 1,000 profiles, and a plain
// file as large as its data file; removed at the end of the run.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
    unsetenv("WYD_USE_STORE_PATH");
    unsetenv("WYD_USE_IDENT");
    ORVEX::EncodedString directory(zqtc::allocator::get_default());
    SecureStore::initialize(kHost, directory);
    std::vector<ProfileRecords> all;
    all.reserve(kProfiles);
    std::vector<const ProfileRecords*> pointers;
    for (int i = 0; i < kProfiles; ++i) {
      all.emplace_back(i, "a");
      pointers.push_back(&all.back());
    }
    ok_ = put(pointers) == STASHBOX_OK;
    const std::string data = std::string(directory.buffer()) + "/KVLT_WYD.DAT";
    ok_ = ok_ && std::filesystem::exists(data);
    if (ok_) size_ = static_cast<std::size_t>(std::filesystem::file_size(data));
    plain_ = home_ + "/plain.dat";
    const std::vector<char> bytes(size_, 'x');
    writePlain(bytes);
  }
  ~BenchStore() {
    std::error_code ignored;
    if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
  }

  bool ok() const { return ok_; }
  std::size_t size() const { return size_; }
  const std::string& plain() const { return plain_; }

  // The plain file replaced as the store replaces its data file.
  bool writePlain(const std::vector<char>& bytes) const {
    const std::string next = plain_ + ".new";
    const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool synced = fsync(fd) == 0;
    close(fd);
    return written && synced && std::rename(next.c_str(), plain_.c_str()) == 0;
  }

 private:
  std::string home_, plain_;
  std::size_t size_ = 0;
  bool ok_ = false;
};

BenchStore& store() {
  static BenchStore s;
  return s;
}

void BM_StoreProfileLookup(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  zqtc::allocator& a = zqtc::allocator::get_default();
  int i = 0;
  for (auto _ : state) {
    const std::string key = "BENCH" + std::to_string(i++ * 7 % kProfiles);
    ORVEX::EncodedString environment(a), user(a), password(a), database(a);
    const bool found = SecureStore::getProfile(key.c_str(), kHost, environment, user, password,
                                               database, false, 10000, true);
    if (!found) return state.SkipWithError("a profile was not found");
    benchmark::DoNotOptimize(password.buffer());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * store().size()));
}
BENCHMARK(BM_StoreProfileLookup)->Unit(benchmark::kMicrosecond);

void BM_StorePlainFileRead(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  std::vector<char> buffer(store().size());
  for (auto _ : state) {
    const int fd = open(store().plain().c_str(), O_RDONLY);
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    close(fd);
    if (got != static_cast<ssize_t>(buffer.size())) return state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * store().size()));
}
BENCHMARK(BM_StorePlainFileRead)->Unit(benchmark::kMicrosecond);

void BM_StoreSet(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  int i = 0;
  for (auto _ : state) {
    const ProfileRecords profile(i % kProfiles, i % 2 == 0 ? "b" : "c");
    ++i;
    const SecureStoreLock lock(SecureStore::DEFAULT_LOCK_TIMEOUT_MS, true);
    if (!lock.held() || put({&profile}) != STASHBOX_OK) {
      return state.SkipWithError("the update failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * store().size()));
}
BENCHMARK(BM_StoreSet)->Unit(benchmark::kMillisecond);

void BM_StorePlainFileWrite(benchmark::State& state) {
  if (!store().ok()) return state.SkipWithError("the store could not be made");
  const std::vector<char> bytes(store().size(), 'y');
  for (auto _ : state) {
    if (!store().writePlain(bytes)) return state.SkipWithError("the write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * store().size()));
}
BENCHMARK(BM_StorePlainFileWrite)->Unit(benchmark::kMillisecond);

}  // namespace
