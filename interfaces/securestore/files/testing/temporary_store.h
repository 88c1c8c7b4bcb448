// Test fixture of the store's file layer: a temporary HOME (so that the key
// material settings file is the test's own) with a store directory in it,
// configured as the store of system name WYD; helpers that write, delete
// and read records and return code, text and messages; the store files'
// bytes, read and written whole.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/securestore/files/stash_box.h"
#include "testing_support/temporary_directory.h"
#include "testing_support/temporary_home.h"

namespace securestore_testing {

struct Outcome {
  std::int32_t code;
  std::string text;     // of a read
  std::string message;  // the chain, empty for none
  std::int32_t keyUsed = 0;
  std::uint8_t plaintext = 0;
};

class TemporaryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = home_.file("store");
    mkdir(directory_.c_str(), 0700);
    configure();
  }
  void TearDown() override {
    if (stashbox_holdsLock()) stashbox_lockRemove();
  }

  void configure() { StashBoxSetConfiguration("WYD", directory_.c_str(), directory_.c_str()); }

  std::string file(const char* name) const { return directory_ + "/" + name; }
  std::string dataFile() const { return file("KVLT_WYD.DAT"); }
  std::string keyFile() const { return file("KVLT_WYD.KEY"); }
  std::string lockFile() const { return file("KVLT_WYD.LCK"); }
  std::string bytes(const std::string& path) const { return testing_support::readWholeFile(path); }
  // Writes the file as the store makes its files: owner-only (0600).
  void setBytes(const std::string& path, const std::string& content) const {
    testing_support::writeTestFile(path, content);
    chmod(path.c_str(), 0600);
  }

  // The 92 bytes of a key file whose key is 24 times `fill`.
  static std::string keyFileOf(char fill) {
    return std::string("StashBoxKey\x01", 12) + std::string(24, fill) + std::string(56, ' ');
  }

  static Outcome resultOf(const StashBoxResult* result) {
    Outcome o{result != nullptr ? result->code : -100, "", ""};
    if (result != nullptr && result->message != nullptr) o.message = result->message;
    return o;
  }

  Outcome put(const char* key, const char* data, bool plaintext) {
    StashBoxPutRequest* request = StashBoxPutRecordNew();
    request->key = key;
    request->data = data;
    request->plaintext = plaintext ? 1 : 0;
    StashBoxPutRecord(request);
    const Outcome o = resultOf(request->result);
    StashBoxPutRecordFree(request);
    return o;
  }
  Outcome secret(const char* key, const char* text) { return put(key, text, false); }
  Outcome plain(const char* key, const char* text) { return put(key, text, true); }
  Outcome erase(const char* key) { return put(key, nullptr, true); }

  Outcome get(const char* key, bool retry = true) {
    StashBoxGetRequest* request = StashBoxGetRecordNew();
    request->key = key;
    request->details->noRetry = retry ? 0 : 1;
    StashBoxGetRecord(request);
    Outcome o = resultOf(request->result);
    if (request->text != nullptr) o.text = request->text;
    o.keyUsed = request->details->keyUsed;
    o.plaintext = request->plaintext;
    StashBoxGetRecordFree(request);
    return o;
  }

  testing_support::TemporaryHome home_;
  std::string directory_;
};

}  // namespace securestore_testing
