// Diagnose::TraceEntryExit: a traced method scope of the basis trace.
//
// When the topic traces the level (usually TraceTopic::Interface) the scope
// writes an entry "Enter <method>" at its start, and at its end a second
// entry "Exit <method>(<elapsed>usec)", the microseconds since the Enter
// entry was opened. Left by an exception, the second entry is instead
// "ExcExit <method>(<elapsed>usec)" followed by what is known of the
// exception (basisclient/diagnose/pending_exception.h). The Enter entry stays
// open for the method body, which may add lines to it (stream()).
//
//   Diagnose::TraceEntryExit trace(TRACE_BASIS, Diagnose::TraceTopic::Interface,
//                                  __PRETTY_FUNCTION__, __FILE__, __LINE__);
//
// A disabled scope costs one level test and one pointer test. The object
// belongs to the thread that made it; it never raises.
#pragma once

#include <cstdint>

#include "basisclient/diagnose/trace_stream.h"

namespace Diagnose {

class TraceEntryExit {
 public:
  // Unarmed: writes nothing.
  TraceEntryExit() noexcept = default;
  // Armed, and entered, when `topic` traces `level`; `method` (the full
  // signature text) is not copied and must outlive the scope.
  TraceEntryExit(TraceTopic& topic, std::int32_t level, const char* method, const char* file,
                 std::int32_t line) noexcept;
  // leave(null, 0, reopen) when armed.
  virtual ~TraceEntryExit();
  TraceEntryExit(const TraceEntryExit&) = delete;
  TraceEntryExit& operator=(const TraceEntryExit&) = delete;

  // Arms the scope, opens its entry on `topic` at `level` for `file`:`line`
  // and writes "Enter ", `method` and a line feed into it, flushed.
  void enter(TraceTopic& topic, std::int32_t level, const char* method, const char* file,
             std::int32_t line) noexcept;
  // Writes the Exit (or ExcExit) text and closes the entry. With `reopen`
  // the Enter entry is closed first and the text goes into a new entry of
  // the same topic and level for `file`:`line` (the Enter entry's position
  // when `file` is null or `line` is 0). Disarms the scope.
  void leave(const char* file, std::int32_t line, bool reopen) noexcept;

  bool isArmed() const noexcept { return armed_; }
  // The open entry, null when none.
  TraceStream* stream() const noexcept { return stream_; }

 private:
  // Destroys the open entry (a line feed and a flush when active).
  void close() noexcept;

  TraceStream* stream_ = nullptr;  // in storage_ while open
  alignas(TraceStream) unsigned char storage_[sizeof(TraceStream)];
  bool armed_ = false;
  const char* method_ = nullptr;
};

}  // namespace Diagnose
