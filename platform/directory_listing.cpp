#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system_calls.h"

namespace platform {

int directory_listing::open(const char* path) noexcept { return open(path, 0); }

int directory_listing::open_here(const char* path) noexcept { return open(path, O_NOFOLLOW); }

int directory_listing::open(const char* path, int flags) noexcept {
  if (directory_.is_open()) return EBUSY;
  file_descriptor opened(system_calls().open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags, 0));
  if (!opened.is_open()) return errno;
  directory_ = std::move(opened);
  return 0;
}

int directory_listing::next(const char** name, file_kind* kind) noexcept {
  *name = nullptr;
  if (!directory_.is_open()) return EBADF;
  for (;;) {
    if (next_ >= filled_) {
      const ssize_t got = getdents64(directory_.get(), buffer_, sizeof buffer_);
      if (got < 0) return errno;
      if (got == 0) return 0;
      filled_ = static_cast<std::size_t>(got);
      next_ = 0;
    }
    // The kernel aligns each entry for its type within the aligned buffer.
    const auto* entry = static_cast<const dirent64*>(static_cast<const void*>(buffer_ + next_));
    next_ += entry->d_reclen;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    switch (entry->d_type) {
      case DT_REG:
        *kind = file_kind::regular;
        break;
      case DT_DIR:
        *kind = file_kind::directory;
        break;
      case DT_LNK:
        *kind = file_kind::symbolic_link;
        break;
      case DT_UNKNOWN: {
        // File systems that do not record the kind in the entry: asked
        // about the entry itself, never what a link leads to.
        struct stat info;
        if (fstatat(directory_.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
          return errno;
        }
        *kind = S_ISREG(info.st_mode)   ? file_kind::regular
                : S_ISDIR(info.st_mode) ? file_kind::directory
                : S_ISLNK(info.st_mode) ? file_kind::symbolic_link
                                        : file_kind::other;
        break;
      }
      default:
        *kind = file_kind::other;
        break;
    }
    *name = entry->d_name;
    return 0;
  }
}

}  // namespace platform
