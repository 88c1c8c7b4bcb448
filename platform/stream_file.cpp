#include "platform/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_opening.h"
#include "platform/system_calls.h"

namespace platform {

namespace {

int openForReading(const char* path, int flags, file_descriptor* file, bool* regular) noexcept {
  const int descriptor = system_calls().open(path, flags | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  file_descriptor opened(descriptor);
  struct stat info;
  if (fstat(opened.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  *regular = S_ISREG(info.st_mode);
  *file = std::move(opened);
  return 0;
}

}  // namespace

int open_stream_file(const char* path, stream_file_access access, bool sync_writes,
                     file_descriptor* file, bool* regular) noexcept {
  *regular = false;
  if (access == stream_file_access::read) return openForReading(path, O_RDONLY, file, regular);
  const bool reads =
      access == stream_file_access::read_write || access == stream_file_access::read_write_truncate;
  int flags = reads ? O_RDWR : O_WRONLY;
  if (access == stream_file_access::append) flags |= O_APPEND;
  if (sync_writes) flags |= O_SYNC;
  const bool creates = access != stream_file_access::read_write;
  const bool truncates =
      access == stream_file_access::write || access == stream_file_access::read_write_truncate;
  file_descriptor opened;
  if (creates) {
    const int rc = create_exclusive_file(path, flags, owner_only_file_mode, &opened);
    if (rc == 0) {
      *regular = true;
      *file = std::move(opened);
      return 0;
    }
    if (rc != EEXIST) return rc;
  }
  struct stat info;
  if (const int rc = open_existing_file(path, flags, &opened, &info)) return rc;
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) return not_owned_by_user;
  if ((info.st_mode & 0777) != owner_only_file_mode &&
      fchmod(opened.get(), owner_only_file_mode) != 0) {
    return errno;
  }
  if (truncates) {
    if (const int rc = resize_file(opened, 0)) return rc;
  }
  *regular = true;
  *file = std::move(opened);
  return 0;
}

}  // namespace platform
