// Trace printers of texts: library texts and application host texts in any
// of the library's encodings, written into the trace as UTF-8, so that a
// text looks the same wherever it is traced.
//
// Rules every printer here keeps:
// * It writes into a template-library char stream and returns it; it never
//   writes a line end and never raises (a stream in a bad state simply
//   stops taking characters; printHostValue catches everything).
// * It never reads outside the text: an explicit byte length bounds every
//   read, and a zero-terminated text is read up to its terminator only.
//   A negative length other than the zero-terminated marker prints nothing.
// * A null data pointer prints "(null)".
// * With a character limit, at most that many characters are written and
//   "..." follows when characters were left out.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

// A library text: encoding, data, byte length (-1: zero-terminated) and a
// character limit (0: none).
struct EncodedTextView {
  std::int32_t encoding;
  const void* data;
  std::int64_t byteLength;
  std::uint64_t limit;
};

// An application text: as EncodedTextView, with -3 meaning zero-terminated.
struct HostTextView {
  std::int32_t encoding;
  const void* data;
  std::int64_t byteLength;
  std::uint64_t limit;
};

// An application character variable: encoding, data, buffer length, and
// its length indicator (may be null).
struct HostValueView {
  std::int32_t encoding;
  const void* data;
  std::int64_t bufferLength;
  const std::int64_t* indicator;
};

// UTF-8 as it stands (up to the first NUL for -1; the limit does not
// apply); ASCII, UCS-2 and UCS-4 in both byte orders and CESU-8 converted
// (an odd UCS-2 byte length drops its last byte); any other encoding
// "*** UNSUPPORTED ENCODING(", its name (printEncodingName) and ") ***".
zqtc::ostream& printEncodedString(zqtc::ostream& out, const EncodedTextView& text);
// An EncodedString: "(null)" for a null string, else its text as above.
zqtc::ostream& printEncodedString(zqtc::ostream& out, const EncodedString& text,
                                  std::uint64_t limit = 0);

// As printEncodedString, except that -3 means zero-terminated and ASCII is
// written as it stands, like UTF-8 (no conversion, no limit).
zqtc::ostream& printHostString(zqtc::ostream& out, const HostTextView& text);

// The variable's byte length from its indicator (support::hostLength: -3
// zero-terminated within a positive buffer length), never more than a
// positive buffer length (an output indicator may tell the full length of
// a value that was cut), then printHostString without limit; "<string
// could not be printed>" when there is no such length. When printing
// fails, the stream's state is cleared and "<string value not printed -
// out of memory>" (memory ran out) or "<string value not printed>" (any
// other failure) is written.
zqtc::ostream& printHostValue(zqtc::ostream& out, const HostValueView& value) noexcept;

// An EncodedString in the trace: printEncodedString without limit.
zqtc::ostream& operator<<(zqtc::ostream& out, const EncodedString& text);

}  // namespace ORVEX
