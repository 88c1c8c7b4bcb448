// Mapping a range of an existing file into memory, for the memory mappings
// of the basis services.
//
// A mapping is made in steps so that the caller can tell which one failed:
// open the file, read its size, prepare the mapping (the range must lie in
// the file), map the view. The view stays valid after the file is closed
// and until it is unmapped. Offsets of views are multiples of page_size().
// Every function returns 0 or the system's error number and may be called
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How a file is mapped.
enum class mapping_access : std::uint8_t {
  read,           // read only
  read_write,     // writes reach the file and every other mapping of it
  copy_on_write,  // writable; writes stay private to this view
};

// The size of a memory page; read from the system once and kept.
std::uint64_t page_size() noexcept;

// Opens the existing regular file `path` for mapping with `access`
// (read_write opens it for writing too); other processes may open, read and
// write it meanwhile. A directory gives EISDIR, any other file that is not
// a regular file EINVAL. The descriptor is closed on exec.
int open_file_for_mapping(const char* path, mapping_access access, int* descriptor) noexcept;

// The size of the open file in bytes.
int mapped_file_size(int descriptor, std::uint64_t* size) noexcept;

// Makes sure the file can back `end` bytes: a file opened for read_write
// shorter than that grows to `end` (zero bytes); for the other kinds a
// range past the end of the file gives EINVAL, so that no access to the
// view can fault. An `end` of 0 gives EINVAL.
int prepare_mapping(int descriptor, mapping_access access, std::uint64_t end) noexcept;

// Maps `length` bytes of the file from `offset` (a multiple of
// page_size()); `executable` adds the right to run code in the view.
int map_view(int descriptor, mapping_access access, bool executable, std::uint64_t offset,
             std::uint64_t length, void** base) noexcept;

// Unmaps a view made by map_view with the same `length`.
int unmap_view(void* base, std::uint64_t length) noexcept;

// Closes a descriptor from open_file_for_mapping.
void close_mapped_file(int descriptor) noexcept;

}  // namespace platform
