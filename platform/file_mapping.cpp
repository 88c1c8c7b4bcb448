// The mapping functions of platform/file.h.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/system_calls.h"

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

int open_file_for_mapping(const char* path, mapping_access access, file_descriptor* file) noexcept {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; such a
  // file is refused below anyway.
  const int mode = access == mapping_access::read_write ? O_RDWR : O_RDONLY;
  file_descriptor opened(system_calls().open(path, mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0));
  if (!opened.is_open()) return errno;
  struct stat info;
  if (fstat(opened.get(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  *file = std::move(opened);
  return 0;
}

int mapped_file_size(const file_descriptor& file, std::uint64_t* size) noexcept {
  struct stat info;
  if (fstat(file.get(), &info) != 0) return errno;
  *size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int prepare_mapping(const file_descriptor& file, mapping_access access,
                    std::uint64_t end) noexcept {
  if (end == 0) return EINVAL;
  if (end > kLargestOffset) return EOVERFLOW;
  std::uint64_t size = 0;
  if (const int rc = mapped_file_size(file, &size); rc != 0) return rc;
  if (end <= size) return 0;
  if (access != mapping_access::read_write) return EINVAL;
  return resize_file(file, end);
}

int map_view(const file_descriptor& file, mapping_access access, bool executable,
             std::uint64_t offset, std::uint64_t length, void** base) noexcept {
  if (length == 0) return EINVAL;
  if (offset > kLargestOffset || length > std::numeric_limits<std::size_t>::max()) return EOVERFLOW;
  int protection = PROT_READ;
  if (access != mapping_access::read) protection |= PROT_WRITE;
  if (executable) protection |= PROT_EXEC;
  const int sharing = access == mapping_access::copy_on_write ? MAP_PRIVATE : MAP_SHARED;
  void* view = mmap(nullptr, static_cast<std::size_t>(length), protection, sharing, file.get(),
                    static_cast<off_t>(offset));
  if (view == MAP_FAILED) return errno;
  *base = view;
  return 0;
}

int unmap_view(void* base, std::uint64_t length) noexcept {
  return munmap(base, static_cast<std::size_t>(length)) == 0 ? 0 : errno;
}

}  // namespace platform
