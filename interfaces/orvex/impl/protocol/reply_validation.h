// Validation of a received reply: the one check that stands between the
// bytes the server sent and every reader of the reply.
//
// Rules this file keeps:
// * Nothing outside the first `received` bytes of the buffer is read or
//   written, whatever the header fields say; the walk is bounded by the
//   varpart length, itself at most the bytes received after the header.
// * A reply that passes is a frame the segment and part views
//   (segment.h) hand out in full: every announced segment and part lies in
//   the varpart, every segment length covers its parts, and every part's
//   data lies in its segment (the last part of the last segment may lack
//   up to 7 pad bytes).
// * Validation normalises the lengths the readers rely on, in place: a
//   varpart size below the varpart length is raised to it; every part's
//   buffer size becomes the number of varpart bytes after its header; a
//   segment length below its parts is raised to their sum; a last segment
//   that lacks up to 7 pad bytes is cut to the bytes present.
// * Header fields are read in the wire's order (the byte-order flag of a
//   received reply is always 1).
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/packet.h"

namespace Communication::Protocol {

// The most bytes a reply may have: the packet's lengths are signed 32-bit.
inline constexpr std::uint64_t MAX_REPLY_BYTES = 2147483647;

// True when the first `received` bytes of `packet`'s buffer hold a reply
// that may be read (see the file comment); the lengths are then
// normalised. False, with the reason in `fault` when given, when there is
// no buffer, `received` exceeds the view's size, is below 32 or above
// MAX_REPLY_BYTES, or the frame does not fit: the caller reports runtime
// error ORVEX::RuntimeError::INVALID_REPLY_PACKET. A refused reply may have been
// partly normalised; it is not to be read.
bool validateReply(const Packet& packet, std::uint64_t received,
                   LayoutFault* fault = nullptr) noexcept;

}  // namespace Communication::Protocol
