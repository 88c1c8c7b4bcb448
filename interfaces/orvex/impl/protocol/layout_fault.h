// Faults in the frame of a received packet: the reasons why the segment and
// part navigation refuses to hand out a view.
//
// Navigation never reads outside the bytes it was given. Where the headers
// describe a frame that does not fit those bytes (a length that runs past the
// buffer, a length below a header, a negative length, more parts than a
// segment may hold), it hands out no view and reports the fault; the reply
// step turns every fault into runtime error 79, "Invalid reply packet
// structure".
#pragma once

#include <cstdint>

namespace Communication::Protocol {

enum class LayoutFault : std::uint8_t {
  NONE = 0,
  NO_PACKET_HEADER,          // no buffer, or fewer than 32 bytes
  VARPART_PAST_BUFFER,       // the varpart length runs past the bytes received
  VARPART_TOO_SHORT,         // segments announced, but the varpart is shorter than a segment header
  SEGMENT_TOO_SHORT,         // a segment length below 24 (negative included)
  SEGMENT_PAST_VARPART,      // a segment length that runs past the varpart
  TOO_MANY_PARTS,            // a segment announcing more than 32,767 parts
  PART_HEADER_PAST_SEGMENT,  // an announced part whose header does not fit in its segment
  NEGATIVE_BUFFER_LENGTH,    // a part's buffer length below 0
  PART_DATA_PAST_SEGMENT,    // a part's data running past its segment
  SEGMENTS_MISSING,          // fewer segments in the varpart than the packet header announces
  PARTS_MISSING,             // fewer parts in a segment than its header announces
};

// Stores `fault` in `*out` when the caller asked for it (out not null).
inline void reportLayoutFault(LayoutFault* out, LayoutFault fault) noexcept {
  if (out != nullptr) *out = fault;
}

// A short English description of the fault, for diagnostics and tests.
const char* layoutFaultText(LayoutFault fault) noexcept;

}  // namespace Communication::Protocol
