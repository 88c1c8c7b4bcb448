#include "zqt/base/import.h"

#include <cstring>
#include <string_view>

namespace zqtc::impl {

namespace {

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

// The start of the directory name that ends at `end` (exclusive).
const char* name_start(const char* path, const char* end) noexcept {
  while (end > path && !is_separator(end[-1])) --end;
  return end;
}

}  // namespace

source_root find_source_root(const char* compile_path) noexcept {
  static constexpr source_root fallback{"sys", 3, "src", 3};
  if (compile_path == nullptr) return fallback;
  const char* hit = std::strstr(compile_path, "zqt/base/impl");
  if (hit == nullptr || hit == compile_path || !is_separator(hit[-1])) return fallback;
  const char* second_end = hit - 1;
  const char* second = name_start(compile_path, second_end);
  if (second == compile_path) return fallback;  // no separator in front of the second name
  const char* first_end = second - 1;
  const char* first = name_start(compile_path, first_end);
  return {first, static_cast<std::size_t>(first_end - first), second,
          static_cast<std::size_t>(second_end - second)};
}

const char* strip_source_root(const char* path, const source_root& root) noexcept {
  if (path == nullptr) return nullptr;
  const std::string_view text(path);
  const std::string_view first(root.first, root.first_length);
  const std::string_view second(root.second, root.second_length);
  std::size_t from = 0;
  for (;;) {
    const std::size_t hit = text.find(first, from);
    if (hit == std::string_view::npos) return path;
    const std::string_view rest = text.substr(hit + first.size());
    if (rest.size() >= second.size() + 2 && is_separator(rest[0]) &&
        rest.substr(1, second.size()) == second && is_separator(rest[1 + second.size()])) {
      return rest.data() + second.size() + 2;
    }
    // Search on behind the name found (an empty name moves on by one).
    from = hit + (first.empty() ? 1 : first.size());
    if (from > text.size()) return path;
  }
}

const char* strip_source_root(const char* path) noexcept {
  static const source_root root = find_source_root(__FILE__);
  return strip_source_root(path, root);
}

}  // namespace zqtc::impl

namespace zqtc_extern {

zqtc::allocator* allocator_hook() noexcept { return nullptr; }

char* stream_prefix_hook(char*, std::size_t) noexcept { return nullptr; }

}  // namespace zqtc_extern
