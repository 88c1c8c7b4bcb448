// Text in the character set of the user's locale, as UTF-8: what a program
// reads from its command line, its environment and the terminal is written
// in the character set that the locale of the user names (LC_ALL, else
// LC_CTYPE, else LANG), and the library takes UTF-8.
//
// Rules this unit keeps:
// * The process's own locale is never changed (a library inside the
//   process may depend on it): the user's locale is looked up on its own.
// * A locale that names no character set of its own (C and POSIX, whose set
//   is ASCII), and one that is not installed, count as UTF-8, this
//   platform's default.
// * Input that is not text of the character set (an invalid UTF-8
//   sequence, a byte the set does not define) is refused, never guessed.
// * The conversion keeps no copy of the text: the caller owns (and wipes)
//   what it passes and what it gets back.
// * The locale and the conversion are looked up once and kept for the
//   process while the locale variables (LC_ALL, LC_CTYPE, LANG, LOCPATH)
//   stay as they are; a change of them is seen by the next call. Calls
//   from several threads take turns.
//
// Rests on newlocale, nl_langinfo_l(CODESET) and iconv.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The character set of the user's locale as the C library names it
// ("UTF-8", "ISO-8859-9"), "UTF-8" where the rules above say so, into
// `buffer` of `size` bytes (cut to size - 1, NUL-terminated); its length.
std::size_t user_character_set(char* buffer, std::size_t size) noexcept;

// The UTF-8 form of the `length` bytes at `text`, written in the user's
// character set, into `out` of `capacity` bytes (4 * length + 1 always
// suffice), NUL-terminated; its length in bytes without the NUL. -1 when
// the bytes are not text of that set, when they do not fit, or when the
// set has no conversion.
std::int64_t locale_text_to_utf8(const char* text, std::size_t length, char* out,
                                 std::size_t capacity) noexcept;

}  // namespace platform
