#include "platform/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {

// The kernel's calls with the table's signatures.
int system_open(const char* path, int flags, mode_t mode) noexcept {
  return ::open(path, flags, mode);
}
int system_close(int descriptor) noexcept { return ::close(descriptor); }
ssize_t system_read(int descriptor, void* area, std::size_t size) noexcept {
  return ::read(descriptor, area, size);
}
ssize_t system_write(int descriptor, const void* data, std::size_t size) noexcept {
  return ::write(descriptor, data, size);
}
int system_fsync(int descriptor) noexcept { return ::fsync(descriptor); }
int system_ftruncate(int descriptor, off_t size) noexcept { return ::ftruncate(descriptor, size); }
int system_rename(const char* from, const char* to) noexcept { return std::rename(from, to); }
int system_unlink(const char* path) noexcept { return ::unlink(path); }
off_t system_lseek(int descriptor, off_t offset, int whence) noexcept {
  return ::lseek(descriptor, offset, whence);
}
int system_link(const char* existing, const char* name) noexcept { return ::link(existing, name); }

constinit system_call_table table{
    .open{&system_open},
    .close{&system_close},
    .read{&system_read},
    .write{&system_write},
    .fsync{&system_fsync},
    .ftruncate{&system_ftruncate},
    .rename{&system_rename},
    .unlink{&system_unlink},
    .lseek{&system_lseek},
    .link{&system_link},
};

}  // namespace

system_call_table& system_calls() noexcept { return table; }

}  // namespace platform
