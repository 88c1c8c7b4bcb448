#include "capi/error_record.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "capi/connection.h"
#include "capi/owned_memory.h"

namespace capi {

namespace {

// The record's fields under the error lock; the message is copied first,
// outside the lock, so that a failed copy leaves the record without one.
void record(CApiConnection& connection, const char* message, std::int32_t code,
            const char* state) noexcept {
  char* copy = message != nullptr && *message != '\0'
                   ? copyTextOn(*connection.allocator, message)
                   : nullptr;
  std::lock_guard<Synchronization::SystemMutex> hold(connection.errorLock);
  connection.errorCode = code;
  releaseTextOn(*connection.allocator, connection.errorMessage);
  connection.errorMessage = copy;
  connection.fallbackMessage[0] = '\0';
  if (copy == nullptr && message != nullptr) {
    // Without memory for the copy (the out-of-memory error itself, most
    // likely) the record keeps as much as its own room holds.
    std::size_t n = 0;
    for (; n + 1 < sizeof connection.fallbackMessage && message[n] != '\0'; ++n) {
      connection.fallbackMessage[n] = message[n];
    }
    connection.fallbackMessage[n] = '\0';
  }
  if (state == nullptr || *state == '\0') state = kGeneralErrorState;
  std::size_t n = 0;
  for (; n < 5 && state[n] != '\0'; ++n) connection.sqlState[n] = state[n];
  connection.sqlState[n] = '\0';
}

// The default message (and for truncation the state) of return code
// `rc`, for an error handle that gives no text.
void defaultText(ORVEX_Retcode rc, const char*& text, const char*& state) noexcept {
  switch (rc) {
    case ORVEX_DATA_TRUNC:
      text = kTruncationText;
      state = kTruncationState;
      break;
    case ORVEX_OVERFLOW:
      text = kOverflowText;
      break;
    case ORVEX_BUFFER_FULL:
      text = kBufferFullText;
      break;
    case ORVEX_INVALID_OBJECT:
      text = kInvalidObjectText;
      break;
    case ORVEX_SUCCESS_WITH_INFO:
      text = kWarningText;
      break;
    case ORVEX_NEED_DATA:
      text = kNeedDataText;
      break;
    default:
      text = kNotOkText;
      break;
  }
}

}  // namespace

void clearError(CApiConnection& connection) noexcept {
  std::lock_guard<Synchronization::SystemMutex> hold(connection.errorLock);
  connection.errorCode = 0;
  std::memcpy(connection.sqlState, kSuccessState, sizeof kSuccessState);
  releaseTextOn(*connection.allocator, connection.errorMessage);
  connection.fallbackMessage[0] = '\0';
}

void setError(CApiConnection& connection, const char* message, std::int32_t code,
              const char* state) noexcept {
  record(connection, message, code, state);
}

void setInterfaceError(CApiConnection& connection, const char* format, ...) noexcept {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  record(connection, text, kInterfaceErrorCode, kGeneralErrorState);
}

void setErrorFromHandle(CApiConnection& connection, ORVEX_Retcode rc,
                        const ORVEX_ErrorHndl& error) noexcept {
  const char* text = error.getErrorText();
  const char* state = error.getSQLState();
  std::int32_t code = error.getErrorCode();
  if (text == nullptr || *text == '\0') defaultText(rc, text, state);
  if (code == 0) code = kInterfaceErrorCode;
  record(connection, text, code, state);
}

void setErrorWithFurtherEntries(CApiConnection& connection, ORVEX_Retcode rc,
                                ORVEX_ErrorHndl& error) noexcept {
  setErrorFromHandle(connection, rc, error);
  while (error.nextError() == ORVEX_OK) {
    const char* more = error.getErrorText();
    if (more == nullptr || *more == '\0') continue;
    std::lock_guard<Synchronization::SystemMutex> hold(connection.errorLock);
    const char* message = errorMessageOf(connection);
    const std::size_t length = std::strlen(message);
    const std::size_t moreLength = std::strlen(more);
    char* joined = static_cast<char*>(
        zqtc::allocator::allocate_no_throw(*connection.allocator, length + moreLength + 2));
    // Without memory the record keeps what it has.
    if (joined == nullptr) return;
    std::memcpy(joined, message, length);
    joined[length] = '\n';
    std::memcpy(joined + length + 1, more, moreLength + 1);
    releaseTextOn(*connection.allocator, connection.errorMessage);
    connection.errorMessage = joined;
    connection.fallbackMessage[0] = '\0';
  }
}

void setInternalError(CApiConnection& connection, InternalError kind) noexcept {
  const bool noConnection = kind == InternalError::Statement && connection.classConnection == nullptr;
  record(connection, noConnection ? kNoConnectionText : kOutOfMemoryText, kInterfaceErrorCode,
         kGeneralErrorState);
}

void reportDiagnostic(CApiConnection& connection, CApiCursor* cursor, ORVEX_Retcode rc,
                      const ORVEX_ErrorHndl& error) noexcept {
  clientlib_diagnostic_callback callback;
  void* data;
  {
    std::lock_guard<Synchronization::SystemMutex> hold(connection.errorLock);
    callback = connection.callback;
    data = connection.callbackData;
  }
  if (callback == nullptr) return;
  const char* text = error.getErrorText();
  const char* state = error.getSQLState();
  if (text == nullptr || *text == '\0') defaultText(rc, text, state);
  callback(cursor, text, error.getErrorCode(), state != nullptr ? state : "", data);
}

int mapResult(CApiConnection& connection, CApiCursor* cursor, ORVEX_Retcode rc,
              const ORVEX_ErrorHndl& error, bool strict) noexcept {
  switch (rc) {
    case ORVEX_OK:
      return 1;
    case ORVEX_SUCCESS_WITH_INFO:
    case ORVEX_NEED_DATA:
      reportDiagnostic(connection, cursor, rc, error);
      return 1;
    case ORVEX_DATA_TRUNC:
      if (strict && connection.truncationIsError != 0) {
        setErrorFromHandle(connection, rc, error);
        return 0;
      }
      reportDiagnostic(connection, cursor, rc, error);
      return 1;
    case ORVEX_NOT_OK:
    case ORVEX_OVERFLOW:
    case ORVEX_BUFFER_FULL:
    case ORVEX_INVALID_OBJECT:
      setErrorFromHandle(connection, rc, error);
      return 0;
    case ORVEX_NO_DATA_FOUND:
      record(connection, kNoDataText, ORVEX_NO_DATA_FOUND, kNoDataState);
      return 0;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Unexpected return code %d.", static_cast<int>(rc));
      record(connection, text, kInterfaceErrorCode, kGeneralErrorState);
      return 0;
    }
  }
}

}  // namespace capi
