// A printf-style formatter that writes its result directly in any of the
// seven encodings of ORVEX_StringEncodingType, and the double formatter of
// the output converters.
//
// The format is 8-bit text; string arguments may come in any encoding and
// every piece of output is converted into the output encoding on the way.
// Directive: "%", flags, width, precision, length modifier, conversion.
// * Flags: " " "+" (sign of non-negative numbers), "#" (alternate form),
//   "-" (left-justify, padding with blanks), "0" (pad with zeros, between
//   sign or prefix and digits), "'" (width and precision count bytes),
//   "=" (the next argument, an int, is the encoding of this directive's
//   string or character argument; a value without descriptor keeps the
//   default: UCS-2 little-endian for S, ASCII otherwise).
// * Width "*" or digits; precision "." with "*" or digits (absent: strings
//   whole, integers at least one digit, f six digits). "*" reads an int; a
//   negative width means "-", a negative precision means none.
// * Length modifiers and argument types: d i take int (h: int, cut to 16
//   bits; l and L: int, 32 bits; q: std::int64_t); o u x X the unsigned
//   types likewise; p P a pointer (hexadecimal); f F double; c int (its low
//   byte); s S a pointer to text in the argument encoding (null prints
//   "(null)"); n a pointer to std::int32_t (h: std::int16_t, q:
//   std::int64_t) that receives the bytes written so far; %% a percent.
// * Failures: any other conversion (e E g G U ...), n with L, a format
//   ending inside a directive, a null n pointer, and a piece that does not
//   fit end formatting; the buffer still receives its terminator and the
//   result is -1. A literal text that does not fit is cut to what fits
//   with ASCII, UCS-2 and UCS-4 output (the result counts it) and fails the
//   call with UTF-8 and CESU-8 output.
// No allocation: every piece goes straight into the caller's buffer. Any
// number of threads may format at once into their own buffers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace support::UC {

// Formats into `buffer` of `size` bytes as text of `encoding`, followed by
// one zero unit. Returns the bytes written without the terminator, -1 on
// failure (also for an encoding without descriptor), 0 when an exception
// was raised while formatting. A size of 0 writes nothing and gives 0; a
// buffer smaller than one unit receives zero bytes only.
std::int32_t formatIntoBufferV(std::int32_t encoding, void* buffer, std::size_t size,
                               const char* format, va_list args);
std::int32_t formatIntoBuffer(std::int32_t encoding, void* buffer, std::size_t size,
                              const char* format, ...);

// Writes `value` with `digits` (N) significant digits as a zero-terminated
// text into `buffer` of `bufferLength` bytes and returns `buffer`, or null
// when it fails: a buffer of 2 bytes or less, N of 1 or less, a value that
// is not finite, or a form the buffer cannot hold. The digits are cut, not
// rounded. Fixed form: magnitudes below 1 above `lowerBound` (and below
// `upperBound`) as "0." with leading zeros and at most N digits;
// magnitudes of 1 or more with fewer than N integer digits with the point
// after them. Otherwise the exponent form: "0." N digits and "e-" E for
// magnitudes below 1 (no exponent when E is 0), the first digit, ".", N - 1
// digits, "e+" and E - 1 above.
char* formatDouble(double value, std::int32_t digits, char* buffer, std::size_t bufferLength,
                   double lowerBound, double upperBound);

}  // namespace support::UC
