// Communication::Protocol::RequestSegment, the segment of a request being
// built: parts are added at its end one after another, each filled through
// its part view and then closed, which pads it and adds its length to the
// segment and the packet.
//
// Rules this class keeps:
// * Parts are only ever added to the last segment of the packet, and one at
//   a time: a part is closed before the next is added.
// * Adding a part needs room for its 16-byte header and its minimum data in
//   the varpart (varpart size minus varpart length); its buffer size is the
//   varpart space left after its header, rounded down to 8. Nothing is ever
//   written past the varpart size or the packet buffer.
// * Header arithmetic is done in 64 bits; a field that does not describe a
//   sound segment refuses the operation instead of wrapping.
// * The adders of whole parts report the status codes of part.h: 1 no
//   segment (or no room, where stated), 2 no room, 3 the segment already
//   holds 32,767 parts, else the status of writing the content.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/segment.h"

namespace Communication::Protocol {

class RequestSegment : public Segment {
 public:
  RequestSegment() noexcept = default;
  explicit RequestSegment(const Segment& segment) noexcept : Segment(segment) {}

  // ---- Parts ----

  // A new part of `kind` at the end of the segment, or a view without part
  // when there is no segment, the segment holds 32,767 parts, or fewer than
  // 16 + minimumSize (rounded up to 8) varpart bytes are free.
  Part addPart(std::uint8_t kind, std::uint32_t minimumSize = 0) noexcept;
  // The same with the reason of a refusal in `status` (1 no segment, 2 no
  // room, 3 too many parts; 0 added).
  Part addPart(std::uint8_t kind, std::uint32_t minimumSize, std::int32_t& status) noexcept;
  // Calls the part's finish hook, pads its data with zero bytes to a
  // multiple of 8 and adds the padded length to the segment and the packet
  // (when it fits the varpart). The argument count is not touched. Only the
  // open part, whose data begins at the end of the segment, grows the
  // segment: closing a part a second time adds nothing.
  void closePart(Part& part) noexcept;
  // Takes the part just added (and not closed) out of the segment again:
  // one part less, its 16 header bytes off segment and packet lengths, the
  // header bytes zeroed. Nothing unless `part` is the segment's last part.
  void discardPart(Part& part) noexcept;

  // A part of `kind` of `length` data bytes and `argumentCount` arguments
  // (0 to 32,767), closed at once: its header and the zero padding after
  // its data written, the padded part added to the segment and the
  // packet, and the address of its data returned, where the caller writes
  // the `length` bytes before it adds anything else. It takes the room
  // addPart, the part's writers and closePart would give it and comes out
  // byte for byte as theirs (buffer size included), in one check of the
  // segment instead of one per step. Null with `status` 1 no segment, 2 no
  // room for 16 bytes and the padded data (or data beyond the largest
  // buffer size), 3 too many parts, each with nothing written; else
  // `status` 0.
  std::uint8_t* addWholePart(std::uint8_t kind, std::int16_t argumentCount, std::uint32_t length,
                             std::int32_t& status) noexcept;
  // The bytes addWholePart writes for such a part at `header`, where
  // `free` varpart bytes (at least 16 + length rounded up to 8) are free
  // before it: the header and the padding after the data (the data's last
  // 8-byte word zeroed, so the data is written after). The address of the
  // data. Changes no length: the caller adds the part.
  static std::uint8_t* writeWholePart(std::uint8_t* header, std::uint8_t kind,
                                      std::int16_t argumentCount, std::uint32_t length,
                                      std::uint64_t free) noexcept;

  // ---- Lengths ----

  // Sets the segment length to n rounded up to a multiple of 8 and changes
  // the varpart length by the same difference.
  void setLength(std::int32_t n) noexcept;
  // Varpart size - segment offset - segment length (0 without segment; may
  // be negative only for a broken header).
  std::int64_t getFreeSpace() const noexcept;

  // ---- Whole parts ----

  // An empty part for the caller to fill and close: 32 PARAMETERS, 68 LOB
  // FLAGS, 75 DROP STATEMENT ID.
  Part addParametersPart() noexcept;
  Part addLOBFlagsPart() noexcept;
  Part addDropStatementIDPart() noexcept;
  // 13 RESULTSETID and 10 STATEMENTID with one 8-byte id, closed: 1 no
  // segment, 2 no room, 3 too many parts, else the status of writing it.
  std::int32_t addResultSetIDPart(std::int64_t id) noexcept;
  std::int32_t addStatementIDPart(std::int64_t id) noexcept;
  // 45 FETCHSIZE and 59 OUTPUT STREAM RESULT with one int32 argument,
  // closed: 1 no segment or no room, 3 too many parts, else 0.
  std::int32_t addFetchSizePart(std::int32_t size) noexcept;
  std::int32_t addStreamResultPart(std::int32_t value) noexcept;
  // 44 FETCHOPTIONS with option 1 BIGINT, closed: as FETCHSIZE, else the
  // status of writing the option.
  std::int32_t addFetchOptionsPart(std::int64_t value) noexcept;

 private:
  std::int32_t addIdPart(std::uint8_t kind, std::int64_t id) noexcept;
  std::int32_t addInt32Part(std::uint8_t kind, std::int32_t value) noexcept;
};

}  // namespace Communication::Protocol
