// Files read and written through the template library's file streams:
// opening by access kind and syncing (their positioning is seek_file of
// file.h).
//
// Rules every function here keeps (besides those of file.h):
// * A file opened to be written is owner-only: created anew with mode 0600
//   (exclusively, never through a symbolic link), or, when one is at the
//   path, opened without following a link, accepted only when it is a
//   regular file of the effective user (else not_owned_by_user), set to
//   0600, and only then cut to 0 when the access asks for it. The streams
//   write whole sessions of the wire protocol (capture files) this way.
// * A file opened only to be read is opened through links.
//
// Rests on the table's open, create_exclusive_file and open_existing_file
// of platform/file_opening.h, fchmod and fstat.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace platform {

enum class stream_file_access : std::uint8_t {
  read,                 // an existing file, read
  write,                // created or cut to 0, written
  append,               // created or kept, every write at the end
  read_write,           // an existing file, read and written
  read_write_truncate,  // created or cut to 0, read and written
};

// Opens `path` for `access` into `*file`; `sync_writes` makes every write
// reach the disk before it returns (O_SYNC). `*regular` tells whether the
// file is a regular file (not a device, FIFO or directory).
int open_stream_file(const char* path, stream_file_access access, bool sync_writes,
                     file_descriptor* file, bool* regular) noexcept;

}  // namespace platform
