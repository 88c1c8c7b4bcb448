#include "interfaces/orvex/impl/protocol/request_segment.h"

#include <algorithm>
#include <cstring>

#include "interfaces/orvex/impl/protocol/id_list_parts.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

namespace {

// The lengths of a request segment that is the last one of its packet, in
// 64 bits; `sound` is false when the headers do not describe that.
struct SegmentFrame {
  bool sound = false;
  std::uint64_t offsetInBuffer = 0;  // of the segment header
  std::uint64_t segmentOffset = 0;   // from the varpart start
  std::uint64_t segmentLength = 0;
  std::uint64_t varpartLength = 0;
  std::uint64_t usableVarpart = 0;  // the varpart size, clipped to the buffer
};

SegmentFrame frameOf(const Segment& segment) noexcept {
  SegmentFrame f;
  const Packet& packet = segment.getPacket();
  if (!segment.isValid() || !packet.hasHeader()) return f;
  const std::int32_t offset = segment.getSegmentOffset();
  const std::int32_t length = segment.getSegmentLength();
  if (offset < 0 || length < static_cast<std::int32_t>(SegmentHeader::SIZE)) return f;
  f.offsetInBuffer = segment.getOffsetInBuffer();
  f.segmentOffset = static_cast<std::uint64_t>(offset);
  f.segmentLength = static_cast<std::uint64_t>(length);
  f.varpartLength = packet.getVarpartLength();
  f.usableVarpart =
      std::min<std::uint64_t>(packet.getVarpartSize(), packet.getSize() - PacketHeader::SIZE);
  f.sound = f.offsetInBuffer == PacketHeader::SIZE + f.segmentOffset &&
            f.segmentOffset + f.segmentLength == f.varpartLength &&
            f.varpartLength <= f.usableVarpart;
  return f;
}

// Adds n to the segment length and the varpart length.
void grow(Segment& segment, const SegmentFrame& f, std::uint64_t n) noexcept {
  segment.setSegmentLength(static_cast<std::int32_t>(f.segmentLength + n));
  Packet packet = segment.getPacket();
  packet.setVarpartLength(static_cast<std::uint32_t>(f.varpartLength + n));
}

}  // namespace

Part RequestSegment::addPart(std::uint8_t kind, std::uint32_t minimumSize) noexcept {
  std::int32_t status = PartStatus::OK;
  return addPart(kind, minimumSize, status);
}

Part RequestSegment::addPart(std::uint8_t kind, std::uint32_t minimumSize,
                             std::int32_t& status) noexcept {
  const SegmentFrame f = frameOf(*this);
  if (!f.sound) {
    status = PartStatus::REFUSED;
    return Part();
  }
  if (getNumberOfParts() >= SegmentHeader::MAX_PARTS) {
    status = PartStatus::TOO_MANY_PARTS;
    return Part();
  }
  if (f.usableVarpart - f.varpartLength < PartHeader::SIZE + padded(minimumSize)) {
    status = PartStatus::BUFFER_FULL;
    return Part();
  }
  std::uint8_t* buffer = getPacket().getBuffer();
  std::uint8_t* header = buffer + f.offsetInBuffer + f.segmentLength;
  std::memset(header, 0, PartHeader::SIZE);
  header[PartHeader::PART_KIND] = kind;
  const std::uint64_t room = alignedDown(f.usableVarpart - f.segmentOffset - f.segmentLength);
  const std::uint64_t bufferSize =
      std::min<std::uint64_t>(room - PartHeader::SIZE, PartHeader::MAX_BUFFER_SIZE);
  storeInt32(header + PartHeader::BUFFER_SIZE, static_cast<std::int32_t>(bufferSize));
  setNumberOfParts(static_cast<std::uint16_t>(getNumberOfParts() + 1));
  grow(*this, f, PartHeader::SIZE);
  status = PartStatus::OK;
  return Part(header, buffer + getPacket().getSize());
}

void RequestSegment::closePart(Part& part) noexcept {
  if (!part.isValid()) return;
  part.finish();
  const SegmentFrame f = frameOf(*this);
  // Only the open part, whose data begins at the end of the segment: a
  // part closed twice is not added twice.
  if (!f.sound || part.getData() != getPacket().getBuffer() + f.offsetInBuffer + f.segmentLength) {
    return;
  }
  const std::uint64_t length = static_cast<std::uint64_t>(std::max(0, part.getBufferLength()));
  const std::uint64_t paddedLength = padded(length);
  if (f.usableVarpart - f.segmentOffset < f.segmentLength + paddedLength) return;
  std::uint8_t* data = part.getData();
  const auto room = static_cast<std::uint64_t>(part.getBufferEnd() - data);
  if (paddedLength > room) return;
  std::memset(data + length, 0, paddedLength - length);
  grow(*this, f, paddedLength);
}

std::uint8_t* RequestSegment::addWholePart(std::uint8_t kind, std::int16_t argumentCount,
                                           std::uint32_t length, std::int32_t& status) noexcept {
  const SegmentFrame f = frameOf(*this);
  if (!f.sound || argumentCount < 0) {
    status = PartStatus::REFUSED;
    return nullptr;
  }
  if (getNumberOfParts() >= SegmentHeader::MAX_PARTS) {
    status = PartStatus::TOO_MANY_PARTS;
    return nullptr;
  }
  const std::uint64_t paddedLength = padded(length);
  // addPart's room for the header, closePart's for the padded data; the
  // buffer size addPart announces then holds the data.
  const std::uint64_t free = f.usableVarpart - f.varpartLength;
  if (free < PartHeader::SIZE + paddedLength || length > PartHeader::MAX_BUFFER_SIZE) {
    status = PartStatus::BUFFER_FULL;
    return nullptr;
  }
  std::uint8_t* header = getPacket().getBuffer() + f.offsetInBuffer + f.segmentLength;
  std::uint8_t* data = writeWholePart(header, kind, argumentCount, length, free);
  setNumberOfParts(static_cast<std::uint16_t>(getNumberOfParts() + 1));
  grow(*this, f, PartHeader::SIZE + paddedLength);
  status = PartStatus::OK;
  return data;
}

std::uint8_t* RequestSegment::writeWholePart(std::uint8_t* header, std::uint8_t kind,
                                             std::int16_t argumentCount, std::uint32_t length,
                                             std::uint64_t free) noexcept {
  const std::uint64_t bufferSize =
      std::min<std::uint64_t>(alignedDown(free) - PartHeader::SIZE, PartHeader::MAX_BUFFER_SIZE);
  header[PartHeader::PART_KIND] = kind;
  header[PartHeader::PART_ATTRIBUTES] = 0;
  storeInt16(header + PartHeader::ARGUMENT_COUNT, argumentCount);
  storeInt32(header + PartHeader::BIG_ARGUMENT_COUNT, 0);
  storeInt32(header + PartHeader::BUFFER_LENGTH, static_cast<std::int32_t>(length));
  storeInt32(header + PartHeader::BUFFER_SIZE, static_cast<std::int32_t>(bufferSize));
  std::uint8_t* data = header + PartHeader::SIZE;
  // The padding is the end of the data's last 8-byte word: that word is
  // zeroed whole, and the caller's bytes then take their share of it.
  if (length != 0) std::memset(data + padded(length) - 8, 0, 8);
  return data;
}

void RequestSegment::discardPart(Part& part) noexcept {
  const SegmentFrame f = frameOf(*this);
  if (!f.sound || !part.isValid() || getNumberOfParts() == 0) return;
  std::uint8_t* end = getPacket().getBuffer() + f.offsetInBuffer + f.segmentLength;
  if (part.getHeader() + PartHeader::SIZE != end) return;
  std::memset(part.getHeader(), 0, PartHeader::SIZE);
  setNumberOfParts(static_cast<std::uint16_t>(getNumberOfParts() - 1));
  setSegmentLength(static_cast<std::int32_t>(f.segmentLength - PartHeader::SIZE));
  Packet packet = getPacket();
  packet.setVarpartLength(static_cast<std::uint32_t>(f.varpartLength - PartHeader::SIZE));
  part = Part();
}

void RequestSegment::setLength(std::int32_t n) noexcept {
  const SegmentFrame f = frameOf(*this);
  if (!f.sound || n < static_cast<std::int32_t>(SegmentHeader::SIZE)) return;
  const std::uint64_t length = padded(static_cast<std::uint64_t>(n));
  if (f.segmentOffset + length > f.usableVarpart) return;
  setSegmentLength(static_cast<std::int32_t>(length));
  Packet packet = getPacket();
  packet.setVarpartLength(static_cast<std::uint32_t>(f.segmentOffset + length));
}

std::int64_t RequestSegment::getFreeSpace() const noexcept {
  if (!isValid()) return 0;
  return static_cast<std::int64_t>(getPacket().getVarpartSize()) - getSegmentOffset() -
         getSegmentLength();
}

Part RequestSegment::addParametersPart() noexcept {
  return addPart(static_cast<std::uint8_t>(PartKind::PARAMETERS));
}
Part RequestSegment::addLOBFlagsPart() noexcept {
  return addPart(static_cast<std::uint8_t>(PartKind::LOB_FLAGS));
}
Part RequestSegment::addDropStatementIDPart() noexcept {
  return addPart(static_cast<std::uint8_t>(PartKind::DROP_STATEMENT_ID));
}

std::int32_t RequestSegment::addIdPart(std::uint8_t kind, std::int64_t id) noexcept {
  std::int32_t status = PartStatus::OK;
  StatementIDPart ids(addPart(kind, 8, status));
  if (!ids.isValid()) return status;
  status = ids.addStatementID(id);
  closePart(ids);
  return status;
}

std::int32_t RequestSegment::addResultSetIDPart(std::int64_t id) noexcept {
  return addIdPart(static_cast<std::uint8_t>(PartKind::RESULTSETID), id);
}
std::int32_t RequestSegment::addStatementIDPart(std::int64_t id) noexcept {
  return addIdPart(static_cast<std::uint8_t>(PartKind::STATEMENTID), id);
}

std::int32_t RequestSegment::addInt32Part(std::uint8_t kind, std::int32_t value) noexcept {
  std::int32_t status = PartStatus::OK;
  Part part = addPart(kind, 4, status);
  if (!part.isValid()) {
    return status == PartStatus::TOO_MANY_PARTS ? status : PartStatus::REFUSED;
  }
  if (part.addInt4(value) == PartStatus::OK) part.incrementArgumentCount();
  closePart(part);
  return PartStatus::OK;
}

std::int32_t RequestSegment::addFetchSizePart(std::int32_t size) noexcept {
  return addInt32Part(static_cast<std::uint8_t>(PartKind::FETCHSIZE), size);
}
std::int32_t RequestSegment::addStreamResultPart(std::int32_t value) noexcept {
  return addInt32Part(static_cast<std::uint8_t>(PartKind::OUTPUT_STREAM_RESULT), value);
}

std::int32_t RequestSegment::addFetchOptionsPart(std::int64_t value) noexcept {
  std::int32_t status = PartStatus::OK;
  FetchOptionsPart options(addPart(static_cast<std::uint8_t>(PartKind::FETCHOPTIONS), 10, status));
  if (!options.isValid()) {
    return status == PartStatus::TOO_MANY_PARTS ? status : PartStatus::REFUSED;
  }
  status = options.addBigIntOption(FetchOptionsEnum::ResultSetPosition, value);
  if (status == PartStatus::OK) options.incrementArgumentCount();
  closePart(options);
  return status;
}

}  // namespace Communication::Protocol
