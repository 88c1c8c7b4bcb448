// The SQL texts of a script, as calder-connect reads them from a pipe or a
// file on its standard input.
//
// A script holds its statements in one of two forms, told apart by the
// script as a whole:
// * when a ';' stands anywhere outside a string literal ('...', with ''
//   inside), a quoted identifier ("...", with "" inside) and a comment
//   (-- to the line end, /* ... */), every statement ends at such a ';' and
//   may run over several lines; the text after the last ';' is one more;
// * otherwise every line is a statement (a line break inside a literal, an
//   identifier or a comment ends none).
// Each text starts at its first byte outside blanks (spaces, tabs, CR, LF,
// FF, VT) and comments, ends at its last byte outside blanks, and keeps
// everything between as it stands, comments included; a text of blanks and
// comments alone is no statement. The bytes are split
// as they stand, whatever character set they are text of: ';', quotes,
// '-', '/', '*' and the line feed are bytes that no character of the
// supported sets holds inside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ScriptStatement {
  std::string text;  // the statement, without its ';' and outer blanks
  std::size_t line;  // the line its text starts on, from 1
};

// The statements of `script`, in their order.
std::vector<ScriptStatement> splitScript(std::string_view script);
