// The client trace settings of the process environment: WYD_ORVEX_TRACEFILE
// and WYD_ORVEX_TRACEOPTS, which count only together.
//
// When both are set, the file name is prepared once: split at its last '/'
// into directory and file name, and the file name at its last '.' into
// base name and extension; a non-empty file name becomes the directory,
// the base name followed by "-" and the local time as
// "%04d%02d%02d-%02d%02d%02d" (only for a non-empty base name), and "."
// with the extension (only for a non-empty extension); an empty file name
// leaves the text as it is. Then the first "%p" is replaced by the process
// id and the result cut to TraceSettings::MAX_FILE_NAME_LENGTH (1023)
// characters. The options are parsed once (trace_options.h).
//
// The process's object is read on first use and never changes; any thread
// may read it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_options.h"
#include "interfaces/orvex/impl/trace/trace_settings.h"
#include "platform/calendar_time.h"

namespace ORVEX {

class TraceEnvironment {
 public:
  // The process's environment, read on the first call.
  static const TraceEnvironment& process() noexcept;

  // The settings of the values `file` and `options` (null: not set) for a
  // process `processId` at `localTime`.
  TraceEnvironment(const char* file, const char* options, std::uint32_t processId,
                   const platform::calendar_time& localTime) noexcept;

  // Both variables are set.
  bool isActive() const noexcept { return active_; }
  // The prepared file name; empty when not active.
  const char* fileName() const noexcept { return fileName_; }
  // The parsed options; the start values when not active.
  const ParsedTraceOptions& options() const noexcept { return options_; }

 private:
  bool active_ = false;
  char fileName_[TraceSettings::FILE_NAME_SIZE] = {};
  ParsedTraceOptions options_;
};

}  // namespace ORVEX
