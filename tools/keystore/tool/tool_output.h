// What wydkeystore's units share for their messages: one line on standard
// output made of the given pieces, the password rule's sentence, and the
// blanks skipped around key texts and list items.
#pragma once

#include "zqt/base/iostream.h"

namespace KeyStoreToolOutput {

inline constexpr const char* WEAK_SENTENCE =
    "The password must be at least eight characters long and contain at least one lower case character, "
    "one upper case character, and one number.";

// Writes the pieces and a line feed, then flushes.
template <class... Pieces>
void say(const Pieces&... pieces) {
  zqtc::ostream& out = zqtc::cout();
  ((out << pieces), ...);
  out << "\n";
  out.flush();
}

inline bool isBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace KeyStoreToolOutput
