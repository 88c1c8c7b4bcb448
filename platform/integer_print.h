// Bounded formatted printing of an integer, with the C library's rules for
// minimum digits and field width.
//
// The text is written into a caller's buffer of fixed size and never past
// it. The function keeps no state and may be called from any thread.
//
// The time facets print their numbers with it. Rests on snprintf.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes `value` in decimal into `buffer` (room for `size` characters,
// zero-terminated when size > 0, the text cut to size - 1 characters when
// longer): '-' for a negative value, at least `min_digits` digits (zeros in
// front), the whole padded with blanks in front to at least `width`
// characters. Returns the length of the full text, which may exceed
// size - 1, or -1 when the text cannot be produced.
std::int32_t print_integer(char* buffer, std::size_t size, std::int64_t value,
                           std::int32_t min_digits, std::int32_t width) noexcept;

}  // namespace platform
