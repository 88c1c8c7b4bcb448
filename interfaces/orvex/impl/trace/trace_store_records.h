// What the client trace needs of the user's secure store: reading and
// writing single records by name, and access to them per profile with the
// error texts the trace settings report.
//
// The secure store knows nothing of the trace (the key store tool links the
// store without it): TraceStoreRecords is implemented by an adapter in the
// client runtime, which sits above both; tests supply doubles. A profile
// record is named "WYD/", the profile name ("ORVEX" when none is given), "/"
// and the record name. Values are UTF-8 texts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX {

class TraceStoreRecords {
 public:
  // Results of getRecord.
  static constexpr std::int32_t FOUND = 0;
  static constexpr std::int32_t NOT_FOUND = 1;

  virtual ~TraceStoreRecords() = default;

  // Points the store at the user's default profile directory; called before
  // every access. Raises zqtc::exception when the directory cannot be had.
  virtual void selectUserProfile() = 0;
  // Reads the record `name`: FOUND with its value and a NUL in `value` of
  // `size` bytes (cut to size - 1), NOT_FOUND when there is none, any other
  // value for any other failure. May raise zqtc::exception.
  virtual std::int32_t getRecord(const char* name, char* value, std::size_t size) = 0;
  // Writes the record `name` with `value`: 0 on success. May raise
  // zqtc::exception.
  virtual std::int32_t putRecord(const char* name, const char* value) = 0;

 protected:
  TraceStoreRecords() = default;
  TraceStoreRecords(const TraceStoreRecords&) = default;
  TraceStoreRecords& operator=(const TraceStoreRecords&) = default;
};

// Results of the profile record functions.
inline constexpr std::int32_t PROFILE_RECORD_OK = 0;
inline constexpr std::int32_t PROFILE_RECORD_NOT_FOUND = 1;  // "error profile not found"
inline constexpr std::int32_t PROFILE_RECORD_FAILED = 2;     // any other failure

// Reads the record `record` of `profile` (null: "ORVEX") into `value` of
// `size` bytes. On failure `value` is empty and `errorText` of `errorSize`
// bytes (cut to fit) says why: "error profile not found" (no such record),
// "error getuser" (any other failure of the store), or "profile path
// error: " and the message of what the store raised ("Unknown error (no
// message)" when it has none). Never raises.
std::int32_t getProfileRecord(TraceStoreRecords& store, const char* profile, const char* record,
                              char* value, std::size_t size, char* errorText,
                              std::size_t errorSize) noexcept;

// Writes `value` into the record `record` of `profile` (null: "ORVEX");
// failures as above, "error putuser" when the store refuses the write.
std::int32_t putProfileRecord(TraceStoreRecords& store, const char* profile, const char* record,
                              const char* value, char* errorText, std::size_t errorSize) noexcept;

}  // namespace ORVEX
