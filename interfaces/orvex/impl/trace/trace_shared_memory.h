// TraceSharedMemory: the library's side of the trace shared memory, a small
// file through which a trace configuration program outside this system
// changes the client trace of processes already running.
//
// The file: exactly 26656 bytes, little-endian 32-bit fields.
//   header (256 bytes)  0 change counter (written only by the configuration
//                         program; 0 in a new file), 4 size (26656),
//                         8 initialised (1), 12 and 16 set to 1 at
//                         initialisation, 20 lock word (0), 24-255 zero
//   slot n (0 to 99) at 256 + 264 * n:
//                       0 process id (written by the configuration program),
//                       4 seen counter (the change counter this process saw
//                         last; written by the library),
//                       8 flags, 256 bytes: a NUL-terminated TraceFlags
//                         text; one that begins with "R" means: take the
//                         settings from the environment and the store
//
// Rules this class keeps:
// * The file is the user's own: "<name>.shm" in the user's private
//   directory (platform/directory.h), created owner-only (0600) and
//   zero-filled when missing or of another size; a symbolic link is never
//   followed and a file of another user is never used.
// * The library only reads the change counter and the slots' process ids
//   and flags, and writes the header at initialisation and the seen
//   counter of its own slot. It takes no lock across processes: the
//   configuration program writes a slot before it changes the counter.
//   Every read stays inside the mapping; a flags field without a NUL is
//   read as its 256 bytes.
// * One object per runtime. attach and detach are not synchronised with
//   the other operations; the checks (hasChanged, getFlags, acknowledge)
//   may run on any thread, and lock/unlock (a spin lock) keep two threads
//   from applying the same change twice.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "basisclient/synchronization/spin_lock.h"
#include "zqt/base/string.h"

namespace ORVEX {

class TraceSharedMemory {
 public:
  static constexpr std::uint32_t FILE_SIZE = 26656;
  static constexpr std::uint32_t HEADER_SIZE = 256;
  static constexpr std::uint32_t SLOT_COUNT = 100;
  static constexpr std::uint32_t SLOT_SIZE = 264;
  static constexpr std::uint32_t FLAGS_SIZE = 256;

  // Header and slot field offsets.
  static constexpr std::uint32_t CHANGE_COUNTER_OFFSET = 0;
  static constexpr std::uint32_t SIZE_OFFSET = 4;
  static constexpr std::uint32_t INITIALISED_OFFSET = 8;
  static constexpr std::uint32_t SLOT_PROCESS_ID_OFFSET = 0;
  static constexpr std::uint32_t SLOT_SEEN_COUNTER_OFFSET = 4;
  static constexpr std::uint32_t SLOT_FLAGS_OFFSET = 8;

  // Not attached; the process id for the slot search is this process's.
  TraceSharedMemory() noexcept;
  // Detaches.
  ~TraceSharedMemory();
  TraceSharedMemory(const TraceSharedMemory&) = delete;
  TraceSharedMemory& operator=(const TraceSharedMemory&) = delete;

  // Attaches to "<name>.shm" in the user's private directory ($HOME/.calder).
  // Raises zqtc::exception: ERR_ORVEX_TRACESHM_ALREADY_ATTACHED when
  // attached (the attachment stays), ERR_ORVEX_TRACESHM_CANNOT_OPEN_FILE
  // with the parameters file, sysrc and sysmsg when the directory or the
  // file cannot be had (a file of another user or a symbolic link among
  // them), ERR_SYS_MEMORYMAP_OPEN_ERR when mapping fails.
  void attach(const char* name);
  // The same for the file at `path`.
  void attachFile(const char* path);
  // Releases the mapping and forgets the slot; nothing when not attached.
  void detach() noexcept;

  bool isAttached() const noexcept { return header_ != nullptr; }
  // The path of the file, empty before the first attach.
  const zqtc::string& path() const noexcept { return path_; }

  // Attached and the change counter differs from the one last
  // acknowledged.
  bool hasChanged() const noexcept;
  // The change counter; 0 when not attached.
  std::uint32_t changeCounter() const noexcept;
  // The index of this process's slot, the lowest whose process id is this
  // process's (remembered once found); -1 when not attached, for process id
  // 0, or when no slot matches (the next call searches again).
  std::int32_t getOwnSlot() noexcept;
  // Copies the own slot's flags text into `flags` (NUL-terminated); false,
  // with an empty text, without a slot.
  bool getFlags(char (&flags)[FLAGS_SIZE + 1]) noexcept;
  // Takes `counter` as seen: here and in the own slot, if any. The caller
  // passes the change counter it read before the slot's flags, so that a
  // change made after that read is still seen by the next check.
  void acknowledge(std::uint32_t counter) noexcept;

  void lock() noexcept { lock_.lock(); }
  void unlock() noexcept { lock_.unlock(); }

  // For tests: the process id the slot search looks for.
  void setProcessIdForTesting(std::uint32_t processId) noexcept { processId_ = processId; }

 private:
  unsigned char* header_ = nullptr;  // the mapped file, or null
  std::atomic<std::int32_t> ownSlot_{-1};
  std::atomic<std::uint32_t> lastSeen_{0};
  std::uint32_t processId_;
  Synchronization::SpinLock lock_;
  zqtc::string path_;
};

}  // namespace ORVEX
