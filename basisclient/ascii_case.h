// The one case folding of the code base: only US-ASCII letters have a case.
// 'A'-'Z' and 'a'-'z' change case; every other byte, and every character
// value above 0x7F, stays as it is, whatever the process locale.
//
// The C library's tolower, toupper and strcasecmp follow the locale the
// program has set (in tr_TR.ISO-8859-9 toupper('i') is 0xDD, the dotted
// capital I, and tolower('I') is 0xFD, the dotless i). The libraries run
// inside other programs, so names, keywords and options must not match or
// fail to match by the locale around them: fold with these, compare with
// Basis::strcasecmp, strncasecmp or memcasecmp (basisclient/text.h), never
// with the C library's.
//
// Everything here is constexpr and keeps no state; any thread may use it.
#pragma once

#include <concepts>

namespace Basis {

// The lower-case form of a byte or character value `c` (char, unsigned
// char, char32_t, a code point in std::uint32_t...): 'A'-'Z' become
// 'a'-'z', everything else is returned as it is.
template <std::integral C>
constexpr C toLowerASCII(C c) noexcept {
  return c >= C{'A'} && c <= C{'Z'} ? static_cast<C>(c + ('a' - 'A')) : c;
}

// The upper-case form: 'a'-'z' become 'A'-'Z', everything else stays.
template <std::integral C>
constexpr C toUpperASCII(C c) noexcept {
  return c >= C{'a'} && c <= C{'z'} ? static_cast<C>(c - ('a' - 'A')) : c;
}

}  // namespace Basis
