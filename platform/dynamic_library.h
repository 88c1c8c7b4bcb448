// Shared libraries loaded at run time: opening one by its path, finding a
// symbol in it, closing it, the text of the last failure, and the path and
// folder of the library or program that holds a given address (where a
// loader looks for the libraries it brings along, what a library registers
// as its own file).
//
// Rules this file keeps:
// * A library is opened only by an absolute path: no search path of the
//   system's loader (LD_LIBRARY_PATH, the run paths, the cache) is asked,
//   so nobody can put another library of the same name in its place. The
//   libraries the opened one needs are found by the system's loader as for
//   any program.
// * The one exception are the system's own libraries that a program would
//   otherwise be linked with (open_system_library): they are named by their
//   file name alone and found exactly as the system's loader finds the
//   libraries of a program at its start, so that loading one later trusts
//   nothing a linked program would not.
// * A library is opened with all its symbols bound at once and kept to
//   itself (its symbols do not serve libraries opened later).
// * All functions may be called from any thread; the failure text is the
//   calling thread's.
//
// Rests on dlopen (RTLD_NOW, RTLD_LOCAL), dlsym, dlclose, dlerror, dladdr1
// with the link map, and readlink("/proc/self/exe").
#pragma once

#include <cstddef>

namespace platform {

// An opened library; null means none.
using dynamic_library = void*;

// Opens the library at `path`, which must be absolute; null when it is
// not, or when the file cannot be loaded (last_dynamic_library_error then
// tells why). Opening a library that is open already gives it once more
// (it must be closed as often).
dynamic_library open_dynamic_library(const char* path) noexcept;

// Opens the system library whose file name (its soname, such as
// "libz.so.1") is `name`, as the system's loader would for a program
// linked with it; null when `name` holds a '/' or when no such library
// can be loaded (last_dynamic_library_error then tells why).
dynamic_library open_system_library(const char* name) noexcept;

// The address of `name` in `library`, or null when it has no such symbol.
void* find_dynamic_symbol(dynamic_library library, const char* name) noexcept;

// Closes `library` (null: nothing); false when the system refused.
bool close_dynamic_library(dynamic_library library) noexcept;

// Copies the text of the calling thread's last failure of the functions
// above into `buffer` of `size` bytes (cut to size - 1, NUL-terminated
// when size > 0) and returns its length; empty when there was none.
std::size_t last_dynamic_library_error(char* buffer, std::size_t size) noexcept;

// Writes the absolute path of the library or program whose code or data
// holds `address` into `buffer` of `size` bytes and returns its length; 0
// (buffer[0] NUL when size > 0) when it cannot be told or does not fit. A
// library's path is the one it was opened by; for the program itself the
// path of /proc/self/exe is given.
std::size_t module_path(const void* address, char* buffer, std::size_t size) noexcept;

// The folder of module_path (without a final '/', "/" for the root).
std::size_t module_directory(const void* address, char* buffer, std::size_t size) noexcept;

}  // namespace platform
