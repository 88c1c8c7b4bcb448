// The bridge from the basis trace topics (basisclient/diagnose/trace_topic.h)
// into the client trace: while the DEBUG level of the client trace is 15,
// every entry of every topic (the basis, crypto and authentication code
// trace that way) lands in the calling thread's trace stream, between the
// library's own lines, as
//   " 2020-06-12 16:18:34.123456 d [Crypto|provider.cpp:120] text"
// a blank, the entry's local date and time with microseconds, a blank, the
// level letter, then the topic, the source file and line in brackets and the
// entry's text (which ends with a line end). The line reaches the file at
// the next flush of the thread's stream.
//
// ORVEX::TraceOrvexWrapper installs ORVEX::TraceOutputHandlerOrvex as the
// process-wide trace output handler for its lifetime; the client runtime
// makes one wrapper for its own lifetime and raises or lowers the levels of
// the crypto and authentication topics itself (Crypto::setTraceLevels).
//
// Rules this file keeps:
// * Topic entries are written by any thread: each goes to its own thread's
//   stream, and the prefix is composed on the calling thread for each entry,
//   so entries of different threads never share anything.
// * Nothing here raises; an entry that cannot be written is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basisclient/diagnose/trace_output.h"
#include "zqt/base/iosfwd.h"

namespace ORVEX {

class TraceContext;

class TraceOrvexWrapper {
 public:
  // The prefix of a line: 29 characters (30 in the year 10000) and a NUL.
  static constexpr std::size_t PREFIX_SIZE = 32;

  // Installs the handler that writes through `writer` (null: the handler
  // drops every entry) and releases the handler installed before. `writer`
  // outlives the wrapper.
  explicit TraceOrvexWrapper(TraceContext* writer);
  // Removes the handler and releases it.
  virtual ~TraceOrvexWrapper();
  TraceOrvexWrapper(const TraceOrvexWrapper&) = delete;
  TraceOrvexWrapper& operator=(const TraceOrvexWrapper&) = delete;

  // One piece of a topic entry: the first piece of an entry (`first`) gets
  // the prefix of `timeMicros` (microseconds since 1970 UTC) and `level`
  // and the bracket of `component`, `file` and `line`; later pieces
  // continue the line. Nothing without a writer, without a stream of the
  // DEBUG category, or while the DEBUG level is not 15.
  void write(bool first, std::uint64_t timeMicros, std::int32_t level, const char* component,
             const char* file, std::int32_t line, const char* text) noexcept;

  // Writes the prefix, " [", the component, "|", the file, ":", the line,
  // "] " and the text; no line end, no flush.
  virtual void writeLine(zqtc::ostream& out, const char* prefix, const char* component,
                         const char* file, std::int32_t line, const char* text);

  // The prefix of an entry at `timeMicros` (UTC) and `level`, with the
  // process's local time offset applied, into `prefix`. The date comes from
  // the template library's date conversion; a local day it refuses (after
  // 10000-01-01, or before 1970) shows question marks in place of the date.
  static void formatPrefix(std::uint64_t timeMicros, std::int32_t level,
                           char (&prefix)[PREFIX_SIZE]) noexcept;

 private:
  TraceContext* writer_;  // not owned
};

// The handler the wrapper installs: hands every piece to its wrapper.
class TraceOutputHandlerOrvex final : public Diagnose::TraceBaseOutputHandler,
                                      public Diagnose::TraceOutputHandler {
 public:
  TraceOutputHandlerOrvex(zqtc::allocator& a, TraceOrvexWrapper& wrapper) noexcept
      : TraceBaseOutputHandler(a), wrapper_(wrapper) {}

  // Passes the piece on; true (taken).
  bool write(Diagnose::TraceStream& stream, std::int32_t level, const char* text) override;

 private:
  TraceOrvexWrapper& wrapper_;
};

}  // namespace ORVEX
