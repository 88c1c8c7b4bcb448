// Test support: builds packets through the views the way a conforming peer
// writes them, and helpers for byte strings. A request part's buffer size is
// the free varpart space after its header when it was added (rounded down to
// 8); closing a part adds its padded length to segment and packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/segment.h"
#include "testing_support/hex_text.h"

namespace Communication::Protocol::testing {

using Bytes = testing_support::Bytes;
using testing_support::unhex;
using testing_support::upperHex;

class PacketBuilder {
 public:
  // A packet of `bufferSize` bytes with an empty varpart.
  explicit PacketBuilder(std::size_t bufferSize) : buffer_(bufferSize, 0) {
    packet().setVarpartSize(static_cast<std::uint32_t>(bufferSize - PacketHeader::SIZE));
  }

  Packet packet() { return Packet(buffer_.data(), buffer_.size()); }

  // A request segment (kind 1) of the message type, or with `reply` a reply
  // segment of kind `kind` and function code `code`.
  Segment addSegment(std::uint8_t messageType) { return begin(1, messageType, 0); }
  Segment addReplySegment(std::uint8_t kind, std::int16_t code) { return begin(kind, 0, code); }

  Part addPart(Segment& segment, std::uint8_t kind) {
    Packet p = packet();
    const auto length = static_cast<std::size_t>(segment.getSegmentLength());
    const std::size_t at = segment.getOffsetInBuffer() + length;
    const std::size_t free = PacketHeader::SIZE + p.getVarpartSize() - at;
    std::uint8_t* header = buffer_.data() + at;
    std::memset(header, 0, PartHeader::SIZE);
    header[0] = kind;
    Part part(header, buffer_.data() + buffer_.size());
    part.setBufferSize(static_cast<std::int32_t>(alignedDown(free) - PartHeader::SIZE));
    segment.setNumberOfParts(static_cast<std::uint16_t>(segment.getNumberOfParts() + 1));
    grow(segment, PartHeader::SIZE);
    return part;
  }

  // Pads the part and adds its padded length; a reply part's buffer size
  // becomes its padded length.
  void closePart(Segment& segment, Part& part) {
    part.finish();
    const auto length = static_cast<std::size_t>(part.getBufferLength());
    const std::size_t pad = padded(length);
    std::memset(part.getData() + length, 0, pad - length);
    if (segment.getSegmentKind() != 1) part.setBufferSize(static_cast<std::int32_t>(pad));
    grow(segment, pad);
  }

  // A reply's varpart size is its varpart length.
  void finishReply() { packet().setVarpartSize(packet().getVarpartLength()); }

  // The bytes of the packet: header and varpart.
  Bytes bytes() {
    return Bytes(buffer_.begin(),
                 buffer_.begin() +
                     static_cast<std::ptrdiff_t>(PacketHeader::SIZE + packet().getVarpartLength()));
  }
  std::vector<std::uint8_t>& buffer() { return buffer_; }

 private:
  Segment begin(std::uint8_t kind, std::uint8_t messageType, std::int16_t code) {
    Packet p = packet();
    const std::uint32_t offset = p.getVarpartLength();
    Segment s(p, PacketHeader::SIZE + offset);
    std::memset(s.getHeader(), 0, SegmentHeader::SIZE);
    p.setNumberOfSegments(static_cast<std::uint16_t>(p.getNumberOfSegments() + 1));
    s.setSegmentOffset(static_cast<std::int32_t>(offset));
    s.setSegmentNumber(static_cast<std::int16_t>(p.getNumberOfSegments()));
    s.setSegmentKind(kind);
    if (kind == 1) {
      s.setMessageType(messageType);
    } else {
      s.setFunctionCode(code);
    }
    s.setSegmentLength(SegmentHeader::SIZE);
    p.setVarpartLength(offset + SegmentHeader::SIZE);
    return s;
  }

  void grow(Segment& segment, std::size_t n) {
    Packet p = packet();
    segment.setSegmentLength(segment.getSegmentLength() + static_cast<std::int32_t>(n));
    p.setVarpartLength(p.getVarpartLength() + static_cast<std::uint32_t>(n));
  }

  std::vector<std::uint8_t> buffer_;
};

// A lone part header followed by `capacity` data bytes holding `data`, with
// `count` arguments and buffer size `bufferSize` (default: the capacity).
struct PartBuffer {
  explicit PartBuffer(std::size_t capacity, const Bytes& data = {}, std::int32_t count = 0,
                      std::int32_t bufferSize = -1)
      : bytes(PartHeader::SIZE + checkedCapacity(capacity, data.size()), 0) {
    if (!data.empty()) std::memcpy(bytes.data() + PartHeader::SIZE, data.data(), data.size());
    Part view = part();
    view.setBufferSize(bufferSize < 0 ? static_cast<std::int32_t>(capacity) : bufferSize);
    view.setArgumentCount(count);
    setLength(static_cast<std::int32_t>(data.size()));
  }
  // `capacity`, refused (std::length_error) when it cannot hold `size` data
  // bytes or when the header and it together do not fit in a vector.
  static std::size_t checkedCapacity(std::size_t capacity, std::size_t size) {
    if (size > capacity || capacity > Bytes().max_size() - PartHeader::SIZE) {
      throw std::length_error("PartBuffer: the data does not fit the capacity");
    }
    return capacity;
  }
  Part part() { return Part(bytes.data(), bytes.data() + bytes.size()); }
  // The buffer length field, written directly.
  void setLength(std::int32_t n) {
    for (int i = 0; i < 4; ++i) {
      bytes[PartHeader::BUFFER_LENGTH + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i));
    }
  }
  // The data up to the buffer length, as hexadecimal.
  std::string dataHex() {
    Part p = part();
    return p.getBufferLength() <= 0
               ? std::string()
               : upperHex(p.getData(), static_cast<std::size_t>(p.getBufferLength()));
  }
  std::vector<std::uint8_t> bytes;
};

// Writes `value` into the `width`-byte (2 or 4) little-endian field at
// `offset` of `bytes`: the way the malformed-packet tables break a header.
inline void patchField(Bytes& bytes, std::size_t offset, int width, std::int64_t value) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
  }
}

// Bytes from a text.
inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace Communication::Protocol::testing
