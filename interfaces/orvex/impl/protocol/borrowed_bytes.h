// Communication::Protocol::BorrowedBytes: bytes of a request that stay in
// the application's memory until the request is sent. The request buffer
// keeps a hole of the same length where they belong; a channel that can
// send several pieces in one call (a plain socket) sends the buffer around
// the holes and the application's bytes in them, and every other reader of
// the request (the packet trace, compression, capture, TLS) has the holes
// filled first, so that the bytes on the wire are the same either way.
//
// Rules it keeps:
// * A hole is kept as an offset from the start of the request buffer, so
//   that a buffer moved by growth keeps its holes; holes come in rising
//   order and never overlap.
// * At most MAX_PIECES byte ranges are borrowed; borrow refuses more (the
//   caller copies) and refuses a hole outside or before the last one.
// * The application's bytes must stay valid and unchanged until fill or
//   drop; after either the request holds no hole of its own to send.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Communication::Protocol {

class Packet;

// One piece of a request as it leaves: `length` bytes at `data`.
struct SendPiece {
  const std::uint8_t* data;
  std::size_t length;
};

class BorrowedBytes {
 public:
  static constexpr std::size_t MAX_PIECES = 8;
  // Each hole makes at most two pieces (the buffer before it and the
  // borrowed bytes), and the rest of the buffer one more.
  static constexpr std::size_t MAX_SEND_PIECES = 2 * MAX_PIECES + 1;

  explicit BorrowedBytes(const Packet& packet) noexcept : packet_(&packet) {}
  BorrowedBytes(const BorrowedBytes&) = delete;
  BorrowedBytes& operator=(const BorrowedBytes&) = delete;

  bool empty() const noexcept { return count_ == 0; }

  // Leaves the `length` bytes at `data` where they are: `at`, in the
  // packet's buffer, is their place. False (nothing kept) when `length` is
  // 0, the pieces are all taken, or the hole would not lie inside the
  // buffer behind the last one; the caller then copies.
  bool borrow(std::uint8_t* at, const std::uint8_t* data, std::size_t length) noexcept;
  // Copies every borrowed piece into its hole and forgets them: the buffer
  // holds the whole request.
  void fill() noexcept;
  // Copies every borrowed piece to its offset in `buffer` (a copy of the
  // request), keeping them.
  void fillInto(std::uint8_t* buffer) const noexcept;
  // Forgets the borrowed pieces without copying (the request was sent).
  void drop() noexcept { count_ = 0; }

  // The first `length` bytes of the request as pieces, the buffer's around
  // the holes and the borrowed bytes in them, into `pieces` (room for
  // MAX_SEND_PIECES): their count, or 0 when a hole lies beyond `length`
  // (fill, then send the buffer).
  std::size_t sendPieces(std::size_t length, SendPiece* pieces) const noexcept;

 private:
  struct Piece {
    std::size_t offset;  // of the hole, from the start of the buffer
    const std::uint8_t* data;
    std::size_t length;
  };

  const Packet* packet_;  // whose buffer holds the holes; not owned
  // The first count_ are the borrowed pieces; the rest are never read, so
  // a request made for every execution does not clear them.
  Piece pieces_[MAX_PIECES];
  std::size_t count_ = 0;
};

}  // namespace Communication::Protocol
