#include "interfaces/orvex/impl/protocol/reply_packet.h"

#include <new>
#include <utility>

#include "interfaces/orvex/impl/protocol/packet_connection.h"
#include "interfaces/orvex/impl/protocol/packet_layout.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/wire_bytes.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace P = Communication::Protocol;

void ReplyPacket::view(std::uint8_t* buffer, std::size_t size) noexcept {
  static_cast<P::Packet&>(*this) = P::Packet(buffer, size);
  first_.segmentEnd = 0;
  firstViewMade_ = false;
  figures_ = StatementFigures();
}

void ReplyPacket::giveBufferBack() noexcept {
  if (lender_ != nullptr) {
    lender_->releasePacketBuffer(getBuffer(), lentSize_);
  } else {
    zqtc::allocator::deallocate(*allocator_, getBuffer());
  }
}

void ReplyPacket::release() noexcept {
  if (holdsBuffer()) giveBufferBack();
  view(nullptr, 0);
  allocator_ = nullptr;
  lender_ = nullptr;
  lentSize_ = 0;
}

void ReplyPacket::assign(std::uint8_t* buffer, std::size_t size, zqtc::allocator* allocator,
                         PacketConnection* lender, std::uint64_t lentSize,
                         std::int32_t physicalConnectionId) noexcept {
  release();
  view(buffer, size);
  allocator_ = allocator;
  lender_ = lender;
  lentSize_ = lentSize;
  physicalConnectionId_ = physicalConnectionId;
}

void ReplyPacket::moveTo(ReplyPacket& other) noexcept {
  if (&other == this) return;
  other.assign(getBuffer(), getSize(), allocator_, lender_, lentSize_, physicalConnectionId_);
  other.first_ = first_;  // the same bytes
  other.figures_ = figures_;
  view(nullptr, 0);
  allocator_ = nullptr;
  lender_ = nullptr;
  lentSize_ = 0;
}

bool ReplyPacket::validate(std::uint64_t received, P::LayoutFault* fault) noexcept {
  figures_ = StatementFigures();
  firstViewMade_ = false;
  if (P::validateReply(*this, received, fault, first_)) return true;
  first_.segmentEnd = 0;
  return false;
}

bool ReplyPacket::validate(PacketConnection& connection, std::uint64_t received,
                           P::LayoutFault* fault) noexcept {
  if (!validate(received, fault)) return false;
  connection.traceReplyPacket(*this);
  return true;
}

bool ReplyPacket::firstSegmentAsWalked() const noexcept {
  return first_.segmentEnd != 0 && hasHeader() && headersAsWalked();
}

bool ReplyPacket::headersAsWalked() const noexcept {
  // The fields the walk read of the packet and segment headers, read again:
  // a caller that rewrote them after validate gets the checking path.
  if (getNumberOfSegments() == 0 ||
      P::PacketHeader::SIZE + std::uint64_t{getOrderedVarpartLength()} < first_.segmentEnd) {
    return false;
  }
  const std::uint8_t* const segment = getBuffer() + P::PacketHeader::SIZE;
  return P::loadInt32(segment + P::SegmentHeader::SEGMENT_LENGTH) == first_.segmentLength &&
         P::loadUInt16(segment + P::SegmentHeader::NUMBER_OF_PARTS) == first_.announcedParts;
}

ReplySegment ReplyPacket::getFirstSegment(PacketConnection* connection) const noexcept {
  ReplySegment segment =
      firstSegmentAsWalked()
          ? ReplySegment::walked(P::Segment(*this, P::PacketHeader::SIZE), connection, first_)
          : ReplySegment::checked(P::Packet::getFirstSegment(), connection);
  segment.figures_ = &figures_;
  return segment;
}

ReplySegment& ReplyPacket::storedView() const noexcept {
  return *std::launder(reinterpret_cast<ReplySegment*>(firstView_));
}

ReplySegment& ReplyPacket::storeView(const ReplySegment& segment) const noexcept {
  new (firstView_) ReplySegment(segment);
  ReplySegment& view = storedView();
  view.figures_ = &figures_;
  return view;
}

ReplySegment& ReplyPacket::makeWalkedView(PacketConnection* connection) const noexcept {
  ReplySegment& view =
      storeView(ReplySegment::walked(P::Segment(*this, P::PacketHeader::SIZE), connection, first_));
  firstViewMade_ = true;
  return view;
}

const ReplySegment& ReplyPacket::keptFirstSegment(PacketConnection* connection) const noexcept {
  // A view made from the walk was made for the buffer held now: only the
  // headers may have been rewritten since.
  if (firstViewMade_ ? headersAsWalked() : firstSegmentAsWalked()) {
    if (!firstViewMade_) return makeWalkedView(connection);
    ReplySegment& view = storedView();
    view.connection_ = connection;
    return view;
  }
  firstViewMade_ = false;
  return storeView(ReplySegment::checked(P::Packet::getFirstSegment(), connection));
}

const ReplySegment* ReplyPacket::validateKeepingFirstSegment(PacketConnection& connection,
                                                             std::uint64_t received,
                                                             P::LayoutFault* fault) noexcept {
  if (!validate(connection, received, fault)) return nullptr;
  // The walk found the frame as it now reads (its end 0: no segment).
  if (first_.segmentEnd == 0) return &keptFirstSegment(&connection);
  return &makeWalkedView(&connection);
}

ReplySegment ReplyPacket::getNextSegment(const ReplySegment& segment) const noexcept {
  return ReplySegment::checked(P::Packet::getNextSegment(segment), segment.getConnection());
}

}  // namespace ORVEX
