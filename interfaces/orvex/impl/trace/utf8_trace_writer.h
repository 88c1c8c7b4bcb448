// Writers that put a character range of any encoding onto a template-library
// output stream as UTF-8, for the trace.
//
// Each writer takes the range as the iterator of its source encoding and an
// optional maximum of characters (0: no maximum). With a maximum the range
// is first cut after that many characters of the source's own rule (a
// CESU-8 surrogate pair is one character) and "..." follows when the cut
// fell before the end. Conversion per source:
// * ASCII: bytes 80-FF become two bytes (U+0080-U+00FF);
// * UCS-2: every unit one to three bytes, surrogates included, pairs not
//   combined;
// * UCS-4: a value with the top bit set becomes U+FFFD, others one to six
//   bytes;
// * CESU-8: characters as CESU8Iterator reads them (a pair becomes one
//   four-byte sequence); malformed data ends the output.
// Output reaches the stream in pieces of at most 128 bytes; a character's
// bytes never straddle two pieces. Nothing raises (the stream keeps its own
// state); any thread may write to a stream it owns.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/text/character_iterators.h"
#include "zqt/base/iosfwd.h"

namespace support {

void writeAsUTF8(zqtc::ostream& out, ASCIIIterator range, std::uint64_t maxCharacters);
void writeAsUTF8(zqtc::ostream& out, UCS2BEIterator range, std::uint64_t maxCharacters);
void writeAsUTF8(zqtc::ostream& out, UCS2LEIterator range, std::uint64_t maxCharacters);
void writeAsUTF8(zqtc::ostream& out, UCS4BEIterator range, std::uint64_t maxCharacters);
void writeAsUTF8(zqtc::ostream& out, UCS4LEIterator range, std::uint64_t maxCharacters);
void writeAsUTF8(zqtc::ostream& out, CESU8Iterator range, std::uint64_t maxCharacters);

}  // namespace support
