#include "interfaces/orvex/impl/protocol/layout_fault.h"

namespace Communication::Protocol {

const char* layoutFaultText(LayoutFault fault) noexcept {
  switch (fault) {
    case LayoutFault::NONE:
      return "no fault";
    case LayoutFault::NO_PACKET_HEADER:
      return "no packet header";
    case LayoutFault::VARPART_PAST_BUFFER:
      return "varpart length past the buffer";
    case LayoutFault::VARPART_TOO_SHORT:
      return "varpart shorter than a segment header";
    case LayoutFault::SEGMENT_TOO_SHORT:
      return "segment length below 24";
    case LayoutFault::SEGMENT_PAST_VARPART:
      return "segment length past the varpart";
    case LayoutFault::TOO_MANY_PARTS:
      return "more than 32767 parts";
    case LayoutFault::PART_HEADER_PAST_SEGMENT:
      return "part header past the segment";
    case LayoutFault::NEGATIVE_BUFFER_LENGTH:
      return "negative buffer length";
    case LayoutFault::PART_DATA_PAST_SEGMENT:
      return "part data past the segment";
    case LayoutFault::SEGMENTS_MISSING:
      return "fewer segments than announced";
    case LayoutFault::PARTS_MISSING:
      return "fewer parts than announced";
  }
  return "unknown fault";
}

}  // namespace Communication::Protocol
