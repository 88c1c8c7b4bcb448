// The secure store's file layer: named records (a server list, a user name,
// a password) in the data file of one directory, secret ones enciphered
// under the key of the key file, updates guarded by the lock file. The
// layouts, the key material and the update rules are docs/secure-store.md.
//
// Rules this layer keeps:
// * Flat calls with request structures: a call fills a result (code and
//   the chained messages of the call, newest first, joined by " <-- ") and
//   never raises. Requests and results are allocated by their New call and
//   released by their Free call; texts handed out are owned copies, and
//   texts of a get request are wiped when it is released.
// * One process-wide critical section serialises the record calls and the
//   maintenance calls (stash_box_maintenance.h) from entry until their
//   result is built; the lock calls and the data file time do not take it.
// * Across processes every update runs under the update lock: the tool and
//   the rewrite take it themselves; StashBoxPutRecord takes it for its own
//   duration (waiting at most STASHBOX_LOCK_WAIT_MS) when this process does
//   not hold it. Readers need no lock: the data file is readable at every
//   moment (appends are one write, rewrites are renamed into place).
// * Files and directories must belong to the store owner (the effective
//   user unless StashBoxSetOwner names another); files are created 0600.
//
// The library securestore_files (interfaces/securestore/files/) holds the store's data, key and
// lock files and their records, the update lock, the maintenance calls (rewrite, status, remnants,
// lock removal), the key material settings file.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes.
inline constexpr std::int32_t STASHBOX_OK = 0;
inline constexpr std::int32_t STASHBOX_NOT_FOUND = 1;  // or (read) no data file
inline constexpr std::int32_t STASHBOX_TOO_LONG = 2;
inline constexpr std::int32_t STASHBOX_LOCKED = 3;  // a live process holds the update lock
inline constexpr std::int32_t STASHBOX_LOCK_IN_USE =
    4;  // (remove lock) a live holder: nothing removed
inline constexpr std::int32_t STASHBOX_INVALID_KEY = -1;
inline constexpr std::int32_t STASHBOX_CONFIGURATION = -2;
inline constexpr std::int32_t STASHBOX_FILE_ERROR = -3;
inline constexpr std::int32_t STASHBOX_WRONG_KEY = -5;
inline constexpr std::int32_t STASHBOX_DAMAGED = -6;
inline constexpr std::int32_t STASHBOX_RANDOM_FAILED = -8;
inline constexpr std::int32_t STASHBOX_NO_MEMORY = -9;

// Limits of the format.
inline constexpr std::size_t STASHBOX_KEY_FIELD = 64;
inline constexpr std::size_t STASHBOX_WRITER_INFO = 56;
inline constexpr std::size_t STASHBOX_MAX_PLAIN_TEXT = 32768;
inline constexpr std::size_t STASHBOX_MAX_SECRET_TEXT = 128;
inline constexpr std::uint32_t STASHBOX_LOCK_WAIT_MS = 10000;

// Key used for a record that was read.
inline constexpr std::int32_t STASHBOX_KEY_OF_KEY_FILE = 1;
inline constexpr std::int32_t STASHBOX_DEFAULT_KEY = 2;
inline constexpr std::int32_t STASHBOX_FURTHER_KEY = 3;

struct StashBoxResult {
  std::int32_t code;
  char* message;  // owned; null when the call left no message
};

struct StashBoxGetDetails {
  std::uint8_t noRetry;                           // 0: damaged content is retried
  std::uint8_t writerInfo[STASHBOX_WRITER_INFO];  // of the record found
  std::int32_t keyUsed;  // STASHBOX_KEY_OF_KEY_FILE, _DEFAULT_KEY or _FURTHER_KEY
};

// `key` and `data` are the caller's and must live until the call returns.
struct StashBoxPutRequest {
  const char* key;
  const char* data;        // null: delete the record
  std::uint8_t plaintext;  // 1 plain text, 0 enciphered
  StashBoxResult* result;  // set by the call
};

struct StashBoxGetRequest {
  const char* key;  // the caller's
  StashBoxResult* result;
  char* text;  // owned, set when found
  std::uint8_t plaintext;
  std::uint8_t rawData;
  std::uint8_t* raw;  // owned, for a raw-data record
  std::uint32_t rawLength;
  StashBoxGetDetails* details;
};

// ---- Configuration ----

// Replaces the configuration with copies of the three texts; the owner
// goes back to the effective user.
void StashBoxSetConfiguration(const char* systemName, const char* dataPath,
                              const char* keyPath) noexcept;
// The user the store's files belong to (-1: the effective user) and the
// key material settings file (null: $HOME/.calder/securestore.settings of
// the effective user). Only a privileged process can work for another
// owner.
void StashBoxSetOwner(std::int64_t owner, const char* keyMaterialPath) noexcept;

// ---- Records ----

StashBoxPutRequest* StashBoxPutRecordNew() noexcept;
void StashBoxPutRecordFree(StashBoxPutRequest* request) noexcept;
// Writes (data given) or deletes the record of the request's key.
void StashBoxPutRecord(StashBoxPutRequest* request) noexcept;
// Writes and deletes the records of `count` requests as one update: every
// request is checked before anything is written, the new records go to the
// file in one write, and a reader sees either none or all of them. Each
// request's result holds 0, or 1 for a deletion that found nothing; a
// failure of the update is the result of every request. Returns the code
// of the update.
std::int32_t StashBoxPutRecords(StashBoxPutRequest* const* requests, std::size_t count) noexcept;
// Checks `count` requests as StashBoxPutRecords does before it writes
// anything (key rules, lengths), and writes nothing: for a caller whose
// update takes several calls, so that none of them starts while a later
// one would be refused. Each result holds 0 or the failure; returns it.
std::int32_t StashBoxCheckRecords(StashBoxPutRequest* const* requests, std::size_t count) noexcept;

// Does beforehand what the first enciphered write of a process spends most
// of a second on (filling the pseudo-random generator). A caller that takes
// the update lock itself calls it first, so that the lock is held only for
// the update and other processes do not wait out their timeout behind it.
void StashBoxPrepareUpdate() noexcept;

StashBoxGetRequest* StashBoxGetRecordNew() noexcept;
void StashBoxGetRecordFree(StashBoxGetRequest* request) noexcept;
// Reads the record of the request's key.
void StashBoxGetRecord(StashBoxGetRequest* request) noexcept;
// Reads the records of `count` requests from one reading of the file.
// Each result holds 0 found, 1 not found, or the failure of the reading;
// returns the code of the reading (0 when it succeeded).
std::int32_t StashBoxGetRecords(StashBoxGetRequest* const* requests, std::size_t count) noexcept;

// The data file's modification time in seconds since 1970; 0 when the
// configuration is incomplete or the file cannot be examined.
std::int64_t stashbox_getDataFileTime() noexcept;
// Whether the key file of the configuration exists.
bool stashbox_keyFileExists() noexcept;

// ---- The update lock ----

// True when the update lock was taken (stashbox_lockAcquire gave 0).
bool StashBoxTryLock() noexcept;
// Releases the update lock: stashbox_lockRemove's code.
std::int32_t StashBoxReleaseLock() noexcept;
// Takes the update lock once: 0, STASHBOX_LOCKED (with the holder in the
// message), STASHBOX_FILE_ERROR, STASHBOX_DAMAGED (the lock file of a live
// holder is not complete yet).
std::int32_t stashbox_lockAcquire() noexcept;
// Tries to take the update lock with pauses of 2, 4, 8, 16, 32, 32, ... ms
// until `timeoutMs` have passed (0: one try): 0 when it was taken; else the
// code of the last attempt (its message in stashbox_lastMessage):
// STASHBOX_LOCKED or STASHBOX_DAMAGED when a live process held it for the
// whole time, any other code (a lock file that is a link or not the
// owner's alone) at once, without waiting.
std::int32_t stashbox_lockAcquireWithin(std::uint32_t timeoutMs) noexcept;
// For a reader: as stashbox_lockAcquireWithin, except where no lock file
// can be made: on a read-only file system, where nothing can be written
// through the store's path either, and in a store directory that does not
// exist, which holds no store to lock. There the lock file, when one exists
// and a live process locks it (a writer through another mount of the same
// files), is waited for as a holder is; otherwise the result is 0 with
// `*withoutLock` set: the reader goes on holding nothing, and releases
// nothing.
std::int32_t stashbox_lockForReadingWithin(std::uint32_t timeoutMs, bool* withoutLock) noexcept;
// Removes the lock file this process holds, or a stale one; refuses one
// that a live process holds. 0, or STASHBOX_FILE_ERROR ("Unable to remove
// lock file ...; error code 2" when there is none).
std::int32_t stashbox_lockRemove() noexcept;
// Whether this process holds the update lock.
bool stashbox_holdsLock() noexcept;

// The messages of the calls since the last result, for callers of calls
// that build no result (StashBoxRemoveRemnants); cleared by the next
// result.
const char* stashbox_lastMessage() noexcept;
