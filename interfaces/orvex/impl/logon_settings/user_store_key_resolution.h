// The connection's resolution of a user-store key (connect property KEY)
// into server list, user, password and database name, read from the
// current user's secure store, with the runtime's cache of the last
// resolved profile.
//
// Rules this file keeps:
// * The cache holds one entry (store directory, key, the four values and
//   the data file's modification time) and is replaced whole by every
//   successful store read, cleared when that replacement fails. A later
//   resolution takes the cached values when the data file exists, is not
//   newer than the cached time, and directory and key are the same (same
//   bytes); the user store tool moves the data file's time forward by at
//   least a second on every update, so that the comparison notices every
//   change.
// * Resolutions of all connections of a runtime are serialised by the
//   cache's lock (the runtime's lock for this purpose).
// * The clear password lies in memory only in the connection's copy, which
//   its reconnect needs: the cache keeps it masked (XORed with random bytes
//   drawn when the entry is made, kept beside it), unmasks it straight into
//   the connection's value on a hit, and wipes both when the entry is
//   replaced or the cache ends. The masking keeps the password out of what
//   a search of the process's memory or a core file finds; whoever reads
//   both masked bytes and mask reads the password, as he reads the
//   connection's copy. When no random bytes can be had, nothing is cached.
#pragma once

#include <cstdint>

#include "basisclient/synchronization/system_mutex.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/vector.h"

namespace ORVEX {

class ConnectProperties;
class ConnectionItem;
class Error;

// The last resolved profile of a runtime.
class UserStoreProfileCache {
 public:
  explicit UserStoreProfileCache(zqtc::allocator& allocator) noexcept;
  ~UserStoreProfileCache();
  UserStoreProfileCache(const UserStoreProfileCache&) = delete;
  UserStoreProfileCache& operator=(const UserStoreProfileCache&) = delete;

  Synchronization::SystemMutex& lock() noexcept { return lock_; }
  // Whether an entry is held (under the lock).
  bool valid() const noexcept { return valid_; }
  // Empties the entry (under the lock).
  void clear() noexcept;

 private:
  friend class UserStoreKeyResolution;
  Synchronization::SystemMutex lock_;
  bool valid_ = false;
  EncodedString directory_;
  EncodedString key_;
  EncodedString serverList_;
  EncodedString userName_;
  zqtc::vector<std::uint8_t> maskedPassword_;  // the UTF-8 bytes XOR passwordMask_
  zqtc::vector<std::uint8_t> passwordMask_;
  EncodedString databaseName_;
  std::int64_t time_ = 0;
};

// The fields of a connection that a resolution fills.
struct ConnectionLogonValues {
  explicit ConnectionLogonValues(zqtc::allocator& allocator) noexcept
      : serverList(allocator), userName(allocator), password(allocator), databaseName(allocator) {}
  EncodedString serverList;    // ASCII
  EncodedString userName;      // UTF-8
  EncodedString password;      // UTF-8
  EncodedString databaseName;  // ASCII
};

// What the connection hands to a resolution.
struct UserStoreKeyContext {
  ConnectProperties& properties;   // VIRTUALHOSTNAME read, CURRENTUSER set
  const char* runtimeHostName;     // the runtime's configured host name
  std::uint32_t connectTimeoutMs;  // the connect timeout
  bool lockUserStoreOnKeyRead;     // whether the read takes the store's lock
  UserStoreProfileCache& cache;    // the runtime's
  Error& error;                    // the connection's error list
  const ConnectionItem& item;      // the connection, for the error trace
};

class UserStoreKeyResolution {
 public:
  // The results of resolve.
  static constexpr std::int32_t RESOLVED = 0;
  static constexpr std::int32_t REFUSED = 1;         // runtime error 45
  static constexpr std::int32_t NOT_RESOLVED = 100;  // runtime error 46 (or 45)
  // The least time the store read may wait for the store's lock.
  static constexpr std::uint32_t MINIMUM_LOCK_TIMEOUT_MS = 10000;

  // Resolves `key` into `values`: RESOLVED, REFUSED for the key "SQLOPT"
  // (the store is not touched), NOT_RESOLVED when the profile is missing,
  // incomplete or unreadable, with the error recorded in the context's
  // error list.
  static std::int32_t resolve(const char* key, UserStoreKeyContext& context,
                              ConnectionLogonValues& values) noexcept;

  // The host name of the resolution: TESSANLOCALHOST when set and not
  // empty, else VIRTUALHOSTNAME, else the runtime's host name.
  static const char* hostName(const ConnectProperties& properties,
                              const char* runtimeHostName) noexcept;
};

}  // namespace ORVEX
