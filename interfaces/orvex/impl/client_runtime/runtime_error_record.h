// ORVEX::RuntimeErrorRecord: how the runtime's channel and logon operations
// report a failure to their caller. Those operations return true or false
// and never let an exception escape; a failure leaves an error code and a
// NUL-terminated message of at most 2047 bytes here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/exception.h"

namespace ORVEX {

struct RuntimeErrorRecord {
  static constexpr std::size_t MESSAGE_SIZE = 2048;
  // The code given to an exception that carries no error record.
  static constexpr std::int32_t UNKNOWN_ERROR_CODE = 99999;

  // Empty: code 0 and an empty message. Only the terminator is written, as
  // every request starts one and most end without a failure; the bytes past
  // the terminator are never read.
  RuntimeErrorRecord() noexcept { message[0] = '\0'; }

  std::int32_t code = 0;
  char message[MESSAGE_SIZE];

  // Code and rendered message of `e`'s first entry (the message cleared
  // first); UNKNOWN_ERROR_CODE and "Unknown error (no message)" without a
  // record.
  void setFromException(const zqtc::exception& e) noexcept;
  // `code` and the `length` bytes of `text`; a text of MESSAGE_SIZE bytes
  // or more keeps its first MESSAGE_SIZE - 4 bytes followed by "...".
  void set(std::int32_t errorCode, const char* text, std::size_t length) noexcept;
};

// Runs `body`; an exception it raises fills `error` and gives false.
template <class Body>
bool reportingFailure(RuntimeErrorRecord& error, Body body) noexcept {
  try {
    body();
    return true;
  } catch (const zqtc::exception& e) {
    error.setFromException(e);
    e.caught();
  } catch (...) {
    error.setFromException(zqtc::exception(zqtc::impl::empty_exception));
  }
  return false;
}

}  // namespace ORVEX
