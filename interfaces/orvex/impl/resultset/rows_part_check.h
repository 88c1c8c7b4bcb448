// The contradictions a reply's rows can carry. In a rows part's header:
// ROW_NOT_FOUND says the part holds no row, its argument count says it
// holds some; or no row and no word that none are left. In a FETCH's
// reply: the parts of an execution's reply in place of the FETCH's. Such a
// reply is broken; taking any one word for it would drop rows, read rows
// that are not there or show another request's rows as the cursor's.
#pragma once

#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"
#include "interfaces/orvex/impl/protocol/reply_segment.h"

namespace ORVEX {

// True when a FETCH's reply `segment`, whose rows part is `rows`, answers
// a FETCH: it has the rows part and neither a result set description nor
// a result set id, which only an execution's reply carries.
inline bool answersAFetch(const ReplySegment& segment,
                          const Communication::Protocol::Part& rows) noexcept {
  namespace P = Communication::Protocol;
  return rows.isValid() &&
         !segment.findPart(P::partKindCode(P::PartKind::RESULTSETMETADATA)).isValid() &&
         !segment.findPart(P::partKindCode(P::PartKind::RESULTSETID)).isValid();
}

// True when the rows part of a FETCH's reply holds no row and does not say
// that none is left (ROW_NOT_FOUND) or that the result ends (LAST_PACKET):
// the cursor would stand on a row that is not there.
inline bool holdsNoRowButSaysMoreFollow(const Communication::Protocol::Part& part) noexcept {
  namespace P = Communication::Protocol;
  constexpr std::uint8_t ENDS = P::PartAttributes::ROW_NOT_FOUND | P::PartAttributes::LAST_PACKET;
  return part.isValid() && part.getArgumentCount() == 0 && (part.getPartAttributes() & ENDS) == 0;
}

inline bool saysNoRowButHoldsRows(const Communication::Protocol::Part& part) noexcept {
  namespace P = Communication::Protocol;
  return part.isValid() && (part.getPartAttributes() & P::PartAttributes::ROW_NOT_FOUND) != 0 &&
         part.getArgumentCount() > 0;
}

}  // namespace ORVEX
