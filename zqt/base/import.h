// What the template library takes from its build and from the program that
// embeds it: the source root that shortens recorded source paths, and the
// external hooks for the default allocator and the standard-stream line
// prefix (this system supplies neither).
//
// Source root: found once from the compile-time path of the library's own
// zqt/base/impl/import.cpp, as the two directory names in front of
// "zqt/base/impl" (for /home/ci/calder/zqt/base/impl they are "ci" and
// "calder"), or "sys" and "src" when that text is not found after a
// separator. strip_source_root drops everything up to and including those two
// names and their separators, so exceptions show paths relative to the source
// tree; a path without them is returned as it is. These functions never
// allocate and return pointers into their argument.
#pragma once

#include <cstddef>

namespace zqtc {
class allocator;
}

namespace zqtc::impl {

// Two directory names, each a pointer and a length (not NUL-terminated).
struct source_root {
  const char* first;
  std::size_t first_length;
  const char* second;
  std::size_t second_length;
};

// The source root of a tree whose file `compile_path` lies under
// "zqt/base/impl"; points into `compile_path`.
source_root find_source_root(const char* compile_path) noexcept;

// The part of `path` after `root`: the first name is searched as plain text;
// where it is followed by a separator ('/' or '\\'), the second name and a
// separator, the rest of the path is returned. Null gives null.
const char* strip_source_root(const char* path, const source_root& root) noexcept;

// strip_source_root against this build's source root.
const char* strip_source_root(const char* path) noexcept;

}  // namespace zqtc::impl

namespace zqtc_extern {

// The allocator the embedding program supplies as the process default, or
// null.
zqtc::allocator* allocator_hook() noexcept;

// The embedding program's line prefix for the standard streams: fills
// `buffer` (of `size` bytes) and returns it, or returns null when there is
// none.
char* stream_prefix_hook(char* buffer, std::size_t size) noexcept;

}  // namespace zqtc_extern
