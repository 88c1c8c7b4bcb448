// ORVEX::OutputRow: the OUTPUTPARAMETERS row of a prepared statement's last
// execution, read where the reply holds it.
//
// Rules it keeps:
// * A reply in a buffer of its own (owned, not lent) is kept whole by the
//   row until the next execution or the statement's end, and the row is a
//   view into it: a long output value is held once, never beside a copy.
// * A reply in a buffer the row may not keep (the connection's lent packet
//   buffer, or one only borrowed) gives its row's bytes to a copy and goes
//   back at once: a statement never holds on to the connection's buffer,
//   and such a row is at most a packet long.
// * The bytes are those the reply validated: data() and size() never
//   reach outside the part the row was located in.
// One thread: the statement's, under its connection's API mutex.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "zqt/base/vector.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class OutputRow {
 public:
  explicit OutputRow(zqtc::allocator& allocator) noexcept : copy_(allocator) {}
  OutputRow(const OutputRow&) = delete;
  OutputRow& operator=(const OutputRow&) = delete;

  // Notes the `length` bytes at `data`, which lie in the buffer of the
  // reply that keep() is given next; nothing is taken yet.
  void locate(const std::uint8_t* data, std::uint64_t length) noexcept {
    located_ = data;
    locatedLength_ = length;
  }
  // Takes the reply that holds the located row: keeps it, or copies the row
  // and gives the reply back (the rules above). The reply has no buffer
  // afterwards. Without a located row the reply is only given back. False
  // when the copy could not be allocated: the row is then empty.
  bool keep(ReplyPacket& reply) noexcept;
  // Gives back what the row holds and forgets a located row; empty
  // afterwards.
  void clear() noexcept;

  // The row's bytes (size() of them; null when it is empty).
  const std::uint8_t* data() const noexcept { return data_; }
  std::uint64_t size() const noexcept { return size_; }

 private:
  const std::uint8_t* located_ = nullptr;  // in the reply keep() takes next
  std::uint64_t locatedLength_ = 0;
  ReplyPacket reply_;                   // kept whole, or without buffer
  zqtc::vector<std::uint8_t> copy_;     // the row of a reply not kept
  const std::uint8_t* data_ = nullptr;  // into reply_ or copy_
  std::uint64_t size_ = 0;
};

}  // namespace ORVEX
