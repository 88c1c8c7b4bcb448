#include "platform/directory_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system_calls.h"

namespace platform {

directory_listing::~directory_listing() {
  if (directory_ != nullptr) closedir(directory_);
}

int directory_listing::open(const char* path) noexcept {
  if (directory_ != nullptr) return EBUSY;
  const int descriptor = system_calls().open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  directory_ = fdopendir(descriptor);
  if (directory_ == nullptr) {
    const int error = errno;
    system_calls().close(descriptor);
    return error;
  }
  return 0;
}

int directory_listing::next(const char** name, file_kind* kind) noexcept {
  *name = nullptr;
  if (directory_ == nullptr) return EBADF;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(directory_);
    if (entry == nullptr) return errno;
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
        if (fstatat(dirfd(directory_), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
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
