// The short form of the client trace settings (TraceFlags) and its
// application to the settings in force and the trace writer.
//
// TraceFlags is the form of the store record "TRACEFLAGS", of a slot of the
// trace shared memory, and of the environment's options once converted
// (ParsedTraceOptions::toTraceFlags): items separated by ":" (a ":" between
// double quotes does not separate; an unclosed quote runs to the end),
// each a case-sensitive letter and an optional value. At most 4095
// characters are read. "n" is a decimal level of which only the low 4 bits
// count, 15 when nothing follows the letter. Items apply in their order.
//
//   A        API level 15 (any value ignored)
//   C        CSE level 15; the method-call, DEBUG and APPLICATION levels
//            that earlier items set become 15
//   D n      DISTRIBUTION level n
//   E codes/size/max   trace only on error: the codes (decimal, separated
//            by ","; zeros skipped; at most 1000 kept), the buffer size
//            after a "/" (missing or below 1: 102400), the dumps per code
//            after a second "/" of the same item (missing or below 1: -1)
//   F        flush mode
//   a n      SQL level n and DISTRIBUTION level n
//   c n      APPLICATION level 15, DEBUG level n
//   d n      method-call level 15, DEBUG level n, APPLICATION level 15
//   e code/count   stop on error after count occurrences of code (count
//            missing or negative: 1); the code 0 leaves it off
//   p bytes  PACKET level 15; packet limit the number, -1 without one
//   s bytes  file size limit, at least 8192; nothing without a number
//   others   ignored ("G" and "z" among them)
//
// Pure functions except applyTraceFlags, which changes the caller's record
// and writer; the caller serialises changes of one record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_settings.h"

namespace ORVEX {

class TraceWriter;

// What a TraceFlags text sets besides the settings record.
struct TraceFlagsOutcome {
  std::uint64_t fileSizeLimit = 0;  // 0: no "s" item
  bool stopCounterReset = false;    // an "e" item: the trace-stop count starts again
  bool packetLimitGiven = false;    // a "p" item set settings.packetLimit
  TraceLevelWord previousLevelWord = 0;
};

// Rebuilds `settings` from `text` (null or empty: everything off): level
// word, stop on error, flush and trace only on error are cleared first,
// then the items apply in order. The packet limit changes only with a "p"
// item.
TraceFlagsOutcome parseTraceFlags(const char* text, TraceSettings& settings) noexcept;

// Applies `text` as the runtime applies trace flags: parseTraceFlags into
// `settings`, the file size limit (0 without "s") and then the record to
// `writer`; when the new level word is 0 an open trace file is closed. A
// "p" item's limit is also kept process-wide. The outcome carries the level
// word before, so that the caller can tell what changed (the DEBUG level
// switching the basis trace topics, the trace switches).
TraceFlagsOutcome applyTraceFlags(const char* text, TraceSettings& settings,
                                  TraceWriter& writer) noexcept;

// The packet trace limit as the last applied "p" item gave it (-1: no
// limit); the packet trace reads it. Any thread.
std::int32_t getProcessPacketTraceLimit() noexcept;

}  // namespace ORVEX
