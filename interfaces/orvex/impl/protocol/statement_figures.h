// ORVEX::StatementFigures, the server figures of a statement that a reply's
// STATEMENT CONTEXT part carries: processing time (option 2), CPU time (7)
// and memory usage (8), each the BIGINT of the first option of its id, 0
// when there is none or it is cut short (OptionValuePart::getBigInt).
//
// The connection's reply processing reads them in its one walk over the
// first segment's first STATEMENT CONTEXT part and keeps them in the reply,
// so that the statement's parse of that part need not walk it again. They
// name the part they were read from: a reader takes them only for that
// part, and reads any other part itself.
#pragma once

#include <cstdint>

namespace ORVEX {

struct StatementFigures {
  // The header of the part the figures were read from; null: none read.
  const std::uint8_t* part = nullptr;
  std::int64_t processing = 0;
  std::int64_t cpu = 0;
  std::int64_t memory = 0;
};

}  // namespace ORVEX
