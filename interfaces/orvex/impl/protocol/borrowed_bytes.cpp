#include "interfaces/orvex/impl/protocol/borrowed_bytes.h"

#include <cstring>

#include "interfaces/orvex/impl/protocol/packet.h"

namespace Communication::Protocol {

bool BorrowedBytes::borrow(std::uint8_t* at, const std::uint8_t* data,
                           std::size_t length) noexcept {
  const std::uint8_t* buffer = packet_->getBuffer();
  if (length == 0 || data == nullptr || count_ == MAX_PIECES || buffer == nullptr || at < buffer) {
    return false;
  }
  const auto offset = static_cast<std::size_t>(at - buffer);
  const std::size_t size = packet_->getSize();
  if (offset > size || length > size - offset) return false;
  if (count_ > 0) {
    const Piece& last = pieces_[count_ - 1];
    if (offset < last.offset + last.length) return false;
  }
  pieces_[count_++] = Piece{offset, data, length};
  return true;
}

void BorrowedBytes::fillInto(std::uint8_t* buffer) const noexcept {
  for (std::size_t i = 0; i < count_ && buffer != nullptr; ++i) {
    std::memcpy(buffer + pieces_[i].offset, pieces_[i].data, pieces_[i].length);
  }
}

void BorrowedBytes::fill() noexcept {
  fillInto(packet_->getBuffer());
  count_ = 0;
}

std::size_t BorrowedBytes::sendPieces(std::size_t length, SendPiece* pieces) const noexcept {
  const std::uint8_t* buffer = packet_->getBuffer();
  if (buffer == nullptr || length > packet_->getSize()) return 0;
  std::size_t n = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const Piece& p = pieces_[i];
    if (p.offset + p.length > length) return 0;
    if (p.offset > at) pieces[n++] = SendPiece{buffer + at, p.offset - at};
    pieces[n++] = SendPiece{p.data, p.length};
    at = p.offset + p.length;
  }
  if (length > at) pieces[n++] = SendPiece{buffer + at, length - at};
  return n;
}

}  // namespace Communication::Protocol
