// The trace lines of routing: lines of the DISTRIBUTION category at a given
// level, and of the DEBUG category while the method trace is on, written
// into the calling thread's stream of the runtime's trace writer. A null
// runtime or writer writes nothing. Nothing here raises.
#pragma once

#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace ORVEX {

class TraceRuntime;

// The stream for one line of the category at `shift` when the runtime's
// level word holds at least `level` for it (for the DISTRIBUTION category
// at ERROR also while an external trace writer is installed; for the
// DEBUG category only while the method trace is at INFO), else null.
// The caller ends the line with endRoutingTraceLine.
zqtc::ostream* beginRoutingTraceLine(TraceRuntime* runtime, std::uint32_t shift,
                                     std::uint32_t level) noexcept;
// A line end and a flush.
void endRoutingTraceLine(zqtc::ostream& out) noexcept;

// Writes the pieces as one line of the category at `shift` (as above).
template <class... Pieces>
void writeRoutingTraceLine(TraceRuntime* runtime, std::uint32_t shift, std::uint32_t level,
                           const Pieces&... pieces) noexcept {
  if (zqtc::ostream* out = beginRoutingTraceLine(runtime, shift, level)) {
    try {
      (void)(*out << ... << pieces);
    } catch (...) {
    }
    endRoutingTraceLine(*out);
  }
}

}  // namespace ORVEX
