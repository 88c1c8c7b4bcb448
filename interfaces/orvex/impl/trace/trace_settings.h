// TraceSettings: the client trace settings in force. The client runtime
// keeps one record for the process and hands each traced call the calling
// thread's copy; the trace writer applies a record to itself
// (TraceWriter::applySettings).
//
// A plain value: copying it copies everything. A default-constructed record
// is the state at runtime start: everything off, no packet limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/trace/trace_level_word.h"

namespace ORVEX {

struct TraceSettings {
  // How many error codes trace only on error can list.
  static constexpr std::int32_t MAX_ERROR_CODES = 1000;
  // The buffer size of trace only on error when the flags name none.
  static constexpr std::uint64_t DEFAULT_ERROR_BUFFER_SIZE = 102400;
  // The longest trace file name the settings give (the environment's
  // prepared name is cut to it, a longer stored name is refused), and the
  // buffer that holds every such name whole.
  static constexpr std::size_t MAX_FILE_NAME_LENGTH = 1023;
  static constexpr std::size_t FILE_NAME_SIZE = MAX_FILE_NAME_LENGTH + 1;

  TraceLevelWord levelWord = 0;
  std::int32_t packetLimit = -1;  // bytes of a packet to trace; -1: no limit

  // Stop tracing once stopCode was traced stopCount times.
  bool stopOnError = false;
  std::int32_t stopCode = 0;
  std::int32_t stopCount = 0;

  bool flush = false;  // the writer writes every piece at once

  // Trace only on error: the listed codes (the first errorCodeCount of
  // errorCodes), the configured buffer size (the writer's ring gets half)
  // and the dumps per code (-1: unlimited).
  bool errorMode = false;
  std::int32_t errorCodes[MAX_ERROR_CODES] = {};
  std::int32_t errorCodeCount = 0;
  std::uint64_t errorBufferSize = 0;
  std::int32_t maxOccurrences = 0;
};

}  // namespace ORVEX
