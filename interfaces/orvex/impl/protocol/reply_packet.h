// ORVEX::ReplyPacket, a received reply: the packet view on its buffer, who
// owns that buffer, the physical connection it came from, and its
// validation.
//
// Rules this class keeps:
// * A buffer is either borrowed (no allocator: the reply only looks at
//   it), owned (freed through its allocator), or lent by a connection (no
//   longer needed, it goes back to the lender with the lent size). Taking a
//   buffer gives back the one held first; the destructor gives back what it
//   holds. The byte-order flag is 1 whenever a buffer is taken.
// * Nothing reads the reply before validate said true; segment and part
//   views are valid while the reply holds its buffer.
// * A reply and its views belong to the thread that received it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "interfaces/orvex/impl/protocol/layout_fault.h"
#include "interfaces/orvex/impl/protocol/packet.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/statement_figures.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class PacketConnection;

class ReplyPacket : public Communication::Protocol::Packet {
 public:
  // A reply without buffer.
  ReplyPacket() noexcept = default;
  // A view on the `size` bytes at `buffer`, owned by no one here.
  ReplyPacket(std::uint8_t* buffer, std::size_t size) noexcept : Packet(buffer, size) {}
  ReplyPacket(const ReplyPacket&) = delete;
  ReplyPacket& operator=(const ReplyPacket&) = delete;
  // Gives the buffer back (release). A reply that holds none (one moved
  // on, or never given one) ends with one test.
  ~ReplyPacket() {
    if (holdsBuffer()) giveBufferBack();
  }

  // Gives back the buffer held, then takes `buffer` of `size` bytes: owned
  // through `allocator` (null: borrowed), and when `lender` is given, lent
  // by that connection, to which it goes back with `lentSize`.
  void assign(std::uint8_t* buffer, std::size_t size, zqtc::allocator* allocator,
              PacketConnection* lender, std::uint64_t lentSize,
              std::int32_t physicalConnectionId) noexcept;
  // With an allocator and a buffer: hands the buffer to the lender
  // (PacketConnection::releasePacketBuffer) or frees it through the
  // allocator. Then the reply has no buffer and no owner data.
  void release() noexcept;
  // `other` gives back what it holds and takes this reply's buffer, owner
  // data and physical connection id; this reply is left without buffer.
  // Nothing when `other` is this reply.
  void moveTo(ReplyPacket& other) noexcept;

  // True when the first `received` bytes may be read; the lengths are then
  // normalised (reply_validation.h). On false the caller reports runtime
  // error 79 ("Invalid reply packet structure"); `fault` tells why.
  bool validate(std::uint64_t received,
                Communication::Protocol::LayoutFault* fault = nullptr) noexcept;
  // validate, and on true the packet trace of the reply through
  // `connection` before anything reads it.
  bool validate(PacketConnection& connection, std::uint64_t received,
                Communication::Protocol::LayoutFault* fault = nullptr) noexcept;

  std::int32_t getPhysicalConnectionId() const noexcept { return physicalConnectionId_; }
  zqtc::allocator* getAllocator() const noexcept { return allocator_; }
  PacketConnection* getBufferLender() const noexcept { return lender_; }
  // The bytes of the buffer: the lent size of a lent buffer (the reply
  // fills its start), else the reply's size.
  std::uint64_t getBufferCapacity() const noexcept {
    return lender_ != nullptr ? lentSize_ : getSize();
  }

  // ---- Segments of a validated reply ----

  // The first segment, for reading on behalf of `connection` (which
  // outlives the segment view); none when the reply announces no segment.
  // After validate, while the first segment's frame reads as the walk
  // left it, the view comes from that walk (ReplySegment::walked).
  ReplySegment getFirstSegment(PacketConnection* connection) const noexcept;
  // The same view, kept in the reply for the readers of one reply in turn
  // (the connection's reply processing, then the statement's parse), so
  // that the walk's view is made once: while the first segment's frame
  // reads as the walk left it, a later call hands out the view made before,
  // now for `connection`. The view lasts until the next call, or until the
  // reply takes a buffer, is validated, moved or released; whoever needs it
  // longer copies it.
  const ReplySegment& keptFirstSegment(PacketConnection* connection) const noexcept;
  // validate(connection, received, fault), and on true the kept first
  // segment for `connection` (keptFirstSegment), made from the walk just
  // done; null on false.
  const ReplySegment* validateKeepingFirstSegment(
      PacketConnection& connection, std::uint64_t received,
      Communication::Protocol::LayoutFault* fault = nullptr) noexcept;
  // The segment after `segment`; none after the last one the reply holds.
  // The announced number of segments is not consulted (SegmentCursor).
  ReplySegment getNextSegment(const ReplySegment& segment) const noexcept;

  // The statement figures read from the first segment's STATEMENT CONTEXT
  // part (statement_figures.h); none from a new buffer or a new validate.
  // A segment view of the reply refers to them (getStatementFigures).
  void keepStatementFigures(const StatementFigures& figures) noexcept { figures_ = figures; }
  const StatementFigures& getStatementFigures() const noexcept { return figures_; }

 private:
  void view(std::uint8_t* buffer, std::size_t size) noexcept;
  // Whether there is a buffer to give back: an owned or lent one.
  bool holdsBuffer() const noexcept { return allocator_ != nullptr && getBuffer() != nullptr; }
  // Hands the buffer held to its lender or frees it (holdsBuffer); the
  // fields stay as they are.
  void giveBufferBack() noexcept;
  // True when first_ describes the buffer's bytes as they read now.
  bool firstSegmentAsWalked() const noexcept;
  // firstSegmentAsWalked for a walked reply that holds its header.
  bool headersAsWalked() const noexcept;
  // Makes the kept first segment's view from first_ (segmentEnd not 0).
  ReplySegment& makeWalkedView(PacketConnection* connection) const noexcept;
  // `segment` kept as the first segment's view, reading the reply's figures.
  ReplySegment& storeView(const ReplySegment& segment) const noexcept;
  // The view kept last (firstView_ holds one).
  ReplySegment& storedView() const noexcept;

  zqtc::allocator* allocator_ = nullptr;  // not owned; frees an owned buffer
  PacketConnection* lender_ = nullptr;    // not owned; takes a lent buffer back
  std::uint64_t lentSize_ = 0;
  std::int32_t physicalConnectionId_ = 0;
  // The first segment as the last successful validate walked it;
  // segmentEnd 0: not walked (no validate since the buffer was taken).
  Communication::Protocol::FirstSegmentParts first_;
  StatementFigures figures_;
  // The view keptFirstSegment handed out last, made from first_ when
  // firstViewMade_ (reset wherever first_ is), else made anew on each call.
  // Left unmade by the reply's construction, which happens three times a
  // query.
  static_assert(std::is_trivially_copyable_v<ReplySegment> &&
                std::is_trivially_destructible_v<ReplySegment>);
  alignas(ReplySegment) mutable unsigned char firstView_[sizeof(ReplySegment)];
  mutable bool firstViewMade_ = false;
};

}  // namespace ORVEX
