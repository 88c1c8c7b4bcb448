// write_whole_file of platform/file.h: replacing a file at once, or
// appending to it.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/file_opening.h"
#include "platform/owned_file.h"
#include "platform/system_calls.h"

namespace platform {

namespace {

// Tells the replacements of one process apart; the exclusive creation
// tells them apart from every other file.
std::atomic<std::uint32_t> replacement_counter{0};

// Creates the file beside `path` that will replace it, under a name of its
// own ("<path>.<pid>.<n>.tmp") in the same directory, so that the rename
// stays within one file system. A taken name is passed over.
int create_replacement(const char* path, std::uint32_t mode, char (&name)[PATH_MAX],
                       file_descriptor* file) noexcept {
  int rc = EEXIST;
  for (int attempt = 0; rc == EEXIST && attempt < 100; ++attempt) {
    const int length =
        std::snprintf(name, sizeof name, "%s.%ld.%u.tmp", path, static_cast<long>(getpid()),
                      replacement_counter.fetch_add(1, std::memory_order_relaxed));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) return ENAMETOOLONG;
    rc = create_exclusive_file(name, O_WRONLY, mode, file);
  }
  return rc;
}

int replace_whole_file(const char* path, const char* data, std::size_t size, std::uint32_t mode,
                       bool* opened) noexcept {
  char name[PATH_MAX];
  file_descriptor file;
  int rc = create_replacement(path, mode, name, &file);
  *opened = rc == 0;
  if (rc != 0) return rc;
  rc = write_fully(file.get(), data, size);
  // Synced before the rename: after a crash the path holds the old content
  // or the whole new one, never an empty file.
  if (rc == 0 && system_calls().fsync(file.get()) != 0) rc = errno;
  if (const int closed = file.close(); rc == 0) rc = closed;
  if (rc == 0) rc = rename_file(name, path);
  if (rc != 0) delete_file(name);
  return rc;
}

// Syncs the directory that holds `path` (the current one for a bare name).
int sync_parent_directory(const char* path) noexcept {
  const char* const slash = std::strrchr(path, '/');
  if (slash == nullptr) return sync_directory(".");
  if (slash == path) return sync_directory("/");
  char directory[PATH_MAX];
  const std::size_t length = static_cast<std::size_t>(slash - path);
  if (length >= sizeof directory) return ENAMETOOLONG;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  return sync_directory(directory);
}

int append_to_file(const char* path, const char* data, std::size_t size, std::uint32_t mode,
                   bool synced, bool* opened) noexcept {
  file_descriptor file;
  int rc = ENOENT;
  bool created = false;
  // Another process may create the file between the two opens: then it is
  // opened as it found it.
  for (int attempt = 0; rc == ENOENT && attempt < 2; ++attempt) {
    struct stat info;
    rc = open_existing_file(path, O_WRONLY | O_APPEND, &file, &info);
    if (rc == 0 && !S_ISREG(info.st_mode)) rc = EINVAL;
    if (rc != ENOENT) break;
    rc = create_exclusive_file(path, O_WRONLY | O_APPEND, mode, &file);
    created = rc == 0;
    if (rc == EEXIST) rc = ENOENT;
  }
  *opened = rc == 0;
  if (rc != 0) return rc;
  rc = write_fully(file.get(), data, size);
  if (synced && rc == 0 && system_calls().fsync(file.get()) != 0) rc = errno;
  if (const int closed = file.close(); rc == 0) rc = closed;
  if (synced && created && rc == 0) rc = sync_parent_directory(path);
  return rc;
}

}  // namespace

int whole_file_batch::stage(const char* path, const char* data, std::size_t size,
                            std::uint32_t mode, bool* opened) noexcept {
  char name[PATH_MAX];
  file_descriptor file;
  int rc = create_replacement(path, mode, name, &file);
  *opened = rc == 0;
  if (rc != 0) return rc;
  rc = write_fully(file.get(), data, size);
  if (rc == 0) {
    // Its writing out starts now, so that the sync at commit finds little
    // left to wait for; a file system that cannot start it syncs it then.
    (void)sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    try {
      staged_.push_back(staged_file{path, name, std::move(file)});
      return 0;
    } catch (...) {
      rc = ENOMEM;
    }
  }
  file.close();
  delete_file(name);
  return rc;
}

int whole_file_batch::stage_empty(const char* path, std::uint32_t mode, bool* opened) noexcept {
  char name[PATH_MAX];
  file_descriptor file;
  const int rc = create_replacement(path, mode, name, &file);
  *opened = rc == 0;
  if (rc != 0) return rc;
  try {
    staged_.push_back(staged_file{path, name, std::move(file)});
    return 0;
  } catch (...) {
    file.close();
    delete_file(name);
    return ENOMEM;
  }
}

int whole_file_batch::append(const char* data, std::size_t size) noexcept {
  if (staged_.empty() || !staged_.back().file.is_open()) return EINVAL;
  return write_fully(staged_.back().file.get(), data, size);
}

int whole_file_batch::adopt(const char* path, const char* written) noexcept {
  try {
    staged_.push_back(staged_file{path, written, file_descriptor()});
    return 0;
  } catch (...) {
    delete_file(written);
    return ENOMEM;
  }
}

int whole_file_batch::commit(std::size_t* failed) noexcept {
  int rc = 0;
  std::size_t index = 0;
  // Synced before any rename: after a crash each path holds the old content
  // or the whole new one, never an empty file.
  for (; rc == 0 && index < staged_.size(); ++index) {
    if (!staged_[index].file.is_open()) continue;  // adopted: synced by its writer
    if (system_calls().fsync(staged_[index].file.get()) != 0) rc = errno;
    if (const int closed = staged_[index].file.close(); rc == 0) rc = closed;
  }
  if (rc == 0) {
    for (index = 0; rc == 0 && index < staged_.size(); ++index) {
      rc = rename_file(staged_[index].temporary.c_str(), staged_[index].path.c_str());
      if (rc == 0) staged_[index].temporary.clear();
    }
  }
  *failed = rc == 0 ? 0 : index - 1;
  discard();
  return rc;
}

void whole_file_batch::discard() noexcept {
  for (staged_file& file : staged_) {
    file.file.close();
    if (!file.temporary.empty()) delete_file(file.temporary.c_str());
  }
  staged_.clear();
}

int write_whole_file(const char* path, const char* data, std::size_t size, whole_file_write how,
                     std::uint32_t mode, bool* opened) noexcept {
  switch (how) {
    case whole_file_write::append:
      return append_to_file(path, data, size, mode, false, opened);
    case whole_file_write::append_synced:
      return append_to_file(path, data, size, mode, true, opened);
    case whole_file_write::replace:
      break;
  }
  return replace_whole_file(path, data, size, mode, opened);
}

}  // namespace platform
