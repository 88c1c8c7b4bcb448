// The category lines of the physical connection and of the send and
// receive steps: a line of a category is written when the category's level
// in the runtime's level word is at least the line's level; the lines of
// ERROR level (or any line while an external trace writer is installed)
// go to the writer whatever the category's level. Each line ends with a
// line end and a flush, so that it reaches the writer whole.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/trace_context.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

// The writer's stream for a line of `category` (a TRACE_SHIFT_...) at
// `level`, or null.
zqtc::ostream* sessionTraceLine(TraceRuntime& runtime, std::uint32_t category,
                                std::uint32_t level) noexcept;
// As above, with the runtime's level word `flags` read by the caller (once
// for the lines of one step).
zqtc::ostream* sessionTraceLine(TraceRuntime& runtime, TraceLevelWord flags, std::uint32_t category,
                                std::uint32_t level) noexcept;
// The stream for a line of `category` at ERROR level or for the external
// writer, or null.
zqtc::ostream* sessionErrorLine(TraceRuntime& runtime, std::uint32_t category) noexcept;
// A line end and a flush.
void endSessionTraceLine(zqtc::ostream& out) noexcept;
// True when any category has a level or the external writer is installed.
bool isAnySessionTraceActive(TraceRuntime& runtime) noexcept;
// The local time now as a trace time record.
TraceTimeRecord localTraceTime() noexcept;

}  // namespace ORVEX
