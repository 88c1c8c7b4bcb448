// The process id in trace file names: the first "%p" of a name stands for
// the process id, in decimal; later ones stay as they are. Used for the
// environment's prepared name and for the name the writer opens.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ORVEX::internal {

// Calls `append(text, length)` for the pieces of `name` with its first "%p"
// replaced by `processId`: the whole name when it has none.
template <class Append>
void appendWithProcessId(std::string_view name, std::uint32_t processId, Append&& append) {
  const std::size_t at = name.find("%p");
  if (at == std::string_view::npos) {
    append(name.data(), name.size());
    return;
  }
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, processId).ptr;
  append(name.data(), at);
  append(digits, static_cast<std::size_t>(end - digits));
  append(name.data() + at + 2, name.size() - at - 2);
}

}  // namespace ORVEX::internal
