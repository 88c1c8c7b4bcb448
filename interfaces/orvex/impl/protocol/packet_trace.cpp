// The packet trace of requests and replies.
#include "interfaces/orvex/impl/protocol/packet_trace.h"

#include <cstdio>

#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "interfaces/orvex/impl/protocol/vocabulary_print.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "interfaces/orvex/impl/trace/byte_printers.h"
#include "interfaces/orvex/impl/trace/sql_password_masking.h"
#include "interfaces/orvex/impl/trace/trace_flags.h"
#include "zqt/base/ostream.h"

namespace Communication::Protocol {

namespace {

// Every line of the packet trace ends here.
zqtc::ostream& endLine(zqtc::ostream& out) {
  out.put('\n');
  return out.flush();
}

// The two packet forms differ only in their tag and their segment printer.
enum class Direction { Request, Reply };

// The view's packet read in the order `swapped` gives, so that navigation
// and the printed fields agree however the caller passed the flag.
Packet inOrder(const Packet& packet, bool swapped) noexcept {
  return Packet(packet.getBuffer(), packet.getSize(), swapped ? 0 : NATIVE_BYTE_ORDER);
}

// The segment header fields both forms print, in the order `swapped` gives.
struct SegmentFields {
  std::int32_t length;
  std::int32_t offset;
  std::uint16_t numberOfParts;
  std::int16_t number;
  std::uint8_t kind;
};

SegmentFields segmentFields(const Segment& segment, bool swapped) noexcept {
  const std::uint8_t* h = segment.getHeader();
  return {loadInt32(h + SegmentHeader::SEGMENT_LENGTH, swapped),
          loadInt32(h + SegmentHeader::SEGMENT_OFFSET, swapped),
          loadUInt16(h + SegmentHeader::NUMBER_OF_PARTS, swapped),
          loadInt16(h + SegmentHeader::SEGMENT_NUMBER, swapped), h[SegmentHeader::SEGMENT_KIND]};
}

// "      LENGTH: ..." and "      NO OF PARTS: ... NUMBER: ...", with "(!)"
// when the segment number is not the segment's position.
void printSegmentFrame(zqtc::ostream& out, const SegmentFields& fields, std::uint32_t index) {
  endLine(out << "      LENGTH: " << fields.length << " OFFSET: " << fields.offset);
  out << "      NO OF PARTS: " << std::uint32_t{fields.numberOfParts}
      << " NUMBER: " << std::int32_t{fields.number};
  if (static_cast<std::int64_t>(fields.number) != static_cast<std::int64_t>(index)) out << "(!)";
  endLine(out);
}

// The parts of a segment, numbered from 1, as many as it announces; a part
// the navigation refuses prints the INVALID line and ends the walk.
void printParts(zqtc::ostream& out, const Segment& segment, bool swapped, std::int32_t dataLimit) {
  const Segment ordered(inOrder(segment.getPacket(), swapped), segment.getOffsetInBuffer());
  if (loadUInt16(ordered.getHeader() + SegmentHeader::NUMBER_OF_PARTS, swapped) == 0) return;
  PartCursor cursor(ordered);
  while (cursor.next()) printPart(out, cursor.index() + 1, cursor.part(), swapped, dataLimit);
  if (cursor.fault() != LayoutFault::NONE) endLine(out << "        PART ***INVALID ***");
}

// (varpart length + 32) / (compressed varpart length + 32) in single
// precision, with two decimals.
void printCompressionRate(zqtc::ostream& out, std::uint32_t varpartLength,
                          std::uint32_t compressedLength) {
  const float rate = static_cast<float>(std::uint64_t{varpartLength} + 32) /
                     static_cast<float>(std::uint64_t{compressedLength} + 32);
  char text[128];
  // A float's largest value needs 42 characters here.
  const int n = std::snprintf(text, sizeof text, "%.2f", static_cast<double>(rate));
  if (n > 0 && n < static_cast<int>(sizeof text)) out.write(text, n);
}

zqtc::ostream& printPacket(zqtc::ostream& out, const Packet& packet, Direction direction,
                           std::int32_t dataLimit) {
  const bool request = direction == Direction::Request;
  const char* const open = request ? "<REQUEST>" : "<REPLY>";
  const char* const close = request ? "</REQUEST>" : "</REPLY>";
  if (!packet.hasHeader()) {
    endLine(out << open);
    endLine(out << "  ***INVALID***");
    return endLine(out << close);
  }
  const bool swapped = packet.isSwapped();
  const std::uint8_t* h = packet.getBuffer();
  const std::uint32_t varpartLength = loadUInt32(h + PacketHeader::VARPART_LENGTH, swapped);
  const std::uint32_t compressedLength =
      loadUInt32(h + PacketHeader::COMPRESSED_VARPART_LENGTH, swapped);
  const std::uint32_t segments = loadUInt16(h + PacketHeader::NUMBER_OF_SEGMENTS, swapped);

  endLine(out << open);
  endLine(out << "  SESSION ID: " << loadInt64(h + PacketHeader::SESSION_ID, swapped)
              << " PACKET COUNT: " << loadInt32(h + PacketHeader::PACKET_COUNT, swapped));
  endLine(out << "  VARPART LENGTH: " << varpartLength
              << " VARPART SIZE: " << loadUInt32(h + PacketHeader::VARPART_SIZE, swapped));
  if (compressedLength != 0) {
    out << "  COMPRESSED VARPART LENGTH: " << compressedLength << " (COMPRESSION RATE: ";
    printCompressionRate(out, varpartLength, compressedLength);
    endLine(out << ")");
  }
  endLine(out << "  NO OF SEGMENTS: " << segments);
  if (segments != 0) {
    SegmentCursor cursor(packet);
    std::uint32_t printed = 0;
    while (cursor.next()) {
      ++printed;
      if (request) {
        printRequestSegment(out, cursor.segment(), printed, segments, swapped, dataLimit);
      } else {
        printReplySegment(out, cursor.segment(), printed, swapped, dataLimit);
      }
    }
    if (cursor.fault() != LayoutFault::NONE) {
      // The walk ran out of sound segments: the packet ends here, without
      // its closing line.
      return endLine(out << "    SEGMENT " << printed + 1 << " OF " << segments << " INVALID");
    }
  }
  return endLine(out << close);
}

}  // namespace

std::int32_t packetTraceDataLimit() noexcept { return ORVEX::getProcessPacketTraceLimit(); }

zqtc::ostream& printRequestPacket(zqtc::ostream& out, const Packet& packet,
                                  std::int32_t dataLimit) {
  return printPacket(out, packet, Direction::Request, dataLimit);
}

zqtc::ostream& printReplyPacket(zqtc::ostream& out, const Packet& packet, std::int32_t dataLimit) {
  return printPacket(out, packet, Direction::Reply, dataLimit);
}

zqtc::ostream& printRequestSegment(zqtc::ostream& out, const Segment& segment, std::uint32_t index,
                                   std::uint32_t count, bool swapped, std::int32_t dataLimit) {
  if (!segment.isValid()) {
    return endLine(out << "    SEGMENT " << index << " OF " << count << " INVALID");
  }
  const SegmentFields fields = segmentFields(segment, swapped);
  const std::uint8_t* h = segment.getHeader();
  out << "    SEGMENT " << index << " OF " << count << " MESSAGE TYPE: ";
  endLine(printMessageType(out, h[SegmentHeader::MESSAGE_TYPE]));
  printSegmentFrame(out, fields, index);
  out << "      KIND: ";
  printSegmentKind(out, fields.kind);
  endLine(out << " AUTCOMMIT: " << (h[SegmentHeader::COMMIT] != 0 ? "1" : "0"));
  out << "      OPTIONS: ";
  endLine(printCommandOptions(out, h[SegmentHeader::COMMAND_OPTIONS]));
  printParts(out, segment, swapped, dataLimit);
  return out;
}

zqtc::ostream& printReplySegment(zqtc::ostream& out, const Segment& segment, std::uint32_t index,
                                 bool swapped, std::int32_t dataLimit) {
  if (!segment.isValid()) return endLine(out << "    SEGMENT " << index << " INVALID");
  const SegmentFields fields = segmentFields(segment, swapped);
  const auto kind = static_cast<SegmentKind>(fields.kind);
  if (kind != SegmentKind::RETURN && kind != SegmentKind::ERROR) {
    out << "    SEGMENT " << index << "      KIND: ";
    return endLine(printSegmentKind(out, fields.kind));
  }
  endLine(out << "    SEGMENT " << index);
  printSegmentFrame(out, fields, index);
  out << "      KIND: ";
  endLine(printSegmentKind(out, fields.kind));
  endLine(
      out << "      FUNCTION CODE: "
          << std::int32_t{loadInt16(segment.getHeader() + SegmentHeader::FUNCTION_CODE, swapped)});
  printParts(out, segment, swapped, dataLimit);
  return out;
}

zqtc::ostream& printPart(zqtc::ostream& out, std::uint32_t number, const Part& part, bool swapped,
                         std::int32_t dataLimit) {
  if (!part.isValid()) return endLine(out << "        PART ***INVALID ***");
  const std::uint8_t* h = part.getHeader();
  const std::uint8_t kind = h[PartHeader::PART_KIND];
  const std::int32_t length = loadInt32(h + PartHeader::BUFFER_LENGTH, swapped);

  out << "      PART " << number << " ";
  endLine(printPartKind(out, kind));
  endLine(out << "        LENGTH: " << length
              << " SIZE: " << loadInt32(h + PartHeader::BUFFER_SIZE, swapped));
  endLine(out << "        ARGUMENTS: "
              << argumentCountOf(loadInt16(h + PartHeader::ARGUMENT_COUNT, swapped),
                                 loadInt32(h + PartHeader::BIG_ARGUMENT_COUNT, swapped)));
  out << "        ATTRIBUTES: ";
  endLine(printPartAttributes(out, h[PartHeader::PART_ATTRIBUTES]));
  endLine(out << "        DATA:");

  switch (static_cast<PartKind>(kind)) {
    case PartKind::ITAB_RESULT_CHUNK:
      return endLine(out << "        skip tracing of compressed itab result chunk");
    case PartKind::AUTHENTICATION:
      // Logon proofs, tokens and session cookies stay out of the trace.
      return endLine(out << "        <" << length << " bytes of authentication data not traced>");
    default:
      break;
  }
  // The dump covers the data that lies in the buffer (all of it for a part
  // the segment navigation handed out). SQL text shows no password.
  const auto inBuffer = static_cast<std::uint64_t>(part.getBufferEnd() - h) - PartHeader::SIZE;
  const std::uint64_t wanted = length < 0 ? 0 : static_cast<std::uint64_t>(length);
  const std::uint8_t* data = h + PartHeader::SIZE;
  const auto dump = [&out, data, kind](std::uint64_t n) {
    if (static_cast<PartKind>(kind) == PartKind::COMMAND) {
      ORVEX::SqlPasswordMasking::printMaskedHexDump(out, data, static_cast<std::size_t>(n), 0);
    } else {
      printPartData(out, data, static_cast<std::size_t>(n), 0);
    }
  };
  if (dataLimit <= 0 || dataLimit >= length) {
    dump(wanted < inBuffer ? wanted : inBuffer);
    return out;
  }
  const auto limit = static_cast<std::uint64_t>(dataLimit);
  dump(limit < inBuffer ? limit : inBuffer);
  return endLine(out << "      <Remaining part data suppressed due to trace packet size limit of = "
                     << dataLimit << ">");
}

zqtc::ostream& printPartData(zqtc::ostream& out, const std::uint8_t* data, std::size_t length,
                             std::uint32_t indentation) {
  return ORVEX::printHexDump(out, data, length, indentation);
}

}  // namespace Communication::Protocol
