// The packet trace: the text form of request and reply packets that the
// connection writes into the client trace while the PACKET category is on
// (every request just before it is sent, every reply once it is validated),
// and of single parts for diagnostics.
//
// Rules these printers keep:
// * Every line ends with a line break and the stream is flushed after it.
// * They read only through the packet, segment and part views, so nothing
//   outside the view's bytes is read: a frame that does not fit prints its
//   INVALID line instead ("    SEGMENT k OF n INVALID", after which the
//   packet ends without its closing line, or "        PART ***INVALID ***",
//   which ends the segment), and a part's dump covers only the data that
//   lies in the buffer.
// * Header fields are read in the packet's byte order: with the swap flag
//   (a view whose byte-order flag is not 1) every 16-, 32- and 64-bit
//   header field is byte-swapped before it is printed, and the navigation
//   reads them the same way.
// * The data of AUTHENTICATION parts (logon proofs, tokens, session
//   cookies) is never dumped; its length is printed instead.
// * The SQL text of COMMAND parts is dumped with "***" in place of the
//   literal after each PASSWORD keyword (trace/sql_password_masking.h), in
//   the hex digits as in the characters; the dump then shows the masked
//   text, shorter than the part's LENGTH.
// * Nothing is allocated; nothing raises unless the stream's exception mask
//   asks for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace Communication::Protocol {

class Packet;
class Segment;
class Part;

// The packet data limit of the trace settings: the bytes of a part's data
// that are dumped; 0 or less dumps everything. The default of every printer
// below; tests and diagnostics pass their own.
std::int32_t packetTraceDataLimit() noexcept;

// The whole packet, from "<REQUEST>" (or "<REPLY>") to "</REQUEST>" (or
// "</REPLY>"). A view without the 32 header bytes prints the opening line,
// "  ***INVALID***" and the closing line.
zqtc::ostream& printRequestPacket(zqtc::ostream& out, const Packet& packet,
                                  std::int32_t dataLimit = packetTraceDataLimit());
zqtc::ostream& printReplyPacket(zqtc::ostream& out, const Packet& packet,
                                std::int32_t dataLimit = packetTraceDataLimit());

// One request segment, `index` (1-based) of `count`, with its parts; one
// reply segment with its parts (kinds RETURN and ERROR) or its single line
// (any other kind). `swapped`: read the headers byte-swapped. A view without
// segment prints "    SEGMENT index OF count INVALID" (request) or
// "    SEGMENT index INVALID" (reply).
zqtc::ostream& printRequestSegment(zqtc::ostream& out, const Segment& segment, std::uint32_t index,
                                   std::uint32_t count, bool swapped,
                                   std::int32_t dataLimit = packetTraceDataLimit());
zqtc::ostream& printReplySegment(zqtc::ostream& out, const Segment& segment, std::uint32_t index,
                                 bool swapped, std::int32_t dataLimit = packetTraceDataLimit());

// One part as part `number` of its segment: kind, length and size,
// arguments, attributes and the data (a single part on its own: number 0,
// not swapped). `dataLimit` above 0 and below the buffer length dumps that
// many bytes and a line saying that the rest was suppressed. A view without
// part prints "        PART ***INVALID ***".
zqtc::ostream& printPart(zqtc::ostream& out, std::uint32_t number, const Part& part, bool swapped,
                         std::int32_t dataLimit = packetTraceDataLimit());

// The hex dump of `length` bytes at `data`, each 16-byte line preceded by
// `indentation` blanks (ORVEX::printHexDump has the 80-column layout). Reads
// exactly `length` bytes; nothing for null data.
zqtc::ostream& printPartData(zqtc::ostream& out, const std::uint8_t* data, std::size_t length,
                             std::uint32_t indentation);

}  // namespace Communication::Protocol
