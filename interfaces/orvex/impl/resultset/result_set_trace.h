// The trace lines of statements and result sets: the SQL trace category
// of the connection's runtime, and the printers of a result set id and
// of the cached-view values of a result.
//
// A line that cannot be written (no runtime, memory exhausted) is dropped;
// the trace never changes what the statement or result set does.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/item_home.h"
#include "interfaces/orvex/impl/connection/server_object_release.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/text_printers.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "interfaces/orvex/impl/trace/trace_switches.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

// "RESULT[", the 8 id bytes as 16 hex digits, ":", the connection id, "]".
zqtc::ostream& printResultSetId(zqtc::ostream& out, const Session::ResultSetId& id);

// "CACHED VIEW TIMESTAMP - MAXAGE: ", the maximum age, " / LASTREFRESHTS: "
// and the last refresh time stamp, either "NOT SET" when absent.
zqtc::ostream& printCachedView(zqtc::ostream& out, const ResultSet::CachedView& view);

namespace internal {
// sqlTrace past its switch test: out of line, so that the call sites keep
// the test alone.
template <class Write>
[[gnu::noinline]] void writeSqlTrace(Session::ItemHome& home, std::uint32_t level,
                                     Write& write) noexcept {
  const ConnectionTrace lines(home.traceRuntime(), &home);
  zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, level);
  if (out == nullptr) return;
  try {
    write(*out);
    out->flush();
  } catch (const zqtc::exception&) {
    // The line is lost; the operation goes on.
  }
}
}  // namespace internal

// Runs `write` with the SQL trace stream of the connection of `home` when
// the SQL category is traced at `level`; what `write` raises is dropped.
// While the SQL category is traced at no level (its switch, which follows
// the level word, is off) that is one byte test at the call site.
template <class Write>
[[gnu::always_inline]] inline void sqlTrace(Session::ItemHome& home, std::uint32_t level,
                                            Write&& write) noexcept {
  if (level > TRACE_LEVEL_NONE && !TraceSwitches::isOn(TraceSwitches::SQL_ANY)) return;
  internal::writeSqlTrace(home, level, write);
}

}  // namespace ORVEX
