// The update lock: the lock file held by an open-file-description lock
// (docs/secure-store.md, "Lock file and update lock").
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "interfaces/securestore/files/store_files_internal.h"
#include "interfaces/securestore/runtime/runtime_threads.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/mutex.h"
#include "platform/os_thread.h"
#include "platform/owned_file.h"
#include "platform/time_conversion.h"

namespace stashbox_internal {

namespace {

constexpr char kLockMagic[] = "StashBoxLock";  // 12 bytes
constexpr int kAttempts = 10;

// The lock file this process holds, and what it is.
platform::Mutex g_heldLock;
platform::file_descriptor g_held;
platform::file_facts g_heldFacts;
char g_heldPath[PATH_MAX] = "";

void lockContent(std::uint8_t* content) noexcept {
  std::memcpy(content, kLockMagic, 12);
  content[12] = 1;
  content[13] = 1;  // update
  writerInfo(content + 14);
}

// The open file is the one at `path`.
bool stillAtPath(const platform::file_descriptor& file, const char* path,
                 platform::file_facts* facts) noexcept {
  platform::file_facts atPath;
  return platform::open_file_facts(file, facts) == 0 && platform::path_facts(path, &atPath) == 0 &&
         platform::same_file(*facts, atPath);
}

void trimmed(const std::uint8_t* field, std::size_t width, char* out) noexcept {
  std::size_t length = width;
  while (length > 0 && field[length - 1] == ' ') --length;
  std::memcpy(out, field, length);
  out[length] = '\0';
}

// STASHBOX_LOCKED with the holder's details, or STASHBOX_DAMAGED when the
// lock file is not complete.
std::int32_t describeHolder(const platform::file_descriptor& file, const char* path) noexcept {
  std::uint8_t content[kLockFileSize + 1];
  std::size_t got = 0;
  platform::seek_file(file, 0, platform::seek_origin::start);
  platform::read_fully(file, content, sizeof content, &got);
  if (got != kLockFileSize) {
    setMessage("Lockfile at \"%s\" has unexpected length %d instead of %d", path,
               static_cast<int>(got), static_cast<int>(kLockFileSize));
    return STASHBOX_DAMAGED;
  }
  if (std::memcmp(content, kLockMagic, 12) != 0 || content[12] != 1) {
    setMessage("Lockfile at \"%s\" has unexpected content", path);
    return STASHBOX_DAMAGED;
  }
  std::int64_t since = 0;
  for (int i = 0; i < 8; ++i)
    since = static_cast<std::int64_t>(static_cast<std::uint64_t>(since) << 8 | content[14 + i]);
  char user[25], host[25], time[64] = "";
  trimmed(content + 22, 24, user);
  trimmed(content + 46, 24, host);
  platform::broken_down_time utc;
  if (platform::utc_time_of(since, &utc) == 0) {
    std::snprintf(time, sizeof time, "%04d-%02d-%02d  %02d:%02d:%02d  UTC", utc.year + 1900,
                  utc.month + 1, utc.day, utc.hour, utc.minute, utc.second);
  }
  setMessage(
      "Update of the secure storage is locked for %s by user \"%s\" from host \"%s\" since "
      "\"%s\"",
      content[13] == 0 ? "read" : "update", user, host, time);
  return STASHBOX_LOCKED;
}

// Writes this process's content into the locked file and keeps it.
std::int32_t hold(platform::file_descriptor file, const char* path, bool created) noexcept {
  std::uint8_t content[kLockFileSize];
  lockContent(content);
  int rc = platform::write_at(file, 0, content, sizeof content);
  if (rc == 0 && !created) rc = platform::resize_file(file, kLockFileSize);
  if (rc == 0) rc = platform::sync_file(file);
  platform::file_facts facts;
  if (rc == 0 && !stillAtPath(file, path, &facts)) rc = ENOENT;
  if (rc != 0) {
    setMessage("Unable to write content to lockfile \"%s\"", path);
    if (created) platform::delete_file(path);
    return STASHBOX_FILE_ERROR;
  }
  g_held = std::move(file);
  g_heldFacts = facts;
  std::snprintf(g_heldPath, sizeof g_heldPath, "%s", path);
  return STASHBOX_OK;
}

// A reader on a read-only file system, or of a directory that does not
// exist (which holds no store to lock): STASHBOX_LOCKED while a live
// process locks the lock file that is there, else 0 with `*withoutLock`.
std::int32_t readWithoutLock(const char* path, bool* withoutLock) noexcept {
  platform::file_descriptor file;
  const int opened =
      platform::open_owned_file(path, platform::owned_file_access::read, owner(), &file);
  bool held = false;
  if (opened == 0 && platform::whole_file_lock_held(file, &held) == 0 && held) {
    return describeHolder(file, path);
  }
  if (opened != 0 && opened != ENOENT) {
    setMessage(
        "Lockfile at \"%s\" is refused: it is a link or does not belong to the store's "
        "owner alone",
        path);
    return STASHBOX_FILE_ERROR;
  }
  *withoutLock = true;
  return STASHBOX_OK;
}

// Takes the lock; a reader (`withoutLock` given) on a read-only file system
// or of a missing directory may go on without it.
std::int32_t acquire(const char* path, bool* withoutLock) noexcept {
  if (g_held.is_open()) {
    setMessage("The update lock \"%s\" is held by this process already", path);
    return STASHBOX_FILE_ERROR;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    platform::file_descriptor file;
    int rc = platform::create_owned_file(path, owner(), &file);
    if ((rc == EROFS || rc == ENOENT) && withoutLock != nullptr) {
      return readWithoutLock(path, withoutLock);
    }
    const bool created = rc == 0;
    if (rc == EEXIST) {
      rc = platform::open_owned_file(path, platform::owned_file_access::read_write, owner(), &file);
      if (rc == ENOENT) continue;
    }
    if (rc == platform::not_owned_by_user || rc == ELOOP) {
      setMessage(
          "Lockfile at \"%s\" is refused: it is a link or does not belong to the store's "
          "owner alone",
          path);
      return STASHBOX_FILE_ERROR;
    }
    if (rc != 0) {
      setMessage("Unable to open \"%s\" for write%s", path,
                 rc == EROFS ? " (the file system is read-only)" : "");
      return STASHBOX_FILE_ERROR;
    }
    const int locked = platform::lock_whole_file(file);
    if (locked == platform::file_lock_busy) {
      // A live process holds it (or took it between our open and lock).
      if (created) continue;
      return describeHolder(file, path);
    }
    if (locked != 0) {
      setMessage("System call 'fcntl(F_OFD_SETLK)' failed with error code %d", locked);
      if (created) platform::delete_file(path);
      return STASHBOX_FILE_ERROR;
    }
    // Locked: a file just made, or a stale one whose holder ended. It counts
    // only while it is still the file at the path.
    platform::file_facts facts;
    if (!stillAtPath(file, path, &facts)) continue;
    return hold(std::move(file), path, created);
  }
  setMessage("Unable to take the update lock \"%s\"", path);
  return STASHBOX_FILE_ERROR;
}

std::int32_t removeLock(const char* path) noexcept {
  if (g_held.is_open()) {
    platform::file_facts facts;
    std::int32_t rc = STASHBOX_OK;
    // Removed while still locked, so that no other process takes over the
    // file in between.
    if (stillAtPath(g_held, g_heldPath, &facts)) {
      if (const int removed = platform::delete_file(g_heldPath); removed != 0) {
        setMessage("Unable to remove lock file \"%s\"; error code %d", g_heldPath, removed);
        rc = STASHBOX_FILE_ERROR;
      }
    } else {
      setMessage("Unable to remove lock file \"%s\"; error code %d", g_heldPath, ENOENT);
      rc = STASHBOX_FILE_ERROR;
    }
    platform::unlock_whole_file(g_held);
    g_held.close();
    g_heldPath[0] = '\0';
    return rc;
  }
  platform::file_descriptor file;
  const int opened =
      platform::open_owned_file(path, platform::owned_file_access::read_write, owner(), &file);
  if (opened != 0) {
    setMessage("Unable to remove lock file \"%s\"; error code %d", path,
               opened == platform::not_owned_by_user ? EPERM : opened);
    return STASHBOX_FILE_ERROR;
  }
  if (platform::lock_whole_file(file) != 0) {
    setMessage("Lock file \"%s\" is held by a running process; it is not removed", path);
    return STASHBOX_FILE_ERROR;
  }
  platform::file_facts facts;
  if (!stillAtPath(file, path, &facts)) {
    setMessage("Unable to remove lock file \"%s\"; error code %d", path, ENOENT);
    return STASHBOX_FILE_ERROR;
  }
  if (const int removed = platform::delete_file(path); removed != 0) {
    setMessage("Unable to remove lock file \"%s\"; error code %d", path, removed);
    return STASHBOX_FILE_ERROR;
  }
  return STASHBOX_OK;
}

}  // namespace

bool holdsLock() noexcept {
  g_heldLock.lock();
  const bool held = g_held.is_open();
  g_heldLock.unlock();
  return held;
}

// Inspects and removes the lock file for StashBoxRemoveLock.
std::int32_t removeStaleLock(const char* path) noexcept {
  g_heldLock.lock();
  std::int32_t rc = STASHBOX_OK;
  if (g_held.is_open()) {
    rc = removeLock(path);
  } else {
    platform::file_descriptor file;
    const int opened =
        platform::open_owned_file(path, platform::owned_file_access::read_write, owner(), &file);
    if (opened == ENOENT) {
      rc = STASHBOX_OK;
    } else if (opened != 0) {
      setMessage("Unable to open \"%s\" for write", path);
      rc = STASHBOX_FILE_ERROR;
    } else if (platform::lock_whole_file(file) != 0) {
      describeHolder(file, path);
      setMessage("Lock file \"%s\" is held by a running process; it is not removed", path);
      rc = STASHBOX_LOCK_IN_USE;
    } else {
      platform::file_facts facts;
      rc = describeHolder(file, path);
      if (stillAtPath(file, path, &facts)) platform::delete_file(path);
    }
  }
  g_heldLock.unlock();
  return rc;
}

}  // namespace stashbox_internal

using namespace stashbox_internal;

namespace {

std::int32_t acquireOnce(bool* withoutLock) noexcept {
  enterSection();
  FileNames local;
  std::int32_t rc = buildNames(&local);
  if (rc == STASHBOX_OK) {
    g_heldLock.lock();
    rc = acquire(local.lock, withoutLock);
    g_heldLock.unlock();
  }
  leaveSection();
  return rc;
}

std::int32_t acquireWithin(std::uint32_t timeoutMs, bool* withoutLock) noexcept {
  const std::uint64_t perMillisecond = platform::counter_frequency() / 1000;
  const std::uint64_t start = platform::monotonic_counter() / perMillisecond;
  std::uint32_t pause = 1;
  for (;;) {
    const std::int32_t rc = acquireOnce(withoutLock);
    if (rc == STASHBOX_OK) {
      // The attempts that found the lock taken leave no message behind.
      enterSection();
      clearMessages();
      leaveSection();
      return rc;
    }
    // Only a live holder (its lock file complete or still being written)
    // is worth waiting for; a lock file that is refused stays refused.
    if (rc != STASHBOX_LOCKED && rc != STASHBOX_DAMAGED) return rc;
    if (pause < 32) pause *= 2;
    platform::sleep_milliseconds(pause);
    if (platform::monotonic_counter() / perMillisecond > start + timeoutMs) return rc;
  }
}

}  // namespace

std::int32_t stashbox_lockAcquire() noexcept { return acquireOnce(nullptr); }

bool StashBoxTryLock() noexcept { return stashbox_lockAcquire() == STASHBOX_OK; }

std::int32_t stashbox_lockAcquireWithin(std::uint32_t timeoutMs) noexcept {
  return acquireWithin(timeoutMs, nullptr);
}

std::int32_t stashbox_lockForReadingWithin(std::uint32_t timeoutMs, bool* withoutLock) noexcept {
  *withoutLock = false;
  return acquireWithin(timeoutMs, withoutLock);
}

std::int32_t stashbox_lockRemove() noexcept {
  enterSection();
  FileNames local;
  std::int32_t rc = buildNames(&local);
  if (rc == STASHBOX_OK) {
    g_heldLock.lock();
    rc = removeLock(local.lock);
    g_heldLock.unlock();
  }
  leaveSection();
  return rc;
}

std::int32_t StashBoxReleaseLock() noexcept { return stashbox_lockRemove(); }

bool stashbox_holdsLock() noexcept { return holdsLock(); }
