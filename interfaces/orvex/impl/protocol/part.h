// Communication::Protocol::Part, the view on one part of a packet buffer:
// its 16-byte header (packet_layout.h) and the data after it, with the
// generic readers and writers of a part's data that every typed part builds
// on.
//
// Rules every view keeps:
// * A view holds the address of the part header and the end of the buffer
//   the part lies in; it reads and writes nothing outside [header, end).
//   A view without part (no header, or fewer than 16 bytes before the end)
//   reads 0, false and null, and every writer refuses.
// * Readers look only at the readable data: the buffer length, clipped to
//   the bytes that lie in the buffer. Getters of values that do not lie
//   wholly inside it give 0.
// * Writers append at the end of the data and raise the buffer length; they
//   never write past the writable data: the buffer size, clipped to the
//   buffer. A writer that fails part-way keeps what the steps before it
//   wrote.
// * Views are small values: copying one copies the two addresses; creating
//   or destroying one never touches the packet. A view belongs to the thread
//   that owns the packet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"

namespace Communication::Protocol {

// The results of the part operations.
namespace PartStatus {
inline constexpr std::int32_t OK = 0;
inline constexpr std::int32_t REFUSED = 1;         // no part, a refused value, a failed conversion
inline constexpr std::int32_t BUFFER_FULL = 2;     // the part's buffer has no room
inline constexpr std::int32_t TOO_MANY_PARTS = 3;  // the segment already holds 32,767 parts
inline constexpr std::int32_t SEGMENT_PART_FAILED =
    5;                                        // a part written while starting a segment did not fit
inline constexpr std::int32_t NO_DATA = 100;  // no (further) data
}  // namespace PartStatus

class Part {
 public:
  // A view without part.
  Part() noexcept = default;
  // A view on the part header at `header` inside a buffer that ends at
  // `end`; a view without part when header is null or the 16 header bytes do
  // not lie before end.
  Part(std::uint8_t* header, std::uint8_t* end) noexcept {
    if (header != nullptr && end != nullptr && end >= header &&
        static_cast<std::size_t>(end - header) >= PartHeader::SIZE) {
      header_ = header;
      end_ = end;
    }
  }
  // A view on a part header that a walk of the buffer has already found
  // whole before `end` (its 16 header bytes lie in [header, end)): the same
  // view as above without testing that again.
  struct Walked {};
  Part(Walked, std::uint8_t* header, std::uint8_t* end) noexcept : header_(header), end_(end) {}
  Part(const Part&) noexcept = default;
  Part& operator=(const Part&) noexcept = default;
  virtual ~Part() = default;

  // Called when the part is closed (RequestSegment::closePart), before its
  // padded length is added to the segment. Empty here.
  virtual void finish();

  bool isValid() const noexcept { return header_ != nullptr; }
  std::uint8_t* getHeader() const noexcept { return header_; }
  // The end of the buffer the view may touch.
  std::uint8_t* getBufferEnd() const noexcept { return end_; }

  // ---- Header fields (0 without part) ----
  // A view with part has its 16 header bytes before the end, so these read
  // and write at fixed offsets without further check.

  std::uint8_t getPartKind() const noexcept {
    return header_ != nullptr ? header_[PartHeader::PART_KIND] : 0;
  }
  std::uint8_t getPartAttributes() const noexcept {
    return header_ != nullptr ? header_[PartHeader::PART_ATTRIBUTES] : 0;
  }
  void setPartAttributes(std::uint8_t attributes) noexcept {
    if (header_ != nullptr) header_[PartHeader::PART_ATTRIBUTES] = attributes;
  }
  // The count by the rule of argumentCountOf.
  std::int32_t getArgumentCount() const noexcept {
    if (header_ == nullptr) return 0;
    return argumentCountOf(loadInt16(header_ + PartHeader::ARGUMENT_COUNT),
                           loadInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT));
  }
  std::int32_t getBufferLength() const noexcept {
    return header_ != nullptr ? loadInt32(header_ + PartHeader::BUFFER_LENGTH) : 0;
  }
  std::int32_t getBufferSize() const noexcept {
    return header_ != nullptr ? loadInt32(header_ + PartHeader::BUFFER_SIZE) : 0;
  }
  void setBufferSize(std::int32_t size) noexcept {
    if (header_ != nullptr) storeInt32(header_ + PartHeader::BUFFER_SIZE, size);
  }
  // Writes `count` by the rule of argumentCountFields.
  void setArgumentCount(std::int32_t count) noexcept {
    if (header_ == nullptr) return;
    const ArgumentCountFields fields = argumentCountFields(count);
    storeInt16(header_ + PartHeader::ARGUMENT_COUNT, fields.argumentCount);
    storeInt32(header_ + PartHeader::BIG_ARGUMENT_COUNT, fields.bigArgumentCount);
  }
  // Counts one argument: the 16-bit field up to 32,767; from there -1 in it
  // and the count, 32,768 on, in the big field. A big count of 2^31 - 1
  // stays as it is.
  void incrementArgumentCount() noexcept;
  // Counts `n` arguments: the fields as n incrementArgumentCount calls
  // leave them.
  void addArgumentCount(std::uint32_t n) noexcept;

  // ---- Extent of the data ----

  // Data bytes that may be read: the buffer length, clipped to 0 and to the
  // bytes after the header that lie in the buffer.
  std::uint32_t getReadableLength() const noexcept {
    if (header_ == nullptr) return 0;
    return clipped(getBufferLength(), bytesAfterHeader());
  }
  // Bytes that may still be appended: the buffer size, clipped to the
  // buffer, minus the buffer length (0 when the length is outside that).
  // (Inline: every parameter field asks.)
  std::uint32_t getFreeSpace() const noexcept {
    if (header_ == nullptr) return 0;
    const std::uint32_t writable = writableLength();
    const std::int32_t length = getBufferLength();
    if (length < 0 || static_cast<std::uint32_t>(length) > writable) return 0;
    return writable - static_cast<std::uint32_t>(length);
  }

  // ---- Readers ----

  // The data address (header + 16); null without part.
  std::uint8_t* getData() const noexcept {
    return header_ != nullptr ? header_ + PartHeader::SIZE : nullptr;
  }
  // data + offset when offset is at most the readable length, else null.
  std::uint8_t* getDataAt(std::uint32_t offset) const noexcept;
  // The value at data + offset when its bytes lie inside the readable data,
  // else 0. getInt1 yields 0 to 255.
  std::uint8_t getInt1(std::uint32_t offset) const noexcept;
  std::int16_t getInt2(std::uint32_t offset) const noexcept;
  std::int32_t getInt4(std::uint32_t offset) const noexcept;
  std::int64_t getInt8(std::uint32_t offset) const noexcept;
  double getDouble(std::uint32_t offset) const noexcept;
  // Copies n bytes from data + offset into `destination`: 0 when the offset
  // is below the readable length and the n bytes end within it, else 1
  // (nothing copied; also without part).
  std::int32_t copyOut(void* destination, std::uint32_t offset, std::uint32_t n) const noexcept;
  // Decodes the value length indicator at data offset `position`
  // (readLengthIndicated over the readable data): the address of the value
  // bytes with `length` set and position moved past the field; null with
  // length -1 for NULL (position + 1); null with length 0 and position
  // unchanged for an invalid or truncated field.
  std::uint8_t* getLengthIndicatedData(std::uint32_t& position,
                                       std::int32_t& length) const noexcept;

  // ---- Writers (each appends at data + buffer length) ----

  // Copies n bytes: 2 when fewer than n bytes are free or without part.
  std::int32_t addData(const void* bytes, std::uint32_t n) noexcept;
  std::int32_t addInt1(std::uint8_t value) noexcept;
  std::int32_t addInt2(std::int16_t value) noexcept;
  std::int32_t addInt4(std::int32_t value) noexcept;
  std::int32_t addInt8(std::int64_t value) noexcept;
  std::int32_t addDouble(double value) noexcept;
  // Raises the buffer length by n bytes that the caller has placed in the
  // free area: 2 when fewer than n are free.
  std::int32_t extendLength(std::uint32_t n) noexcept;
  // Sets the buffer length to n: 0, or 2 (unchanged) when n is negative or
  // beyond the writable data.
  std::int32_t setBufferLength(std::int32_t n) noexcept;
  // Appends the bytes when given (status of addData), then counts one
  // argument, also when the append failed; 0 when no bytes were given.
  std::int32_t addArgument(const void* bytes, std::uint32_t n) noexcept;
  // Raises the buffer length by n, counts one argument and returns the
  // address where the n bytes go; null (nothing changed) when n bytes are
  // not free.
  std::uint8_t* reserveArgument(std::uint32_t n) noexcept;
  // Sets `slot` to the current end of the data; 2 when fewer than 8 bytes
  // are free. Otherwise reserves 8 bytes, sets `area` to the new end, and
  // reserves n further bytes when they fit (0), else returns 2 with the 8
  // bytes kept.
  std::int32_t reserveInt8(std::uint32_t n, std::uint8_t*& slot, std::uint8_t*& area) noexcept;
  // Writes the value length indicator for n bytes and reserves the n bytes;
  // returns the address where they go, or null when indicator and bytes do
  // not fit together (nothing written). With isNull writes the single byte
  // 255 (needs 1 free byte), reserves nothing and returns the address after
  // it.
  std::uint8_t* addLengthIndicator(std::uint32_t n, bool isNull) noexcept;
  // addLengthIndicator(n, false) and a copy of the bytes: 0, or 1 when they
  // do not fit.
  std::int32_t addBuffer(const void* bytes, std::uint32_t n) noexcept;

 protected:
  // The address of n free bytes at the end of the data after raising the
  // buffer length by n; null (nothing changed) when they are not free.
  std::uint8_t* appendArea(std::uint32_t n) noexcept;

 private:
  // The bytes after the header that lie in the buffer, at most 2^31 - 1
  // (with part).
  std::uint32_t bytesAfterHeader() const noexcept {
    const auto n = static_cast<std::uint64_t>(end_ - header_) - PartHeader::SIZE;
    return n < 0x7FFFFFFF ? static_cast<std::uint32_t>(n) : 0x7FFFFFFF;
  }
  // The data bytes that may be written: the buffer size, clipped to 0 and
  // to the bytes after the header (with part).
  std::uint32_t writableLength() const noexcept {
    return clipped(getBufferSize(), bytesAfterHeader());
  }
  // A header field clipped to [0, limit].
  static std::uint32_t clipped(std::int32_t value, std::uint32_t limit) noexcept {
    if (value < 0) return 0;
    return static_cast<std::uint32_t>(value) < limit ? static_cast<std::uint32_t>(value) : limit;
  }

  std::uint8_t* header_ = nullptr;  // the part header; null: no part
  std::uint8_t* end_ = nullptr;     // end of the buffer the part lies in
};

}  // namespace Communication::Protocol
