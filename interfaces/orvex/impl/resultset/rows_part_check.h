// The one contradiction a rows part can carry in its header: ROW_NOT_FOUND
// says the part holds no row, its argument count says it holds some. Such
// a part is a broken reply; taking either word for it would drop rows or
// read rows that are not there.
#pragma once

#include "interfaces/orvex/impl/protocol/part.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX {

inline bool saysNoRowButHoldsRows(const Communication::Protocol::Part& part) noexcept {
  namespace P = Communication::Protocol;
  return part.isValid() && (part.getPartAttributes() & P::PartAttributes::ROW_NOT_FOUND) != 0 &&
         part.getArgumentCount() > 0;
}

}  // namespace ORVEX
