// ORVEX::ObjectStoreFile: the one file of an object store (and the key store
// tool's export and import files), through which every byte is read and
// written and the whole file is locked against other processes
// (docs/key-store-file.md).
//
// Rules the class keeps:
// * It raises nothing: operations answer true or false, a failed operation
//   clears the ok flag and records the system's text of the error, and
//   every later seek, read, write, flush and lock answers false at once
//   until clearError or open.
// * Store files are the user's own: an existing file is opened only when it
//   is a regular file of the effective user that group and others cannot
//   write (never through a symbolic link); a file created here has mode 0600.
//   A refused file is reported by isOwnedByCurrentUser, and the error text
//   says why it was refused. The directory of a store file is checked by
//   checkDirectoryOf (the user's own, no link, others may not write it).
// * An existing file that cannot be opened for writing because the file
//   system is read-only (or the file's mode allows the user only to read) is
//   opened for reading: reads need no write access; writes then fail.
// * The lock is an exclusive lock of the whole file that belongs to the
//   open file (it goes when the file is closed or the process ends); a file
//   open for reading only takes the shared lock, which keeps writers out.
//   Taking it waits for another holder, up to lockWaitMilliseconds (a test
//   program may shorten the wait for the whole process: setLockWait).
// * One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file.h"
#include "zqt/base/string.h"

namespace ORVEX {

class ObjectStoreFile {
 public:
  // Mode bits of open.
  static constexpr std::uint32_t MODE_CREATE = 1;  // create when missing
  static constexpr std::uint32_t MODE_TRUNCATE =
      2;  // delete (a regular file or a link only), then create empty
  static constexpr std::uint32_t MODE_READONLY = 4;  // the existing file, read-only
  // The longest wait for another process's lock.
  static constexpr std::uint32_t lockWaitMilliseconds = 60000;
  // For test programs: the longest wait of every later lock of the
  // process, in place of lockWaitMilliseconds.
  static void setLockWait(std::uint32_t milliseconds) noexcept;

  ObjectStoreFile() noexcept;
  ObjectStoreFile(const ObjectStoreFile&) = delete;
  ObjectStoreFile& operator=(const ObjectStoreFile&) = delete;
  // Unlocks when locked, closes.
  virtual ~ObjectStoreFile();

  // reset, then opens `path` as `mode` says (MODE_READONLY wins over
  // MODE_TRUNCATE, which wins over MODE_CREATE; none of them: the existing
  // file for reading and writing).
  virtual bool open(const char* path, std::uint32_t mode);
  virtual void close();
  // The position from the start of the file.
  virtual bool seek(std::uint64_t offset);
  // All `n` bytes, or false.
  virtual bool write(const void* data, std::size_t n);
  // Exactly `n` bytes; false at the end of the file too.
  virtual bool read(void* buffer, std::size_t n);
  virtual bool isOpen() const noexcept;
  virtual bool isOk() const noexcept;
  virtual void clearError() noexcept;
  // The last error's text (empty when none).
  virtual const char* getErrorText() const noexcept;
  // The file's size; 0 when not ok or when it cannot be had.
  virtual std::uint64_t getSize();
  // Hands the file's data to the disk.
  virtual bool flush();
  virtual bool lock();
  virtual void unlock();
  virtual bool isLocked() const noexcept;
  // False when the last open refused a file that is not the user's own (or
  // that others may write), or when the open file is not the user's.
  virtual bool isOwnedByCurrentUser();
  // False, with the error text naming the directory and the reason, when
  // the directory that holds `path` is a symbolic link, not a directory,
  // another user's, or writable by group or others; isOwnedByCurrentUser is
  // then false.
  virtual bool checkDirectoryOf(const char* path);
  // The key store directory of the user (created when `create`); false when
  // it cannot be had.
  virtual bool getDefaultDirectory(zqtc::string& directory, bool create);
  virtual void reset();
  // Records `code` (0: the calling thread's last error) and clears the ok
  // flag.
  virtual void recordSystemError(int code = 0);

 private:
  void recordError(const char* text) noexcept;
  // The error text of a refused store file at `path`.
  void recordRefusal(const char* path) noexcept;

  platform::file_descriptor file_;
  bool locked_ = false;
  bool ok_ = true;
  bool refusedAsForeign_ = false;  // the last open met a file not the user's own
  bool readOnly_ = false;          // open for reading only
  char errorText_[256] = {};
};

// Locks a file for a scope: created right after lock is called (a lock that
// failed shows through the file's ok flag); unlocks at its end while armed.
class ObjectStoreFileLock {
 public:
  explicit ObjectStoreFileLock(ObjectStoreFile& file) noexcept : file_(&file) {}
  ObjectStoreFileLock(const ObjectStoreFileLock&) = delete;
  ObjectStoreFileLock& operator=(const ObjectStoreFileLock&) = delete;
  ~ObjectStoreFileLock() {
    if (armed_) file_->unlock();
  }
  void disarm() noexcept { armed_ = false; }

 private:
  ObjectStoreFile* file_;
  bool armed_ = true;
};

}  // namespace ORVEX
