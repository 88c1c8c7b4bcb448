// Maintenance of the secure store's files: the rewrite that compacts the
// data file and, with a new key, re-enciphers every secret record and
// replaces the key file; the status listing of the records; the removal
// of what an interrupted re-keying leaves; and the removal of a lock file.
//
// Conventions of stash_box.h: requests built by New and released by Free,
// result codes with chained messages, the process-wide critical section
// from entry to result, and the update lock. A rewrite writes the new data
// file beside the old one and renames it into place, so that readers see
// the old records or the new ones, never a part (docs/secure-store.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/securestore/files/stash_box.h"

struct StashBoxRewriteRequest {
  const std::uint8_t* extraKey;  // 24 bytes tried after the current and the default key, or null
  const std::uint8_t* newKey;    // 24 bytes to re-encipher under, or null to compact
  // 1: a repair the user asked for: an incomplete record the data file ends
  // in is removed (a note in the result's message tells). 0: the rewrite
  // refuses while there is one.
  std::uint8_t removeIncomplete;
  StashBoxResult* result;
  std::uint32_t plainTextCount;
  std::uint32_t reencipheredCount;
  std::uint32_t unconvertibleCount;
  std::uint8_t removedIncomplete;  // set when the repair removed one
};

// Kinds of a status entry.
inline constexpr std::int32_t STASHBOX_KIND_PLAIN_TEXT = 1;
inline constexpr std::int32_t STASHBOX_KIND_ENCIPHERED_TEXT = 2;
inline constexpr std::int32_t STASHBOX_KIND_PLAIN_RAW = 3;
inline constexpr std::int32_t STASHBOX_KIND_ENCIPHERED_RAW = 4;
inline constexpr std::int32_t STASHBOX_KIND_UNKNOWN_KEY = 5;
inline constexpr std::int32_t STASHBOX_KIND_UNREADABLE = 6;

struct StashBoxStatusEntry {
  char* key;  // owned; trailing blanks cut, bytes of 0x80 and above shown as '#'
  std::int32_t kind;
  std::int64_t writeTime;  // seconds since 1970
};

struct StashBoxStatusRequest {
  StashBoxResult* result;
  char* dataFileName;  // owned
  char* keyFileName;   // owned
  std::uint32_t activeCount;
  std::uint32_t deletedCount;
  StashBoxStatusEntry* entries;  // activeCount entries in file order, owned
  // The data file ends in an incomplete record (a part of the store is
  // missing), at this file position.
  std::uint8_t incompleteRecord;
  std::uint64_t incompleteOffset;
};

struct StashBoxRemoveLockRequest {
  StashBoxResult* result;
};

StashBoxRewriteRequest* StashBoxRewriteRequestNew() noexcept;
void StashBoxRewriteRequestFree(StashBoxRewriteRequest* request) noexcept;
// Compacts the store, and with a new key re-keys it. Takes the update lock
// once (no waiting) unless this process holds it already (it is then kept).
// Secret records that no key deciphers are copied unchanged by a
// compaction; a re-keying refuses while there is one (STASHBOX_WRONG_KEY),
// so that no store holds records under a key file that is gone.
void StashBoxRewrite(StashBoxRewriteRequest* request) noexcept;

StashBoxStatusRequest* StashBoxStatusRequestNew() noexcept;
void StashBoxStatusRequestFree(StashBoxStatusRequest* request) noexcept;
// The file names, the counts and one entry per active record (those that
// cannot be read are listed with their kind); a store without data file
// has none (result 0).
void StashBoxGetStatus(StashBoxStatusRequest* request) noexcept;

// Under the update lock (taken once): puts the key backup back as the key
// file when records of the data file still need its key, else deletes it;
// deletes a data backup and the new files of an interrupted rewrite.
// Returns 0 or the lock's code; builds no result (its messages stay in
// stashbox_lastMessage until the next result).
std::int32_t StashBoxRemoveRemnants() noexcept;

StashBoxRemoveLockRequest* StashBoxRemoveLockRequestNew() noexcept;
void StashBoxRemoveLockRequestFree(StashBoxRemoveLockRequest* request) noexcept;
// Removes the lock file unless a live process holds it: 0 there was none,
// STASHBOX_LOCKED a complete stale lock file was removed, STASHBOX_DAMAGED
// an incomplete one was removed, STASHBOX_LOCK_IN_USE a live process holds
// the lock (nothing removed), other codes otherwise.
void StashBoxRemoveLock(StashBoxRemoveLockRequest* request) noexcept;
