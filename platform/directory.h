// Directories: whether one exists, creating one, the private directory
// (mode 0700, owned by the effective user) and the per-user directory of
// the tool set, "$HOME/.calder", where files of one user that several of
// the user's processes share are kept (the trace shared memory).
//
// Paths are NUL-terminated and use '/'. Every function returns 0 on
// success, the system's error number or not_private_directory, and may be
// called from any thread (user_private_directory not while another thread
// changes the environment).
//
// Also removes directories, finds the first symbolic link of a path below
// a given directory (each component looked at without following links)
// and reads the current directory. Rests on mkdir, rmdir, getcwd, lstat,
// stat, fchmod on the directory opened with O_NOFOLLOW, getenv("HOME")
// and getpwuid_r.
#pragma once

#include <cstddef>

#include "platform/file_reading.h"

namespace platform {

// Returned for an object at the path that is no private directory (see
// ensure_private_directory).
inline constexpr int not_private_directory = -1;

// True when `path` names an existing directory (links followed).
bool directory_exists(const char* path) noexcept;

// Creates the directory `path` with mode 0777 less the umask (a directory
// the user asked for, shaped by the user's umask); the parent must exist.
int create_directory(const char* path) noexcept;

// Removes the empty directory `path` (ENOTEMPTY when it holds entries).
int remove_directory(const char* path) noexcept;

// Writes the absolute path of the current directory and a NUL into
// `buffer` of `size` bytes: ERANGE when it does not fit, ENOENT when the
// directory was removed.
int current_directory(char* buffer, std::size_t size) noexcept;

// Makes sure `path` is a directory of mode 0700 that the calling user owns:
// creates it when nothing is there (`*created` true), with exactly 0700
// whatever the umask. An existing object counts only when it is a directory
// itself (no symbolic link), is owned by the effective user and grants
// nothing to group or others; anything else gives not_private_directory.
int ensure_private_directory(const char* path, bool* created) noexcept;

// Looks for a symbolic link among the components of `path` that follow its
// first `base_length` bytes (the directory those bytes name may itself be
// reached through links; nothing below it may), nearest the base first,
// without following any. 0 when no existing component is a link (a missing
// one ends the look, since nothing below it exists); ELOOP when one is, with
// `*link_length` the length of the path up to and with that component; the
// error of the look otherwise. `base_length` is the length of a prefix
// followed by '/' in `path`.
int find_link_below(const char* path, std::size_t base_length, std::size_t* link_length) noexcept;

// What the path names, as find_link_below found out on its way when it
// found no link (0): whether it exists and, if so, its kind (never a link,
// so links followed or not it is the same).
struct path_end {
  bool exists;
  file_kind kind;
};
// find_link_below, and with 0 the path's end in `*found`.
int find_link_below(const char* path, std::size_t base_length, std::size_t* link_length,
                    path_end* found) noexcept;

// Writes the path of the per-user directory and a NUL into `buffer` of
// `size` bytes and makes sure it is a private directory
// (ensure_private_directory), creating it when missing. The home directory
// is $HOME when it is set and not empty, else the one the user database
// names for the effective user. ENAMETOOLONG when the path does not fit,
// ENOENT without a home directory; the buffer holds an empty text on
// failure.
int user_private_directory(char* buffer, std::size_t size) noexcept;

}  // namespace platform
