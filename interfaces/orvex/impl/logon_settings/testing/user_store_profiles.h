// Test support: connection profiles of the current user's secure store
// under a temporary $HOME, as the user store tool writes them (the four
// records of a key in one update, the password enciphered), and the
// environment variables that choose the store put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/securestore/files/stash_box.h"
#include "interfaces/securestore/profiles/secure_store.h"
#include "testing_support/temporary_directory.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class UserStoreHome {
 public:
  // $HOME a new private directory; WYD_USE_IDENT, WYD_USE_STORE_PATH and
  // TESSANLOCALHOST unset, or TESSANLOCALHOST `host` when it is given.
  explicit UserStoreHome(const char* host = nullptr) {
    for (const char* name : {"HOME", "WYD_USE_IDENT", "WYD_USE_STORE_PATH", "TESSANLOCALHOST"}) {
      const char* value = getenv(name);
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      unsetenv(name);
    }
    setenv("HOME", home_.path().c_str(), 1);
    if (host != nullptr) setenv("TESSANLOCALHOST", host, 1);
  }
  ~UserStoreHome() {
    for (const Saved& s : saved_) {
      if (s.present) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  UserStoreHome(const UserStoreHome&) = delete;
  UserStoreHome& operator=(const UserStoreHome&) = delete;

  // The store directory of `host` (created when missing).
  static std::string storeDirectory(const char* host) {
    EncodedString directory(zqtc::allocator::get_default());
    SecureStore::initialize(host, directory);
    return directory.buffer();
  }

  // The profile `key` of the store of `host`; a null value deletes its
  // record.
  static void writeProfile(const char* host, const char* key, const char* environment,
                           const char* user, const char* password, const char* database) {
    storeDirectory(host);
    const zqtc::string k(key);
    const zqtc::string names[] = {SecureStore::recordName(k, SecureStore::CONNECTION_ENVIRONMENT),
                                  SecureStore::recordName(k, SecureStore::USER),
                                  SecureStore::recordName(k, SecureStore::PASSWORD),
                                  SecureStore::recordName(k, SecureStore::DATABASE_NAME)};
    const char* values[] = {environment, user, password, database};
    StashBoxPutRequest* requests[4];
    for (int i = 0; i < 4; ++i) {
      requests[i] = StashBoxPutRecordNew();
      requests[i]->key = names[i].c_str();
      requests[i]->data = values[i];
      requests[i]->plaintext = i == 2 ? 0 : 1;
    }
    EXPECT_EQ(StashBoxPutRecords(requests, 4), STASHBOX_OK);
    for (StashBoxPutRequest* request : requests) StashBoxPutRecordFree(request);
  }

 private:
  struct Saved {
    const char* name;
    bool present;
    std::string value;
  };
  std::vector<Saved> saved_;
  testing_support::TemporaryDirectory home_;
};

}  // namespace ORVEX::testing
