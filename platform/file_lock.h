// Whole-file locks between processes: an exclusive lock (or a shared one,
// for readers) that belongs to one open file description (F_OFD_SETLK), so that it is held by the
// process that opened the file, whichever of its threads locks, and disappears when the description
// is closed or the process ends, however it ends.
//
// The locks are advisory: they keep out only processes that ask for them.
// No function waits; callers that wait retry with their own bounded pauses.
// All functions return 0 or the system's error number and may be called
// from any thread.
#pragma once

#include "platform/file.h"

namespace platform {

// Returned by lock_whole_file when another open file description (of this
// or another process) holds a lock on the file.
inline constexpr int file_lock_busy = -3;

// Takes the exclusive lock on the whole of the open file, now: 0, or
// file_lock_busy. Locking a file this description already holds succeeds.
int lock_whole_file(const file_descriptor& file) noexcept;

// Takes a shared lock on the whole of the open file, now: 0, or
// file_lock_busy while another description holds the exclusive lock. A file
// open for reading only can take this one (the exclusive lock needs write
// access); readers share it, and it keeps out lock_whole_file.
int share_whole_file(const file_descriptor& file) noexcept;

// Releases the lock of this description (closing the file releases it too).
int unlock_whole_file(const file_descriptor& file) noexcept;

// Sets `*held` to whether another open file description holds a lock on any
// part of the file, without taking one.
int whole_file_lock_held(const file_descriptor& file, bool* held) noexcept;

}  // namespace platform
