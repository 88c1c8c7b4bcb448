// Where the client trace settings come from when they are re-read: the
// environment (trace_environment.h) when both of its variables are set,
// else the records "TRACEFILENAME" and "TRACEFLAGS" of the profile "ORVEX"
// of the user's secure store (trace_store_records.h).
//
// Reads never raise; a failure is a result other than 0 with an empty
// buffer. The object holds no state of its own beyond its two sources;
// calls are serialised by the caller (the runtime's lock).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

class TraceEnvironment;
class TraceStoreRecords;

class TraceSettingsSources {
 public:
  // The store record names and the file name written when there is none.
  static constexpr const char* FILE_NAME_RECORD = "TRACEFILENAME";
  static constexpr const char* FLAGS_RECORD = "TRACEFLAGS";
  static constexpr const char* DEFAULT_FILE_NAME = "orvextrace-%p.prt";

  // Both outlive the object; `store` may be null (every store read then
  // fails as "error getuser").
  TraceSettingsSources(const TraceEnvironment& environment, TraceStoreRecords* store) noexcept;

  // The trace file name into `buffer` of `size` bytes
  // (TraceSettings::FILE_NAME_SIZE holds every name whole): the
  // environment's prepared name when it is active (an empty text, still
  // result 0, when it does not fit into size - 1 characters); else the
  // store record, which is first written with DEFAULT_FILE_NAME when it
  // does not exist, and refused when longer than
  // TraceSettings::MAX_FILE_NAME_LENGTH or than size - 1 characters. 0 on
  // success, else not 0 with an empty buffer (the writer then uses its
  // fallback name).
  std::int32_t getTraceFileName(char* buffer, std::size_t size) noexcept;

  // The TraceFlags to apply into `buffer` of `size` bytes: the
  // environment's options rendered with values when it is active (0);
  // else the store record: 0 with its value, 0 with an empty text when it
  // does not exist, 1 with the store's error text in `errorText` of
  // `errorSize` bytes otherwise.
  std::int32_t getTraceFlags(char* buffer, std::size_t size, char* errorText,
                             std::size_t errorSize) noexcept;

  const TraceEnvironment& environment() const noexcept { return environment_; }

 private:
  const TraceEnvironment& environment_;
  TraceStoreRecords* store_;
};

}  // namespace ORVEX
