#include "interfaces/orvex/impl/client_runtime/runtime_error_record.h"

#include <cstring>

#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"

namespace ORVEX {

void RuntimeErrorRecord::setFromException(const zqtc::exception& e) noexcept {
  std::memset(message, 0, sizeof message);
  const zqtc::error_record* record = e.record();
  if (record == nullptr) {
    code = UNKNOWN_ERROR_CODE;
    std::strcpy(message, "Unknown error (no message)");
    return;
  }
  code = e.error_code();
  record->write_message(message, sizeof message);
  message[sizeof message - 1] = '\0';
}

void RuntimeErrorRecord::set(std::int32_t errorCode, const char* text,
                             std::size_t length) noexcept {
  code = errorCode;
  std::memset(message, 0, sizeof message);
  if (length < sizeof message) {
    std::memcpy(message, text, length);
    return;
  }
  std::memcpy(message, text, sizeof message - 4);
  std::memcpy(message + sizeof message - 4, "...", 3);
}

}  // namespace ORVEX
