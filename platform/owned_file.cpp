#include "platform/owned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/file_opening.h"
#include "platform/system_calls.h"

namespace platform {

namespace {

std::uint32_t expected_owner(std::int64_t owner) noexcept {
  return owner == effective_owner ? static_cast<std::uint32_t>(geteuid())
                                  : static_cast<std::uint32_t>(owner);
}

// A regular file of the owner that group and others cannot write.
bool is_owned_file(const struct stat& info, std::int64_t owner) noexcept {
  return S_ISREG(info.st_mode) && info.st_uid == expected_owner(owner) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Gives a file just created by the effective user to `owner` when that is
// another user.
int hand_over(const file_descriptor& file, std::int64_t owner) noexcept {
  const std::uint32_t uid = expected_owner(owner);
  if (uid == static_cast<std::uint32_t>(geteuid())) return 0;
  return fchown(file.get(), uid, static_cast<gid_t>(-1)) == 0 ? 0 : errno;
}

void fill_facts(const struct stat& info, file_facts* facts) noexcept {
  facts->exists = true;
  facts->is_regular = S_ISREG(info.st_mode);
  facts->is_directory = S_ISDIR(info.st_mode);
  facts->is_link = S_ISLNK(info.st_mode);
  facts->owner = static_cast<std::uint32_t>(info.st_uid);
  facts->mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  facts->size = static_cast<std::uint64_t>(info.st_size);
  facts->modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  facts->modified_nanoseconds = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
  facts->device = static_cast<std::uint64_t>(info.st_dev);
  facts->inode = static_cast<std::uint64_t>(info.st_ino);
  facts->links = static_cast<std::uint64_t>(info.st_nlink);
}

// Tells the files published by one process apart.
std::atomic<std::uint32_t> publication_counter{0};

}  // namespace

int open_owned_file(const char* path, owned_file_access access, std::int64_t owner,
                    file_descriptor* file, bool* created) noexcept {
  if (created != nullptr) *created = false;
  const int flags = access == owned_file_access::read ? O_RDONLY : O_RDWR;
  // Another process may create or remove the file between the attempts:
  // each outcome is taken as found.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat info;
    file_descriptor opened;
    int rc = open_existing_file(path, flags, &opened, &info);
    if (rc == 0) {
      if (!is_owned_file(info, owner)) return not_owned_by_user;
      *file = std::move(opened);
      return 0;
    }
    if (rc != ENOENT || access != owned_file_access::read_write_create) return rc;
    rc = create_owned_file(path, owner, file);
    if (rc != EEXIST) {
      if (rc == 0 && created != nullptr) *created = true;
      return rc;
    }
  }
  return EEXIST;
}

int create_owned_file(const char* path, std::int64_t owner, file_descriptor* file) noexcept {
  file_descriptor created;
  if (const int rc = create_exclusive_file(path, O_RDWR, owner_only_file_mode, &created); rc != 0) {
    return rc;
  }
  if (const int rc = hand_over(created, owner); rc != 0) {
    created.close();
    system_calls().unlink(path);
    return rc;
  }
  *file = std::move(created);
  return 0;
}

int publish_owned_file(const char* path, const void* data, std::size_t size,
                       std::int64_t owner) noexcept {
  char name[PATH_MAX];
  file_descriptor file;
  int rc = EEXIST;
  for (int attempt = 0; rc == EEXIST && attempt < 100; ++attempt) {
    const int length =
        std::snprintf(name, sizeof name, "%s.%ld.%u.new", path, static_cast<long>(getpid()),
                      publication_counter.fetch_add(1, std::memory_order_relaxed));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) return ENAMETOOLONG;
    rc = create_owned_file(name, owner, &file);
  }
  if (rc != 0) return rc;
  rc = write_fully(file.get(), data, size);
  if (rc == 0) rc = sync_file(file);
  if (const int closed = file.close(); rc == 0) rc = closed;
  // link, unlike rename, never replaces what is at the path.
  if (rc == 0 && system_calls().link(name, path) != 0) rc = errno;
  system_calls().unlink(name);
  return rc;
}

int write_at(const file_descriptor& file, std::uint64_t offset, const void* data,
             std::size_t size) noexcept {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EOVERFLOW;
  if (const int rc = seek_file(file, static_cast<std::int64_t>(offset), seek_origin::start);
      rc != 0) {
    return rc;
  }
  return write_fully(file.get(), data, size);
}

int read_fully(const file_descriptor& file, void* area, std::size_t size,
               std::size_t* got) noexcept {
  auto* bytes = static_cast<char*>(area);
  std::size_t done = 0;
  while (done < size) {
    std::size_t n = 0;
    if (const int rc = read_some(file.get(), bytes + done, size - done, &n); rc != 0) {
      *got = done;
      return rc;
    }
    if (n == 0) break;
    done += n;
  }
  *got = done;
  return 0;
}

int sync_file(const file_descriptor& file) noexcept {
  return system_calls().fsync(file.get()) == 0 ? 0 : errno;
}

int sync_directory(const char* path) noexcept {
  const file_descriptor directory(system_calls().open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.is_open()) return errno;
  return sync_file(directory);
}

int path_facts(const char* path, file_facts* facts) noexcept {
  *facts = file_facts{};
  struct stat info;
  if (lstat(path, &info) != 0) return errno;
  fill_facts(info, facts);
  return 0;
}

int open_file_facts(const file_descriptor& file, file_facts* facts) noexcept {
  *facts = file_facts{};
  struct stat info;
  if (fstat(file.get(), &info) != 0) return errno;
  fill_facts(info, facts);
  return 0;
}

int set_file_owner(const char* path, std::uint32_t owner) noexcept {
  return lchown(path, owner, static_cast<gid_t>(-1)) == 0 ? 0 : errno;
}

int create_owned_directory(const char* path, std::int64_t owner, bool* created) noexcept {
  *created = false;
  if (mkdir(path, 0700) != 0) return errno == EEXIST ? 0 : errno;
  *created = true;
  // The umask may have taken the owner's bits: they are set on the
  // directory itself, opened without following a link.
  const file_descriptor directory(
      system_calls().open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
  if (!directory.is_open()) return errno;
  if (fchmod(directory.get(), 0700) != 0) return errno;
  const std::uint32_t uid = expected_owner(owner);
  if (uid != static_cast<std::uint32_t>(geteuid()) &&
      fchown(directory.get(), uid, static_cast<gid_t>(-1)) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace platform
