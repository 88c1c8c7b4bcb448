// Test double of the file calls of the system call table: while the object
// lives, write, read, fsync, ftruncate, rename, unlink and open go through
// versions that pass each call on to the function in use before, unless the
// test scripted a fault for it:
// * a short write: every write moves at most limit_writes bytes;
// * interruptions: the next N writes or reads fail with EINTR, having moved
//   nothing;
// * a full disk: writes take set_disk_space more bytes; the write that
//   reaches the end moves the part that fits (a short write), every later
//   one fails with ENOSPC until the space is raised again;
// * failing calls: every fsync, ftruncate, rename, unlink or open fails
//   with a given error number and does nothing.
// It also records what was asked for: the bytes written and the size of
// every ftruncate. Descriptors 0, 1 and 2 pass untouched, so that the
// test's own output is not disturbed.
//
// One object at a time; install it before the threads it tests start. The
// calls may then come from any thread.
#pragma once

#include <errno.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/system_calls.h"
#include "platform/testing/scoped_system_call.h"

namespace platform {

class ScopedFileFaults {
 public:
  enum class failing_call { open, fsync, ftruncate, rename, unlink, count };

  ScopedFileFaults() noexcept = default;
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

  // Every write moves at most `bytes` (0: as many as asked for).
  void limit_writes(std::size_t bytes) {
    const std::lock_guard<std::mutex> guard(mutex_);
    write_limit_ = bytes;
  }
  void interrupt_writes(int count) {
    const std::lock_guard<std::mutex> guard(mutex_);
    interrupted_writes_ = count;
  }
  void interrupt_reads(int count) {
    const std::lock_guard<std::mutex> guard(mutex_);
    interrupted_reads_ = count;
  }
  // The bytes the disk takes from now on; unlimited_disk() lifts the limit.
  void set_disk_space(std::uint64_t bytes) {
    const std::lock_guard<std::mutex> guard(mutex_);
    space_ = bytes;
  }
  void unlimited_disk() { set_disk_space(kUnlimited); }
  // Every call of `call` fails with `error` (0: passes again).
  void fail(failing_call call, int error) {
    const std::lock_guard<std::mutex> guard(mutex_);
    errors_[static_cast<std::size_t>(call)] = error;
  }

  // The bytes that writes moved.
  std::uint64_t bytes_written() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return written_;
  }
  // The size of every ftruncate asked for, failed ones included, in order.
  std::vector<std::uint64_t> truncations() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return truncations_;
  }

 private:
  static constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

  // The error scripted for `call`, 0 for none.
  static int error_of(failing_call call) {
    const std::lock_guard<std::mutex> guard(active_->mutex_);
    return active_->errors_[static_cast<std::size_t>(call)];
  }
  static int fails(int error) {
    errno = error;
    return -1;
  }

  static ssize_t write(int descriptor, const void* data, std::size_t size) noexcept {
    if (descriptor <= 2) return active_->write_.previous()(descriptor, data, size);
    std::size_t allowed = size;
    {
      const std::lock_guard<std::mutex> guard(active_->mutex_);
      if (active_->interrupted_writes_ > 0) {
        --active_->interrupted_writes_;
        return fails(EINTR);
      }
      if (active_->space_ == 0 && size > 0) return fails(ENOSPC);
      if (active_->write_limit_ != 0 && allowed > active_->write_limit_) {
        allowed = active_->write_limit_;
      }
      if (allowed > active_->space_) allowed = static_cast<std::size_t>(active_->space_);
    }
    const ssize_t n = active_->write_.previous()(descriptor, data, allowed);
    if (n > 0) {
      const std::lock_guard<std::mutex> guard(active_->mutex_);
      active_->written_ += static_cast<std::uint64_t>(n);
      if (active_->space_ != kUnlimited) active_->space_ -= static_cast<std::uint64_t>(n);
    }
    return n;
  }
  static ssize_t read(int descriptor, void* area, std::size_t size) noexcept {
    if (descriptor > 2) {
      const std::lock_guard<std::mutex> guard(active_->mutex_);
      if (active_->interrupted_reads_ > 0) {
        --active_->interrupted_reads_;
        return fails(EINTR);
      }
    }
    return active_->read_.previous()(descriptor, area, size);
  }
  static int open(const char* path, int flags, mode_t mode) noexcept {
    if (const int error = error_of(failing_call::open); error != 0) return fails(error);
    return active_->open_.previous()(path, flags, mode);
  }
  static int fsync(int descriptor) noexcept {
    if (const int error = error_of(failing_call::fsync); error != 0) return fails(error);
    return active_->fsync_.previous()(descriptor);
  }
  static int ftruncate(int descriptor, off_t size) noexcept {
    {
      const std::lock_guard<std::mutex> guard(active_->mutex_);
      active_->truncations_.push_back(static_cast<std::uint64_t>(size));
    }
    if (const int error = error_of(failing_call::ftruncate); error != 0) return fails(error);
    return active_->ftruncate_.previous()(descriptor, size);
  }
  static int rename(const char* from, const char* to) noexcept {
    if (const int error = error_of(failing_call::rename); error != 0) return fails(error);
    return active_->rename_.previous()(from, to);
  }
  static int unlink(const char* path) noexcept {
    if (const int error = error_of(failing_call::unlink); error != 0) return fails(error);
    return active_->unlink_.previous()(path);
  }

  static inline ScopedFileFaults* active_ = nullptr;

  // Makes this object the active one before the replacements go in, and
  // forgets it after they are out.
  struct Activation {
    explicit Activation(ScopedFileFaults* faults) noexcept { active_ = faults; }
    ~Activation() { active_ = nullptr; }
  } activation_{this};

  mutable std::mutex mutex_;
  std::size_t write_limit_ = 0;
  int interrupted_writes_ = 0;
  int interrupted_reads_ = 0;
  std::uint64_t space_ = kUnlimited;
  int errors_[static_cast<std::size_t>(failing_call::count)] = {};
  std::uint64_t written_ = 0;
  std::vector<std::uint64_t> truncations_;

  // Installed last, after the state above is ready; put back first.
  ScopedSystemCall<system_call_table::write_function> write_{system_calls().write, &write};
  ScopedSystemCall<system_call_table::read_function> read_{system_calls().read, &read};
  ScopedSystemCall<system_call_table::open_function> open_{system_calls().open, &open};
  ScopedSystemCall<system_call_table::fsync_function> fsync_{system_calls().fsync, &fsync};
  ScopedSystemCall<system_call_table::ftruncate_function> ftruncate_{system_calls().ftruncate,
                                                                     &ftruncate};
  ScopedSystemCall<system_call_table::rename_function> rename_{system_calls().rename, &rename};
  ScopedSystemCall<system_call_table::unlink_function> unlink_{system_calls().unlink, &unlink};
};

}  // namespace platform
