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

#include <cstddef>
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

// Where the walk of validateReply found the first segment and its first
// parts, so that the readers of the reply need not check and walk that
// frame again. It describes the normalised bytes: it holds while they do
// not change.
struct FirstSegmentParts {
  static constexpr std::size_t KEPT = 8;

  std::uint64_t segmentEnd = 0;  // offset of the first segment's end; 0: no segment
  std::int32_t segmentLength = 0;
  std::uint16_t announcedParts = 0;
  std::uint8_t count = 0;  // parts kept, the first ones in order
  // Of each kept part (those past count are not written: a reply's
  // construction does not clear them).
  std::uint8_t kinds[KEPT];
  std::uint32_t offsets[KEPT];  // of each kept part's header in the buffer
};

// validateReply that on true also describes the first segment in `first`
// (segmentEnd 0 when the reply has none); on false `first` says nothing.
bool validateReply(const Packet& packet, std::uint64_t received, LayoutFault* fault,
                   FirstSegmentParts& first) noexcept;

}  // namespace Communication::Protocol
