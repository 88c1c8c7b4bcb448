// The error record of a connection and the turning of the class
// interface's return codes into the flat results (1 success, 0 failure).
//
// The record holds the outcome of the latest operation on the connection
// or any of its cursors: a code (0 after clearing; the class interface's
// code, 100 for no data, -1 for errors the flat interface finds itself),
// a message (owned, or none) and a five-character SQL state. Every access
// holds the connection's error lock. Warnings are not recorded: they go to
// the connection's diagnostic callback.
//
//   return code           action                                   result
//   0                     none                                     1
//   4, 99                 the diagnostic callback                  1
//   2                     recorded when the truncation option is   0 when recorded,
//                         on and the call is strict, else the      else 1
//                         callback
//   1, 3, 5, -10909       recorded from the error handle           0
//   100                   code 100, the no-data text and state     0
//   any other             code -1, the unexpected-code text        0
#pragma once

#include <cstdint>

#include "interfaces/orvex/orvex_error_handle.h"
#include "interfaces/orvex/retcode.h"

struct CApiConnection;
struct CApiCursor;

namespace capi {

// The SQL states of the record.
inline constexpr char kSuccessState[] = "00000";
inline constexpr char kGeneralErrorState[] = "HY000";
inline constexpr char kTruncationState[] = "01004";
inline constexpr char kNoDataState[] = "02000";

// The code of errors the flat interface finds itself.
inline constexpr std::int32_t kInterfaceErrorCode = -1;

// The fixed messages.
inline constexpr char kNotOkText[] = "The operation failed.";
inline constexpr char kTruncationText[] = "The value was truncated.";
inline constexpr char kOverflowText[] = "The value is out of range.";
inline constexpr char kBufferFullText[] = "The buffer is full.";
inline constexpr char kInvalidObjectText[] = "The object is invalid.";
inline constexpr char kWarningText[] = "The operation succeeded with a warning.";
inline constexpr char kNeedDataText[] = "Data of a parameter are needed.";
inline constexpr char kNoDataText[] = "No data found.";
inline constexpr char kOutOfMemoryText[] = "Out of memory.";
inline constexpr char kNoConnectionText[] = "No connection to the database exists.";

// What an internal error is about: memory in general, or a statement or
// cursor (which needs the class connection).
enum class InternalError { Memory, Statement };

void clearError(CApiConnection& connection) noexcept;
// Records `code`, a copy of `message` (none when null or empty) and the
// first five characters of `state` (the general error state when null or
// empty).
void setError(CApiConnection& connection, const char* message, std::int32_t code,
              const char* state) noexcept;
// Records an error of the flat interface itself: code -1, the general
// error state, the message formatted printf-style.
[[gnu::format(printf, 2, 3)]] void setInterfaceError(CApiConnection& connection,
                                                     const char* format, ...) noexcept;
// Records the current entry of `error` (the default message of `rc` when
// it has no text). A handle without an error code records -1, so that a
// failure never reads as success.
void setErrorFromHandle(CApiConnection& connection, ORVEX_Retcode rc,
                        const ORVEX_ErrorHndl& error) noexcept;
// Records the current entry of `error` as setErrorFromHandle does, with the
// text of each entry after it on a line of its own after the message (what
// more the class interface knows, such as the unknown outcome of a COMMIT);
// the handle is stepped to its last entry.
void setErrorWithFurtherEntries(CApiConnection& connection, ORVEX_Retcode rc,
                                ORVEX_ErrorHndl& error) noexcept;
void setInternalError(CApiConnection& connection, InternalError kind) noexcept;
// The flat result of `rc` by the table above; `cursor` (may be null) is
// handed to the callback.
int mapResult(CApiConnection& connection, CApiCursor* cursor, ORVEX_Retcode rc,
              const ORVEX_ErrorHndl& error, bool strict) noexcept;
// Calls the connection's diagnostic callback, when it has one, with the
// current entry of `error` (the default text of `rc` when it has none).
void reportDiagnostic(CApiConnection& connection, CApiCursor* cursor, ORVEX_Retcode rc,
                      const ORVEX_ErrorHndl& error) noexcept;

}  // namespace capi
