// ORVEX::ReplySegment, one segment of a validated reply as the connection
// reads it: the part search, the server's errors and warnings, the
// transaction result code and the statement sequence info.
//
// Rules this class keeps:
// * It holds the segment view and the connection the reply belongs to
//   (not owned; it outlives the view). The readers use the connection's
//   ignored-warning list, its CESU8SQL property and its trace runtime.
// * Every reader stays inside the reply (reply_parts.h); a malformed ERROR
//   entry is reported as runtime error 79 ("Invalid reply packet
//   structure"), never read past its part.
// * A segment view belongs to the thread that owns the reply.
// * The bytes of the reply do not change while a view on it is used: the
//   view keeps the parts it has found (findPart) and answers from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/reply_validation.h"
#include "interfaces/orvex/impl/protocol/segment.h"

namespace ORVEX {

class Error;
class PacketConnection;
class ReplyPacket;
class StatementSequenceInfo;
struct StatementFigures;

class ReplySegment : public Communication::Protocol::Segment {
 public:
  ReplySegment() noexcept = default;
  ReplySegment(const Communication::Protocol::Segment& segment,
               PacketConnection* connection) noexcept
      : Segment(segment), connection_(connection) {}
  // A segment whose frame the packet has just checked (Packet's
  // getFirstSegment and getNextSegment): the part walk starts from the end
  // found then instead of checking the frame again. An invalid segment
  // gives the same view as the constructor above.
  static ReplySegment checked(const Communication::Protocol::Segment& segment,
                              PacketConnection* connection) noexcept;
  // The first segment of a reply as the validation walked it (`first`,
  // whose segmentEnd is not 0): its end and its first parts are taken from
  // that walk, so that neither the frame is checked nor the parts walked
  // again.
  static ReplySegment walked(const Communication::Protocol::Segment& segment,
                             PacketConnection* connection,
                             const Communication::Protocol::FirstSegmentParts& first) noexcept;

  PacketConnection* getConnection() const noexcept { return connection_; }
  // The statement figures the reply keeps (ReplyPacket::keepStatementFigures)
  // for a first segment from ReplyPacket::getFirstSegment; else null.
  const StatementFigures* getStatementFigures() const noexcept { return figures_; }

  // The first part whose kind byte is `kind`; a view without part when
  // there is none (the parts of findReplyPart, reply_parts.h). The first
  // call walks the segment's first parts once and keeps where they are, so
  // that the readers of one reply, which each look for the part they need,
  // do not walk the segment again.
  // The lookup in the kept parts is inline: reply processing asks for
  // several kinds of one segment, and a call each cost more than the look.
  [[gnu::always_inline]] Communication::Protocol::Part findPart(std::uint8_t kind) const noexcept {
    if (indexed_) {
      for (std::uint8_t i = 0; i < indexedCount_; ++i) {
        if (indexedKinds_[i] == kind) {
          const Communication::Protocol::Packet& packet = getPacket();
          return Communication::Protocol::Part(Communication::Protocol::Part::Walked(),
                                               packet.getBuffer() + indexedOffsets_[i],
                                               packet.getBuffer() + packet.getSize());
        }
      }
      if (indexHoldsAllParts_) return Communication::Protocol::Part();
    }
    return findUnindexedPart(kind);
  }

  // Whether the view keeps every part of the segment from the walk of the
  // reply's validation, which checked each (walked): the parts in order
  // are then keptPart(0) to keptPart(keptPartCount() - 1), the parts a
  // PartCursor hands out, without a fault.
  bool keepsEveryPartAsValidated() const noexcept { return validatedParts_; }
  std::uint8_t keptPartCount() const noexcept { return indexedCount_; }
  // The kept part `index` (below keptPartCount()).
  Communication::Protocol::Part keptPart(std::uint8_t index) const noexcept {
    const Communication::Protocol::Packet& packet = getPacket();
    return Communication::Protocol::Part(Communication::Protocol::Part::Walked(),
                                         packet.getBuffer() + indexedOffsets_[index],
                                         packet.getBuffer() + packet.getSize());
  }

  // True when the reply carries an error. Nothing but false for a segment
  // that is not of kind 5 (ERROR). Without an ERROR part, runtime error 147
  // ("Internal Error: Error signalled but no message returned from
  // server") is added. Otherwise the part's entries are added to `error`
  // in order, texts read as CESU-8 when the connection's CESU8SQL is set,
  // else as UTF-8; warnings (level 0) whose code the connection ignores
  // are left out. A part of one entry that is such a warning gives false;
  // a longer part gives true even when every entry was left out. An entry
  // cut short adds runtime error 79 after the entries before it (true).
  // Each added code is told to the trace stop, and when entries were added
  // the error object is traced (Error::traceErrorAndEvaluateTraceStopping:
  // a trace stop reached by the last code switches the trace off). The
  // runtime errors are traced through the connection (setRuntimeError).
  bool getSQLError(Error& error) const noexcept;

  // The transaction result code 0 to 9 (evaluateTransactionFlags of
  // reply_parts.h) from `flags`, the segment's TRANSACTION FLAGS part as
  // findPart found it (reply processing reads the part's options too), the
  // reply's function code and the current entry of `error`; option 3 sets
  // `ddlAutocommit`. `messageType` is that of the request answered.
  std::int32_t evaluateTransactionFlags(const Communication::Protocol::Part& flags, bool callerFlag,
                                        bool nonTransactionalPrepare, bool& ddlAutocommit,
                                        std::uint32_t statusWord, std::uint8_t messageType,
                                        const Error& error) const noexcept;

  // Copies the statement sequence info of `statementContext`, the
  // segment's STATEMENT CONTEXT part as findPart found it, into `holder`
  // (StatementSequenceInfo::assign); nothing when there is none. False when
  // the holder could not take the bytes for lack of memory.
  static bool getStatementSequenceInfo(const Communication::Protocol::Part& statementContext,
                                       StatementSequenceInfo& holder) noexcept;

 private:
  static constexpr std::size_t INDEXED_PARTS = 8;  // a reply of one query has about 5
  static_assert(INDEXED_PARTS == Communication::Protocol::FirstSegmentParts::KEPT);
  static_assert(sizeof(Communication::Protocol::FirstSegmentParts::offsets) ==
                sizeof(std::uint32_t) * INDEXED_PARTS);
  void indexParts() const noexcept;
  // findPart before the parts are kept, or past the kept ones.
  Communication::Protocol::Part findUnindexedPart(std::uint8_t kind) const noexcept;

  friend class ReplyPacket;
  PacketConnection* connection_ = nullptr;     // not owned
  const StatementFigures* figures_ = nullptr;  // the reply's; not owned
  // The segment's end as an offset in the buffer when its frame was found
  // sound on construction (checked); 0: the walk checks it.
  std::size_t checkedEnd_ = 0;
  // The kind and the header's offset in the buffer of each of the first
  // parts, in order, once indexParts has run (or as the validation walked
  // them, which a view copies at once): a kind among them is found there;
  // one that is not is absent when the walk ended before INDEXED_PARTS
  // parts, else searched for from the start.
  mutable std::uint8_t indexedKinds_[INDEXED_PARTS] = {};
  mutable std::uint32_t indexedOffsets_[INDEXED_PARTS] = {};
  mutable std::uint8_t indexedCount_ = 0;
  mutable bool indexed_ = false;
  mutable bool indexHoldsAllParts_ = false;
  // The kept parts are every part, as the validation walked them (walked).
  bool validatedParts_ = false;
};

// The parts of a reply segment in order, as PartCursor hands them out (the
// same parts, the same fault): from the parts the view keeps when they are
// every part as the validation checked them, else walked and checked by a
// PartCursor.
//
//   for (ReplyPartCursor parts(segment); parts.next();) use(parts.part());
class ReplyPartCursor {
 public:
  explicit ReplyPartCursor(const ReplySegment& segment) noexcept
      : segment_(segment), kept_(segment.keepsEveryPartAsValidated()) {
    if (!kept_) walk_.emplace(segment);
  }
  bool next() noexcept {
    if (!kept_) {
      if (!walk_->next()) return false;
      part_ = walk_->part();
      return true;
    }
    if (index_ >= segment_.keptPartCount()) return false;
    part_ = segment_.keptPart(index_++);
    return true;
  }
  // The current part (after a true next).
  const Communication::Protocol::Part& part() const noexcept { return part_; }
  // Why the walk ended early; NONE when it went through every part.
  Communication::Protocol::LayoutFault fault() const noexcept {
    return kept_ ? Communication::Protocol::LayoutFault::NONE : walk_->fault();
  }

 private:
  const ReplySegment& segment_;  // outlives the cursor
  bool kept_;
  std::uint8_t index_ = 0;  // the next kept part
  // The walk of a segment whose parts are not all kept; none otherwise
  // (its copy of the segment is not made for nothing).
  std::optional<Communication::Protocol::PartCursor> walk_;
  Communication::Protocol::Part part_;
};

}  // namespace ORVEX
