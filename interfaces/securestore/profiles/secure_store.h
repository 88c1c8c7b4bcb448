// Connection profiles in the secure store: the profile key, its four
// records "WYD/<KEY>/DB_CON_ENV", "DB_USER", "DB_PASSWORD" (enciphered) and
// "DB_DATABASE_NAME" (optional) in the current user's store directory, and
// the store lock with back-off.
//
// All operations raise the secure store's errors (securestore_errors.h)
// and never return an error code: 91003 for a bad key, 91004 when a request
// cannot be allocated, 91005 with the store's messages for a failing store
// call, 91009 when the lock is not had in time, 91008 when the system
// random source fails, and the directory errors of UserProfilePath. A
// missing store or a missing record is no error. Calls run on the caller's
// thread; texts read are wiped when their requests are released.
//
// This header is the store's face for the tools: the texts of a profile are
// ORVEX::EncodedString, which it brings along, so that wyduserstore names no
// header of the connectivity library's inside.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/securestore/files/stash_box.h"
#include "zqt/base/string.h"

class SecureStore {
 public:
  // The record names of a profile, after the key.
  static constexpr const char* CONNECTION_ENVIRONMENT = "DB_CON_ENV";
  static constexpr const char* USER = "DB_USER";
  static constexpr const char* PASSWORD = "DB_PASSWORD";
  static constexpr const char* DATABASE_NAME = "DB_DATABASE_NAME";
  static constexpr std::uint32_t DEFAULT_LOCK_TIMEOUT_MS = 10000;

  // Upper-cases the key in place; 91003 on a character other than letters,
  // digits, '-', '.' and '_'.
  static void normalizeKey(zqtc::string& key);
  // "WYD/", the normalised key, "/" and `record`.
  static zqtc::string recordName(const zqtc::string& key, const char* record);

  // Configures the file layer for the current user's store (WYD_USE_IDENT
  // honoured, levels created) and returns its directory (ASCII).
  static void initialize(const char* hostName, ORVEX::EncodedString& directory);
  // The data file's modification time (seconds since 1970), 0 when there
  // is none; initialises first unless `skipInitialization`.
  static std::int64_t getDataFileTime(const char* hostName, bool skipInitialization,
                                      ORVEX::EncodedString& directory);
  static std::int64_t getDataFileTime(const char* hostName, bool skipInitialization);

  // Reads a profile: true when environment, user and password were all
  // found. Outputs are set (UTF-8) only for records found. With `useLock`
  // the store lock is taken for at most `lockTimeout` ms (91009).
  static bool getProfileValues(const char* key, const char* hostName,
                               ORVEX::EncodedString& environment, ORVEX::EncodedString& user,
                               ORVEX::EncodedString& password, ORVEX::EncodedString& databaseName,
                               bool skipInitialization, std::uint32_t lockTimeout, bool useLock);
  // The entry the connection uses; the same.
  static bool getProfile(const char* key, const char* hostName, ORVEX::EncodedString& environment,
                         ORVEX::EncodedString& user, ORVEX::EncodedString& password,
                         ORVEX::EncodedString& databaseName, bool skipInitialization,
                         std::uint32_t lockTimeout, bool useLock);
  // Reads a profile for listing, without the password, under the store
  // lock (10000 ms; not taken when `useLock` is false: the caller holds it
  // around several reads): true when environment and user were found.
  // Unless `skipConfiguration`, the store is the one of `otherUser` (empty:
  // the current user).
  static bool readProfile(const char* key, const char* hostName, const char* otherUser,
                          ORVEX::EncodedString& environment, ORVEX::EncodedString& user,
                          ORVEX::EncodedString& databaseName, bool skipConfiguration,
                          bool useLock = true);

  // Configures the file layer for the store directory of `otherUser` (empty:
  // the current user) and returns the directory.
  static void configure(const char* otherUser, zqtc::string& directory);
  // Configures the file layer for the store in `directory` as it is.
  static void configureDirectory(const char* directory);

  // A new store key from the system random source and every secret record
  // enciphered under it; the number of records re-enciphered.
  static std::uint32_t changeKey();
  // Removes a stale lock file: the text of what was found.
  static const char* forceUnlock();
  // Raises 91005 with the result's message.
  [[noreturn]] static void throwCallFailed(const StashBoxResult* result);
};

// The store's update lock for one scope: taken in the constructor (when
// `acquire`) with pauses of 2, 4, 8, 16, 32, 32, ... ms for at most
// `timeout` ms (0: one try) while a live process holds it, released by the
// destructor when held. A lock file that is refused (a link, not the
// owner's alone) ends the attempts at once.
class SecureStoreLock {
 public:
  // With `forReading`, a store on a read-only file system, or in a
  // directory that does not exist, is read without the lock
  // (stashbox_lockForReadingWithin): held() is then true too.
  SecureStoreLock(std::uint32_t timeout, bool acquire, bool forReading = false) noexcept;
  ~SecureStoreLock();
  SecureStoreLock(const SecureStoreLock&) = delete;
  SecureStoreLock& operator=(const SecureStoreLock&) = delete;

  bool held() const noexcept { return held_; }
  // Unless held: 91009 when a live process held the lock for the whole
  // time, else 91005 with the store's message (naming the lock file).
  // Called right after the constructor, while that message is the last.
  void requireHeld() const;

 private:
  bool held_ = false;
  bool withoutLock_ = false;         // a reader on a read-only file system
  std::int32_t code_ = STASHBOX_OK;  // of the last attempt
};
