// Test and benchmark support: replies built through the views the way the
// server writes them, for the tests of reply validation and reading.
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/protocol/error_part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/testing/packet_builder.h"
#include "interfaces/orvex/impl/protocol/typed_parts.h"

namespace Communication::Protocol::testing {

constexpr std::uint8_t kindByte(PartKind kind) noexcept { return static_cast<std::uint8_t>(kind); }

// A reply of 208 bytes:
//   32  segment 1, ERROR (5), function code 5, length 120, 2 parts
//   56    ERROR part: entry (-708, position 12, level 1, "42000",
//         "syntax") of 32 bytes, entry (8, level 0, no state, "") of 24
//  128    TRANSACTION FLAGS: option 1 true, option 4 true (6 bytes)
//  152  segment 2, RETURN (2), function code 11, length 56, 1 part
//  176    STATEMENT CONTEXT: option 1 BSTRING "ABCDE" (9 bytes)
inline Bytes sampleReply() {
  PacketBuilder b(256);
  b.packet().setSessionId(77);
  Segment s = b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::ERROR), 5);
  ErrorPart errors(b.addPart(s, kindByte(PartKind::ERROR)));
  errors.addError(-708, 12, 6, 1, reinterpret_cast<const std::uint8_t*>("42000"), "syntax");
  errors.addError(8, 0, 0, 0, nullptr, "");
  b.closePart(s, errors);
  TransactionFlagPart flags(b.addPart(s, kindByte(PartKind::TRANSACTION_FLAGS)));
  flags.addBooleanOption(TransactionFlagEnum::Committed, true);
  flags.addBooleanOption(TransactionFlagEnum::WriteTransactionStarted, true);
  flags.setArgumentCount(2);
  b.closePart(s, flags);
  Segment t = b.addReplySegment(static_cast<std::uint8_t>(SegmentKind::RETURN), 11);
  StatementContextPart context(b.addPart(t, kindByte(PartKind::STATEMENT_CONTEXT)));
  context.addBStringOption(StatementContextEnum::StatementSequenceInfo, "ABCDE", 5);
  context.setArgumentCount(1);
  b.closePart(t, context);
  b.finishReply();
  return b.bytes();
}

}  // namespace Communication::Protocol::testing
