// Trace printers of byte strings: compact upper-case hexadecimal, and the
// hex dump of the packet trace.
//
// Both read exactly `length` bytes from `data` (nothing for a null pointer
// or a length of 0) and never raise except through the stream's own
// exception mask.
#pragma once

#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace ORVEX {

// Two upper-case hexadecimal digits per byte, no separators, no line end.
zqtc::ostream& printHex(zqtc::ostream& out, const void* data, std::uint64_t length);

// One line per 16 bytes: `indent` blanks, then an 80-character field: the
// offset of the line's first byte as "%7X", "|", three positions per byte
// (two upper-case digits and a blank; blank beyond the data), "|" at 55,
// the bytes 20-7F as themselves and the others as "." from 56, "|" at 72,
// blanks to 79; then a line end. The stream is flushed after each line.
zqtc::ostream& printHexDump(zqtc::ostream& out, const void* data, std::uint64_t length,
                            std::uint32_t indent);

}  // namespace ORVEX
