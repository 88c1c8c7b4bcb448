// Building blocks of number output shared by the number writer of the
// streams and the money writer: the digit tables, digit grouping, and the
// text of a double in the fixed, scientific or general layout.
//
// Rules this file keeps:
// * Everything here is single-byte text built from the stream's format flags
//   and precision; punctuation other than grouping (the decimal point),
//   widening and padding are the caller's.
// * The functions keep no state and may be called from any thread.
// * The fixed layout is rounded correctly at the precision asked for (at
//   most 17 fraction digits for values of 1 or more, 324 below 1; further
//   places are written as '0'). The general and scientific layouts take the
//   leading digits of zqtc::impl::double_to_digits and cut them, without
//   rounding, so their last digit may be lower than a correctly rounded one.
#pragma once

#include <cstdint>

#include "zqt/base/string.h"

namespace zqtc::impl {

// "0123456789abcdefx" and "0123456789ABCDEFX": the digits of bases up to 16
// and, at index 16, the letter of the hexadecimal prefix.
const char* digit_chars_lower() noexcept;
const char* digit_chars_upper() noexcept;

// Inserts `separator` into the number text [first, last) in place, to the
// left of each group counted from the right end. `grouping` byte k is the
// size of the k-th group (nearest the end first); the last byte repeats, a
// byte 0 or 255 ends the grouping, an empty grouping inserts nothing. A
// leading `plus` or `minus` character and then `prefix` characters (a base
// prefix) are not grouped. The buffer reaches up to `limit`; a separator
// that would not fit there is not inserted. Returns the new length of the
// text.
template <class CharT>
std::uint64_t insert_grouping(CharT* first, CharT* last, CharT* limit,
                              const basic_string<char>& grouping, CharT separator, CharT plus,
                              CharT minus, std::uint64_t prefix);

// The same on a string, grouping the characters to the left of position
// `group_position` (the decimal point of a floating-point text); nothing
// happens when the string is shorter than that. The sign is recognised by
// the string's first character.
template <class CharT>
void insert_grouping(basic_string<CharT>& text, std::uint64_t group_position,
                     const basic_string<char>& grouping, CharT separator, CharT plus, CharT minus,
                     std::uint64_t prefix);

// Appends the text of `value` to `out` as the stream flags ask (the values
// of the stream classes: fixed 0x4 and scientific 0x100 select the layout,
// general for any other combination; showpoint 0x400, showpos 0x800,
// uppercase 0x4000) with `precision` (fraction digits in the fixed and
// scientific layouts, significant digits in the general one, where 0 means
// 6, or 1 with showpoint; a negative precision means 6). Returns the length
// of `out` at the place of the decimal point: after the integer part
// (fixed), after the first digit (scientific), after the sign (infinity and
// NaN, written "inf"/"nan", "Inf"/"NaN" with uppercase). A value that
// rounds to zero in the fixed layout is written without a minus sign.
// Raises what the string raises when it cannot grow.
std::uint64_t format_double(basic_string<char>& out, std::uint32_t flags, std::int64_t precision,
                            double value);

extern template std::uint64_t insert_grouping<char>(char*, char*, char*, const basic_string<char>&,
                                                    char, char, char, std::uint64_t);
extern template std::uint64_t insert_grouping<char16_t>(char16_t*, char16_t*, char16_t*,
                                                        const basic_string<char>&, char16_t,
                                                        char16_t, char16_t, std::uint64_t);
extern template void insert_grouping<char>(basic_string<char>&, std::uint64_t,
                                           const basic_string<char>&, char, char, char,
                                           std::uint64_t);
extern template void insert_grouping<char16_t>(basic_string<char16_t>&, std::uint64_t,
                                               const basic_string<char>&, char16_t, char16_t,
                                               char16_t, std::uint64_t);

}  // namespace zqtc::impl
