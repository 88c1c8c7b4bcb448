// open_private_shared_file of platform/file.h.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_opening.h"

namespace platform {

namespace {

// Makes the file `size` zero bytes: zeros are written over [0, size) from
// the start (the descriptor was just opened, so it writes at offset 0) and
// only then is a longer file cut to `size`. The file is never made shorter
// than `size`, so that another process which mapped it meanwhile (two
// processes starting at once) never touches a page past its end.
int fill_with_zeros(const file_descriptor& file, std::uint64_t size) noexcept {
  static const char zeros[4096] = {};
  for (std::uint64_t offset = 0; offset < size;) {
    const std::size_t chunk =
        size - offset < sizeof zeros ? static_cast<std::size_t>(size - offset) : sizeof zeros;
    if (const int rc = write_fully(file.get(), zeros, chunk); rc != 0) return rc;
    offset += chunk;
  }
  return resize_file(file, size);
}

}  // namespace

int open_private_shared_file(const char* path, std::uint64_t size, file_descriptor* file,
                             bool* created) noexcept {
  *created = false;
  file_descriptor opened;
  struct stat info;
  int rc = ENOENT;
  // Another process may create the file between the two opens: then it is
  // opened as it found it.
  for (int attempt = 0; rc == ENOENT && attempt < 2; ++attempt) {
    rc = open_existing_file(path, O_RDWR, &opened, &info);
    if (rc != ENOENT) break;
    // Owner-only from its creation on, as create_private_file.
    rc = create_exclusive_file(path, O_RDWR, owner_only_file_mode, &opened);
    if (rc == 0) {
      *created = true;
      rc = fstat(opened.get(), &info) == 0 ? 0 : errno;
    } else if (rc == EEXIST) {
      rc = ENOENT;
    }
  }
  if (rc != 0) return rc;
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) return not_owned_by_user;
  if (*created || static_cast<std::uint64_t>(info.st_size) != size) {
    if (const int filled = fill_with_zeros(opened, size); filled != 0) return filled;
  }
  *file = std::move(opened);
  return 0;
}

}  // namespace platform
