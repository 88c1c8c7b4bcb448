// Bounded formatting, copying and comparing of byte texts.
//
// Every function writes only inside the buffer it is given and always
// leaves a NUL-terminated text there. The comparisons without regard to
// case fold ASCII letters only (basisclient/ascii_case.h), whatever the
// process locale. All may be called from any thread.
//
// The library basisclient (basisclient/) holds the basis services, the one ASCII case folding and
// ignore-case comparison (ascii_case.h, text.h); its folders (diagnose/, execution/,
// synchronization/, system/) are topics of one layer, not layers.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace Basis {

// printf-style formatting into `buffer` of `size` bytes. Returns the length
// of the text written: the whole text when it fits, else the text cut after
// size - 1 characters and the result size - 1; a formatting error leaves an
// empty text and returns 0. A null buffer, a size of 0 or a null format end
// the process (fatal abort).
std::size_t vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));
std::size_t snprintf(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Copies at most capacity - 1 bytes of `source` and a NUL into
// `destination`; returns the number of bytes copied. A capacity of 0 copies
// nothing; a null source gives an empty text.
std::size_t strlcpy(char* destination, const char* source, std::size_t capacity) noexcept;

// -1, 0 or 1 by the first differing byte, compared as unsigned values (the
// end of a text is the byte 0).
int strcmp(const char* a, const char* b) noexcept;

// 0 when the texts are equal but for the case of ASCII letters. Otherwise
// x - y for the first pair of bytes that differ other than by case, each
// byte mapped to (byte - 0x41) mod 256 after an upper-case letter has been
// made lower case. The end of a text (191) thus sorts after the letters (32
// to 57) and before the digits (239 to 248).
int strcasecmp(const char* a, const char* b) noexcept;

// The C library's comparisons of at most `n` bytes in the "C" locale: the
// texts end at their first byte 0. strncasecmp returns 0 when they are
// equal but for the case of ASCII letters, else x - y of the first pair of
// bytes that differ after folding to lower case.
int strncmp(const char* a, const char* b, std::size_t n) noexcept;
int strncasecmp(const char* a, const char* b, std::size_t n) noexcept;

// As strncasecmp for the `n` bytes at `a` and at `b`, a byte 0 being a byte
// like any other: for texts with a length, such as a string view.
int memcasecmp(const void* a, const void* b, std::size_t n) noexcept;

}  // namespace Basis
