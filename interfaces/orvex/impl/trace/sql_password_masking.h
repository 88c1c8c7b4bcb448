// Passwords in SQL text, for the traces that show statements: the literal
// that follows a PASSWORD keyword (ALTER USER u PASSWORD secret, CREATE
// USER u PASSWORD "Secret", CONNECT u PASSWORD 'x', SET password = 'x')
// never reaches a trace; "***" stands in its place, as for masked
// connect properties.
//
// The text is read as the server's lexer reads it, byte by byte, so that
// CESU-8 and UTF-8 need no decoding (their multi-byte sequences hold no
// ASCII byte):
// * PASSWORD is a keyword in any case of its ASCII letters, as a whole
//   word: the bytes around it are no letters, digits, _, $, # or bytes
//   80-FF (so PASSWORD_LIFETIME or MYPASSWORD are no keyword), and not
//   inside a quoted literal or identifier ('...' or "...", a doubled quote
//   standing for itself) or a comment (-- to the line end, /* to */).
// * After the keyword come blanks, line ends and comments, then an
//   optional "=" or "=>" (and again blanks and comments), then the literal: everything up to the
//   next blank, line end, ";", ",", "(" or ")" outside quotes, quoted parts with their quotes
//   included (an unclosed quote runs to the end of the text).
// When in doubt the rule masks more: a column named PASSWORD masks the word
// after it. Nothing is allocated; every function reads only
// text[0, length).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace ORVEX::SqlPasswordMasking {

// What stands in place of a password literal.
inline constexpr char MASK[] = "***";

// Bytes [begin, end) of a text.
struct Range {
  std::size_t begin;
  std::size_t end;
};

// The first password literal of text[0, length) that begins at or after
// `from`, which must be 0 or the end of a range this function returned
// for the same text; {length, length} when there is none.
Range nextPasswordLiteral(const std::uint8_t* text, std::size_t length, std::size_t from) noexcept;

// Hands text[0, length) to `write(bytes, count)` in order, in pieces, with
// MASK in place of every password literal.
template <class Write>
void writeMasked(const std::uint8_t* text, std::size_t length, Write&& write) {
  std::size_t at = 0;
  while (at < length) {
    const Range literal = nextPasswordLiteral(text, length, at);
    if (literal.begin > at) write(text + at, literal.begin - at);
    if (literal.begin == length) return;
    write(reinterpret_cast<const std::uint8_t*>(MASK), sizeof MASK - 1);
    at = literal.end;
  }
}

// The hex dump of printHexDump (byte_printers.h) of text[0, length) with
// every password literal masked: the dump shows the masked text, whose
// offsets therefore differ from the text's after the first literal.
zqtc::ostream& printMaskedHexDump(zqtc::ostream& out, const std::uint8_t* text, std::size_t length,
                                  std::uint32_t indent);

}  // namespace ORVEX::SqlPasswordMasking
