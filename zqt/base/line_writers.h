// Writing a list of strings to an output stream, one entry a line.
//
// Each entry is written unformatted (width and fill do not apply to it);
// the line feed after it is a one-character text insertion, so a width set
// on the stream pads that line feed and is then reset. A stream that has
// failed ignores the rest, as every output operation does (ostream.h); the
// writer does not look at the state and goes on to the end.
#pragma once

#include "zqt/base/ostream.h"
#include "zqt/base/string.h"

namespace zqtc {

// The output position a writer ends at: the stream it wrote to (not owned).
template <class CharT, class Traits = char_traits<CharT>>
struct ostream_position {
  basic_ostream<CharT, Traits>* stream;
};

// Writes each string of [first, end) followed by a line feed; an empty
// range writes nothing.
ostream_position<char> write_lines(const string* first, const string* end, ostream& out);

}  // namespace zqtc
