// The standard streams of the process: zqtc::cin (standard input), zqtc::cout
// (standard output) and zqtc::cerr (standard error), each over a
// zqtc::std_streambuf (zqt/base/std_streambuf.h).
//
// Rules this file keeps:
// * Each stream is built on first use, with exception mask 0 and the global
//   locale, and lives until the process ends; nothing flushes it at exit, so
//   writers that need their text seen flush (endl does).
// * The first use of any of the three builds standard input and output and
//   ties input to output: reading from cin first flushes cout.
// * Construction is safe against concurrent first use. A stream is used by
//   one thread at a time, except cerr, whose every write reaches the handle
//   in one piece that the output of other threads never splits.
#pragma once

#include "zqt/base/istream.h"
#include "zqt/base/ostream.h"

namespace zqtc {

istream& cin();
ostream& cout();
ostream& cerr();

namespace impl {

// cerr for the fatal-abort routine: null when the stream cannot be built
// (its construction raised, or it is being built on this very thread).
// Never raises.
ostream* standard_error_if_available() noexcept;

}  // namespace impl

}  // namespace zqtc
