#include "interfaces/orvex/impl/protocol/heap_result_set_part.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace P = Communication::Protocol;

namespace {

// Bytes of the copy of `source`: its header and its readable data.
std::size_t copySizeOf(const P::Part& source) noexcept {
  return P::PartHeader::SIZE + source.getReadableLength();
}

// Copies header and data of `source` (16 header bytes without part) into
// `to`; the copy's buffer length is the data copied.
void copyPart(const P::Part& source, std::uint8_t* to, std::size_t size) noexcept {
  if (!source.isValid()) {
    std::memset(to, 0, P::PartHeader::SIZE);
    return;
  }
  std::memcpy(to, source.getHeader(), size);
  P::storeInt32(to + P::PartHeader::BUFFER_LENGTH,
                static_cast<std::int32_t>(size - P::PartHeader::SIZE));
}

}  // namespace

HeapResultSetPart::~HeapResultSetPart() { freeCopy(); }

void HeapResultSetPart::freeCopy() noexcept {
  reply_.release();
  if (copy_ != nullptr) zqtc::allocator::deallocate(*allocator_, copy_);
  copy_ = nullptr;
  allocator_ = nullptr;
  copySize_ = 0;
}

void HeapResultSetPart::clear() noexcept {
  freeCopy();
  static_cast<Part&>(*this) = Part();
  rowState_ = RowState();
}

bool HeapResultSetPart::takeReply(std::int32_t value, const Part& source, ReplyPacket& reply,
                                  std::int32_t format, const void* columnData,
                                  const void* columnDataEnd) noexcept {
  value_ = value;
  std::uint8_t* buffer = reply.getBuffer();
  if (reply.getAllocator() == nullptr || buffer == nullptr || !source.isValid()) return false;
  std::uint8_t* header = source.getHeader();
  const std::size_t size = copySizeOf(source);
  if (header < buffer || static_cast<std::size_t>(header - buffer) > reply.getSize() ||
      reply.getSize() - static_cast<std::size_t>(header - buffer) < size) {
    return false;
  }
  const std::int32_t rows = source.getArgumentCount();
  const auto length = static_cast<std::int32_t>(source.getReadableLength());
  clear();
  reply.moveTo(reply_);
  point(header, size, rows, length, format, columnData, columnDataEnd);
  return true;
}

std::uint8_t* HeapResultSetPart::releaseCopy(std::size_t& size,
                                             zqtc::allocator*& allocator) noexcept {
  std::uint8_t* block = copy_;
  size = copySize_;
  allocator = allocator_;
  copy_ = nullptr;
  clear();
  return block;
}

void HeapResultSetPart::install(std::uint8_t* copy, std::size_t size, const Part& source,
                                zqtc::allocator& allocator, std::int32_t format,
                                const void* columnData, const void* columnDataEnd) noexcept {
  // Read before the copy held is freed: `source` may be this very view.
  const std::int32_t rows = source.getArgumentCount();
  const auto length = static_cast<std::int32_t>(source.getReadableLength());
  clear();
  copy_ = copy;
  copySize_ = size;
  allocator_ = &allocator;
  point(copy, size, rows, length, format, columnData, columnDataEnd);
}

void HeapResultSetPart::point(std::uint8_t* header, std::size_t size, std::int32_t rows,
                              std::int32_t length, std::int32_t format, const void* columnData,
                              const void* columnDataEnd) noexcept {
  static_cast<Part&>(*this) = Part(header, header + size);
  rowState_.currentRow = getData();
  rowState_.numberOfRows = rows;
  rowState_.bufferLength = length;
  rowState_.columnData = columnData;
  rowState_.columnDataEnd = columnDataEnd;
  rowState_.format = format;
}

bool HeapResultSetPart::assign(std::int32_t value, const Part& source, std::int32_t format,
                               zqtc::allocator& allocator, const void* columnData,
                               const void* columnDataEnd) noexcept {
  value_ = value;
  const std::size_t size = copySizeOf(source);
  auto* copy = static_cast<std::uint8_t*>(zqtc::allocator::allocate_no_throw(allocator, size));
  if (copy == nullptr) return false;
  copyPart(source, copy, size);
  install(copy, size, source, allocator, format, columnData, columnDataEnd);
  return true;
}

bool HeapResultSetPart::assignInto(std::int32_t value, const Part& source, std::uint8_t* buffer,
                                   std::size_t bufferSize, std::int32_t format,
                                   zqtc::allocator& allocator, const void* columnData,
                                   const void* columnDataEnd) noexcept {
  value_ = value;
  const std::size_t size = copySizeOf(source);
  if (buffer == nullptr || bufferSize < size) {
    clear();
    return false;
  }
  copyPart(source, buffer, size);
  install(buffer, bufferSize, source, allocator, format, columnData, columnDataEnd);
  return true;
}

bool HeapResultSetPart::assignBeside(std::int32_t value, const Part& source, std::uint8_t* storage,
                                     std::size_t storageSize, std::int32_t format,
                                     const void* columnData, const void* columnDataEnd) noexcept {
  value_ = value;
  const std::size_t size = copySizeOf(source);
  if (storage == nullptr || storageSize < size) {
    clear();
    return false;
  }
  // Read before the copy held is freed: `source` may be this very view.
  const std::int32_t rows = source.getArgumentCount();
  const auto length = static_cast<std::int32_t>(source.getReadableLength());
  copyPart(source, storage, size);
  clear();
  point(storage, size, rows, length, format, columnData, columnDataEnd);
  return true;
}

}  // namespace ORVEX
