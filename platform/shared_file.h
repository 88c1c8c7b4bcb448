// A small owner-only file that several processes of one user map into
// memory at once (the trace shared memory): opening it, or creating it
// zero-filled, at an exact size.
//
// Paths are NUL-terminated and use '/'. The functions return 0 on success,
// not_owned_by_user, or the system's error number, and may be called from
// any thread. Map the descriptor with map_view of platform/file_mapping.h
// and close it with close_mapped_file.
#pragma once

#include <cstdint>

namespace platform {

// Returned for a file at the path that is not a regular file owned by the
// effective user.
inline constexpr int not_owned_by_user = -2;

// Opens the file `path` for reading and writing. When nothing is there it
// is created as a new file of mode 0600 (`*created` true); a file of
// another size than `size` is emptied and refilled. Either way the file
// then holds exactly `size` bytes, zeros when it was created or refilled.
// A symbolic link at the path is never followed (ELOOP), and a file that
// is not a regular file of the effective user is refused
// (not_owned_by_user) and left as it is. `*descriptor` is -1 on failure.
int open_private_shared_file(const char* path, std::uint64_t size, int* descriptor,
                             bool* created) noexcept;

}  // namespace platform
