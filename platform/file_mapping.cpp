#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>

namespace platform {

namespace {

constexpr std::uint64_t kLargestOffset =
    static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

}  // namespace

std::uint64_t page_size() noexcept {
  // Every thread that reads it first stores the same value.
  static std::atomic<std::uint64_t> cached{0};
  std::uint64_t size = cached.load(std::memory_order_relaxed);
  if (size == 0) {
    const long system = sysconf(_SC_PAGESIZE);
    size = system > 0 ? static_cast<std::uint64_t>(system) : 4096;
    cached.store(size, std::memory_order_relaxed);
  }
  return size;
}

int open_file_for_mapping(const char* path, mapping_access access, int* descriptor) noexcept {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
  // file is refused below anyway.
  const int mode = access == mapping_access::read_write ? O_RDWR : O_RDONLY;
  const int fd = open(path, mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  }
  if (error != 0) {
    close(fd);
    return error;
  }
  *descriptor = fd;
  return 0;
}

int mapped_file_size(int descriptor, std::uint64_t* size) noexcept {
  struct stat info;
  if (fstat(descriptor, &info) != 0) return errno;
  *size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int prepare_mapping(int descriptor, mapping_access access, std::uint64_t end) noexcept {
  if (end == 0) return EINVAL;
  if (end > kLargestOffset) return EOVERFLOW;
  std::uint64_t size = 0;
  if (const int rc = mapped_file_size(descriptor, &size); rc != 0) return rc;
  if (end <= size) return 0;
  if (access != mapping_access::read_write) return EINVAL;
  return ftruncate(descriptor, static_cast<off_t>(end)) == 0 ? 0 : errno;
}

int map_view(int descriptor, mapping_access access, bool executable, std::uint64_t offset,
             std::uint64_t length, void** base) noexcept {
  if (length == 0) return EINVAL;
  if (offset > kLargestOffset || length > std::numeric_limits<std::size_t>::max()) return EOVERFLOW;
  int protection = PROT_READ;
  if (access != mapping_access::read) protection |= PROT_WRITE;
  if (executable) protection |= PROT_EXEC;
  const int sharing = access == mapping_access::copy_on_write ? MAP_PRIVATE : MAP_SHARED;
  void* view = mmap(nullptr, static_cast<std::size_t>(length), protection, sharing, descriptor,
                    static_cast<off_t>(offset));
  if (view == MAP_FAILED) return errno;
  *base = view;
  return 0;
}

int unmap_view(void* base, std::uint64_t length) noexcept {
  return munmap(base, static_cast<std::size_t>(length)) == 0 ? 0 : errno;
}

void close_mapped_file(int descriptor) noexcept { close(descriptor); }

}  // namespace platform
