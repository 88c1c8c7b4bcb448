// The system calls through which platform/ reaches files, in one table
// whose entries a test may replace, so that a full disk (ENOSPC), a short
// write, an interrupted read (EINTR) or a failed rename can be injected
// under any function of this folder.
//
// Every function of platform/ that opens, reads, writes, positions, syncs,
// cuts, renames, links, removes or closes a file, and every socket call of
// platform/socket.h (socket, bind, connect, poll, send, recv, sendmsg, the socket
// options, fcntl, getsockname), calls the entry of this table, never the C
// library itself; name resolution (getaddrinfo) is called directly. An
// entry keeps the C library's signature and convention: it returns -1 and
// sets errno on failure, and a write or read may move fewer bytes than
// asked for.
//
// An entry is read atomically, so replacing one while other threads call
// it is defined; a test replaces entries before the threads it tests start
// and puts the previous ones back (platform/testing/scoped_system_call.h).
// Adding a call is one signature, one member and one default in
// system_calls.cpp.
//
// Tests inject faults through platform/testing/scoped_system_call.h (one
// entry replaced) and platform/testing/injected_file_faults.h (scripted
// short writes, EINTR, a full disk, failing calls). Rests on open, close,
// read, write, fsync, ftruncate, rename, unlink, socket, bind, connect,
// poll, send, recv, getsockopt, setsockopt, fcntl and getsockname.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace platform {

// One entry: the function in use, the kernel's call unless a test
// installed another.
template <class Function>
class system_call {
 public:
  // Not explicit: the table is an aggregate of entries initialised from their
  // kernel calls.
  constexpr system_call(Function kernel_call) noexcept
      : system_(kernel_call), in_use_(kernel_call) {}
  system_call(const system_call&) = delete;
  system_call& operator=(const system_call&) = delete;

  // Calls the function in use.
  template <class... Arguments>
  auto operator()(Arguments... arguments) const noexcept {
    return in_use()(arguments...);
  }

  Function in_use() const noexcept { return in_use_.load(std::memory_order_acquire); }
  // The kernel's call, for a replacement that passes calls on.
  Function system() const noexcept { return system_; }
  // Installs `replacement` (null: the kernel's call again) and returns the
  // function in use before.
  Function install(Function replacement) noexcept {
    return in_use_.exchange(replacement != nullptr ? replacement : system_,
                            std::memory_order_acq_rel);
  }

 private:
  const Function system_;
  std::atomic<Function> in_use_;
};

struct system_call_table {
  using open_function = int (*)(const char* path, int flags, mode_t mode) noexcept;
  using close_function = int (*)(int descriptor) noexcept;
  using read_function = ssize_t (*)(int descriptor, void* area, std::size_t size) noexcept;
  using write_function = ssize_t (*)(int descriptor, const void* data, std::size_t size) noexcept;
  using fsync_function = int (*)(int descriptor) noexcept;
  using ftruncate_function = int (*)(int descriptor, off_t size) noexcept;
  using rename_function = int (*)(const char* from, const char* to) noexcept;
  using unlink_function = int (*)(const char* path) noexcept;
  using socket_function = int (*)(int domain, int type, int protocol) noexcept;
  using bind_function = int (*)(int descriptor, const sockaddr* address, socklen_t length) noexcept;
  using connect_function = int (*)(int descriptor, const sockaddr* address,
                                   socklen_t length) noexcept;
  using poll_function = int (*)(pollfd* descriptors, nfds_t count, int timeout_ms) noexcept;
  using send_function = ssize_t (*)(int descriptor, const void* data, std::size_t size,
                                    int flags) noexcept;
  using recv_function = ssize_t (*)(int descriptor, void* area, std::size_t size,
                                    int flags) noexcept;
  using sendmsg_function = ssize_t (*)(int descriptor, const msghdr* message, int flags) noexcept;
  using getsockopt_function = int (*)(int descriptor, int level, int name, void* value,
                                      socklen_t* length) noexcept;
  using setsockopt_function = int (*)(int descriptor, int level, int name, const void* value,
                                      socklen_t length) noexcept;
  // fcntl with an int argument (F_GETFL, F_SETFL).
  using fcntl_function = int (*)(int descriptor, int command, int argument) noexcept;
  using getsockname_function = int (*)(int descriptor, sockaddr* address,
                                       socklen_t* length) noexcept;
  using lseek_function = off_t (*)(int descriptor, off_t offset, int whence) noexcept;
  using link_function = int (*)(const char* existing, const char* name) noexcept;

  system_call<open_function> open;
  system_call<close_function> close;
  system_call<read_function> read;
  system_call<write_function> write;
  system_call<fsync_function> fsync;
  system_call<ftruncate_function> ftruncate;
  system_call<rename_function> rename;
  system_call<unlink_function> unlink;
  system_call<socket_function> socket;
  system_call<bind_function> bind;
  system_call<connect_function> connect;
  system_call<poll_function> poll;
  system_call<send_function> send;
  system_call<recv_function> recv;
  system_call<sendmsg_function> sendmsg;
  system_call<getsockopt_function> getsockopt;
  system_call<setsockopt_function> setsockopt;
  system_call<fcntl_function> fcntl;
  system_call<getsockname_function> getsockname;
  system_call<lseek_function> lseek;
  system_call<link_function> link;
};

// The one table of the process.
system_call_table& system_calls() noexcept;

}  // namespace platform
