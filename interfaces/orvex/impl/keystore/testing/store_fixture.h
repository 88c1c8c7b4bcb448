// Test helpers of the key store: a private directory for store files, the
// outside cryptographic library loaded and KRYFORDIR set for the test's
// duration (the key store's provider needs both), small readers of the
// raw file, and a short wait for another holder's lock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "crypto/shared/provider/testing/real_providers.h"
#include "interfaces/orvex/keystore/object_store_file.h"
#include "testing_support/temporary_directory.h"

namespace ORVEX::testing {

using Bytes = std::vector<std::uint8_t>;

// For its lifetime, every lock of the process waits 100 ms for another
// holder (each store object opens the file on a description of its own, so
// two objects in one test lock each other out as two processes do).
class ShortLockWait {
 public:
  static constexpr std::uint32_t MILLISECONDS = 100;
  ShortLockWait() noexcept { ObjectStoreFile::setLockWait(MILLISECONDS); }
  ~ShortLockWait() { ObjectStoreFile::setLockWait(ObjectStoreFile::lockWaitMilliseconds); }
  ShortLockWait(const ShortLockWait&) = delete;
  ShortLockWait& operator=(const ShortLockWait&) = delete;
};

// The error text of a lock that another holder kept past the wait.
inline constexpr const char* LOCK_TIMED_OUT =
    "timed out waiting for another process's lock of the file";

class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture() { Crypto::Provider::testing::loadedVaultcoreLib(); }

  std::string path(const std::string& name = "store.dat") const { return directory_.file(name); }

  static Bytes readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void writeFile(const std::string& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  testing_support::TemporaryDirectory directory_{"keystore"};
  Basis::testing::ScopedEnvironment keyFiles_{
      "KRYFORDIR", Crypto::Provider::testing::keyFileDirectory().c_str()};
};

}  // namespace ORVEX::testing
