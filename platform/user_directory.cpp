// user_private_directory of platform/directory.h.
#include "platform/directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr char kSubdirectory[] = "/.calder";

// The home directory into `buffer`; 0 or an error number.
int home_directory(char* buffer, std::size_t size) noexcept {
  const char* home = std::getenv("HOME");
  char record[4096];
  if (home == nullptr || home[0] == '\0') {
    passwd entry;
    passwd* found = nullptr;
    const int rc = getpwuid_r(geteuid(), &entry, record, sizeof record, &found);
    if (rc != 0) return rc;
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') return ENOENT;
    home = found->pw_dir;
  }
  const std::size_t length = std::strlen(home);
  if (length >= size) return ENAMETOOLONG;
  std::memcpy(buffer, home, length + 1);
  return 0;
}

}  // namespace

int user_private_directory(char* buffer, std::size_t size) noexcept {
  if (size == 0) return ENAMETOOLONG;
  buffer[0] = '\0';
  char path[4096];
  if (const int rc = home_directory(path, sizeof path); rc != 0) return rc;
  std::size_t length = std::strlen(path);
  while (length > 0 && path[length - 1] == '/') path[--length] = '\0';
  if (length + sizeof kSubdirectory > size) return ENAMETOOLONG;
  std::memcpy(path + length, kSubdirectory, sizeof kSubdirectory);
  bool created = false;
  if (const int rc = ensure_private_directory(path, &created); rc != 0) return rc;
  std::memcpy(buffer, path, length + sizeof kSubdirectory);
  return 0;
}

}  // namespace platform
