// ORVEX::HeapResultSetPart: a RESULTSET (or OUTPUTPARAMETERS) part whose
// bytes are copied out of a reply into memory the object owns, or whose
// reply buffer the object takes over, so that a fetched chunk of rows
// outlives the reply it came in.
//
// Rules this class keeps:
// * The copy is the part's 16 header bytes and its data (the buffer length,
//   never more than the bytes that lie in the source view); the view of the
//   base points at the copy and reads nothing outside it. The block it lies
//   in may be larger (a buffer handed to assignInto).
// * The copy comes from the allocator given with it and goes back to that
//   allocator when it is replaced, cleared, or the object is destroyed. A
//   taken reply buffer goes back to its owner (the lending connection or
//   its allocator) at the same moments; it is never handed on by
//   releaseCopy.
// * Assigning sets the row reader state (result_set_row_state.h) for the
//   new chunk: first row at the copy's data, the source's argument count as
//   the number of rows, the caller's column descriptions and format.
// * An object belongs to one thread at a time; it cannot be copied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/impl/protocol/result_set_row_state.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class HeapResultSetPart : public Communication::Protocol::ResultSetPart {
 public:
  using Part = Communication::Protocol::Part;
  using RowState = Communication::Protocol::ResultSetRowState;

  // Empty: no part, copy size 0, row state zero, format 1.
  HeapResultSetPart() noexcept = default;
  HeapResultSetPart(const HeapResultSetPart&) = delete;
  HeapResultSetPart& operator=(const HeapResultSetPart&) = delete;
  // Frees the copy.
  ~HeapResultSetPart() override;

  // Keeps `value` and copies `source` (16 + its buffer length bytes; 16
  // without part) into a block of `allocator`, which then replaces the
  // copy held before. False when the block cannot be allocated: the object
  // keeps what it held (`value` excepted).
  bool assign(std::int32_t value, const Part& source, std::int32_t format,
              zqtc::allocator& allocator, const void* columnData,
              const void* columnDataEnd) noexcept;
  // The same into `buffer` of `bufferSize` bytes, a block of `allocator`
  // that the object takes over whole (bufferSize becomes the copy size).
  // When bufferSize is below 16 + the buffer length, only the copy held is
  // freed and the view emptied: the buffer is not taken (false).
  bool assignInto(std::int32_t value, const Part& source, std::uint8_t* buffer,
                  std::size_t bufferSize, std::int32_t format, zqtc::allocator& allocator,
                  const void* columnData, const void* columnDataEnd) noexcept;
  // The same into `storage` of `storageSize` bytes that the caller owns and
  // keeps as long as the object uses it (the block the object lies in):
  // it is neither freed nor handed on by releaseCopy, and the copy size
  // reads 0. False, with the copy held before freed and the view emptied,
  // when the storage is smaller than 16 + the buffer length.
  bool assignBeside(std::int32_t value, const Part& source, std::uint8_t* storage,
                    std::size_t storageSize, std::int32_t format, const void* columnData,
                    const void* columnDataEnd) noexcept;
  // Keeps `value` and takes over the buffer of `reply`, in which `source`
  // lies, in place of a copy: the view is `source` (its header and
  // readable data) and the reply is left without buffer. False, with
  // nothing taken and nothing changed (`value` excepted), when the reply
  // only borrows its buffer (no allocator) or `source` does not lie in it.
  bool takeReply(std::int32_t value, const Part& source, ReplyPacket& reply, std::int32_t format,
                 const void* columnData, const void* columnDataEnd) noexcept;
  // True while the view lies in a taken reply buffer.
  bool holdsReply() const noexcept { return reply_.getBuffer() != nullptr; }
  // Frees the copy and empties the view: no part, copy size 0, row state
  // zero, format 1.
  void clear() noexcept;
  // Hands the block the copy lies in to the caller, who owns it from now
  // on (a block of `allocator`, `size` bytes; give it to assignInto of
  // another part or back to that allocator); the object is left empty as
  // after clear. Null (size 0) when it holds no copy.
  std::uint8_t* releaseCopy(std::size_t& size, zqtc::allocator*& allocator) noexcept;

  std::int32_t getValue() const noexcept { return value_; }
  // Bytes of the block the copy lies in, 0 when empty, when the view lies
  // in a taken reply and after assignBeside: 16 + buffer length after
  // assign, the size of the taken buffer after assignInto.
  std::size_t getCopySize() const noexcept { return copySize_; }
  const RowState& getRowState() const noexcept { return rowState_; }
  RowState& getRowState() noexcept { return rowState_; }

 private:
  // Points the view at `copy` of `size` bytes of `allocator`, with the row
  // state of `source`.
  void install(std::uint8_t* copy, std::size_t size, const Part& source, zqtc::allocator& allocator,
               std::int32_t format, const void* columnData, const void* columnDataEnd) noexcept;
  // Points the view at the part at `header` (`size` bytes: its header
  // and data) and sets the row state for `rows` rows of `length` bytes.
  void point(std::uint8_t* header, std::size_t size, std::int32_t rows, std::int32_t length,
             std::int32_t format, const void* columnData, const void* columnDataEnd) noexcept;
  void freeCopy() noexcept;

  zqtc::allocator* allocator_ = nullptr;  // of the copy; not owned
  std::uint8_t* copy_ = nullptr;          // owned: copySize_ bytes of allocator_
  std::size_t copySize_ = 0;
  std::int32_t value_ = 0;  // supplied by the caller, kept with the copy
  RowState rowState_;
  ReplyPacket reply_;  // a taken reply buffer the view lies in (copy_ null then)
};

}  // namespace ORVEX
