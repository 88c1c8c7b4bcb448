// Forward declarations of the template library's stream classes.
//
// Headers that only pass streams by reference (the exception type tags, the
// stack-trace hook) include this file instead of the stream headers. The
// stream classes themselves are defined by the stream headers; those may add
// default template arguments to these declarations.
#pragma once

namespace zqtc {

template <class CharT>
struct char_traits;

template <class CharT, class Traits>
class basic_ostream;

template <class CharT, class Traits>
class basic_istream;

using ostream = basic_ostream<char, char_traits<char>>;
using istream = basic_istream<char, char_traits<char>>;

}  // namespace zqtc
