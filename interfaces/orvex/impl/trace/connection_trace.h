// ORVEX::ConnectionTrace: how the connection's connect steps write their
// category lines into the client trace. A line of a category is written
// when the category's level in the runtime's level word is at least the
// line's level (ERROR 2, WARNING 3, INFO 4, DEBUG 15), each line ending in
// a line break and flushed at once.
//
// The trace never changes what the connection does: a line that cannot be
// written (no runtime, no writer, no stream, memory exhausted) is dropped.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/exception.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

class ConnectionTrace {
 public:
  // `runtime` (may be null: nothing is traced; not owned) is the runtime
  // whose writer receives the lines; `connection` names the connection in
  // the block headers.
  ConnectionTrace(TraceRuntime* runtime, const void* connection) noexcept
      : runtime_(runtime), connection_(connection) {}

  // The stream for a line of the category at `shift` with `level`; null
  // when such a line is not traced. The level check is inline: most lines
  // of a request are not traced, and a call for each cost more than it.
  [[gnu::always_inline]] zqtc::ostream* at(std::uint32_t shift,
                                           std::uint32_t level) const noexcept {
    if (!traces(shift, level)) return nullptr;
    return streamFor(shift);
  }
  // Whether a line of the category at `shift` with `level` is traced.
  [[gnu::always_inline]] bool traces(std::uint32_t shift, std::uint32_t level) const noexcept {
    return runtime_ != nullptr && traceLevelOf(runtime_->getTraceFlags(), shift) >= level;
  }

  // One line: the pieces, a line break.
  template <class... Pieces>
  void line(std::uint32_t shift, std::uint32_t level, const Pieces&... pieces) const noexcept {
    zqtc::ostream* out = at(shift, level);
    if (out == nullptr) return;
    try {
      (*out << ... << pieces) << '\n';
      out->flush();
    } catch (const zqtc::exception&) {
      // The trace line is lost; the connect step goes on.
    }
  }

  // A block header line: "::", the title, " ", the current time, " [",
  // the connection, "]".
  [[gnu::always_inline]] void header(std::uint32_t shift, std::uint32_t level,
                                     const char* title) const noexcept {
    if (traces(shift, level)) writeHeader(shift, title);
  }

  const void* connection() const noexcept { return connection_; }

 private:
  // The writer's stream of the category (a line of it is traced).
  zqtc::ostream* streamFor(std::uint32_t shift) const noexcept;
  void writeHeader(std::uint32_t shift, const char* title) const noexcept;

  TraceRuntime* runtime_;   // not owned; may be null
  const void* connection_;  // printed only
};

}  // namespace ORVEX
