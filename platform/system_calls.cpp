#include "platform/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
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
int system_socket(int domain, int type, int protocol) noexcept {
  return ::socket(domain, type, protocol);
}
int system_bind(int descriptor, const sockaddr* address, socklen_t length) noexcept {
  return ::bind(descriptor, address, length);
}
int system_connect(int descriptor, const sockaddr* address, socklen_t length) noexcept {
  return ::connect(descriptor, address, length);
}
int system_poll(pollfd* descriptors, nfds_t count, int timeout_ms) noexcept {
  return ::poll(descriptors, count, timeout_ms);
}
ssize_t system_send(int descriptor, const void* data, std::size_t size, int flags) noexcept {
  return ::send(descriptor, data, size, flags);
}
ssize_t system_sendmsg(int descriptor, const msghdr* message, int flags) noexcept {
  return ::sendmsg(descriptor, message, flags);
}
ssize_t system_recv(int descriptor, void* area, std::size_t size, int flags) noexcept {
  return ::recv(descriptor, area, size, flags);
}
int system_getsockopt(int descriptor, int level, int name, void* value,
                      socklen_t* length) noexcept {
  return ::getsockopt(descriptor, level, name, value, length);
}
int system_setsockopt(int descriptor, int level, int name, const void* value,
                      socklen_t length) noexcept {
  return ::setsockopt(descriptor, level, name, value, length);
}
int system_fcntl(int descriptor, int command, int argument) noexcept {
  return ::fcntl(descriptor, command, argument);
}
int system_getsockname(int descriptor, sockaddr* address, socklen_t* length) noexcept {
  return ::getsockname(descriptor, address, length);
}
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
    .socket{&system_socket},
    .bind{&system_bind},
    .connect{&system_connect},
    .poll{&system_poll},
    .send{&system_send},
    .recv{&system_recv},
    .sendmsg{&system_sendmsg},
    .getsockopt{&system_getsockopt},
    .setsockopt{&system_setsockopt},
    .fcntl{&system_fcntl},
    .getsockname{&system_getsockname},
    .lseek{&system_lseek},
    .link{&system_link},
};

}  // namespace

system_call_table& system_calls() noexcept { return table; }

}  // namespace platform
