#include "interfaces/orvex/impl/error/error_details.h"

#include <cstdarg>
#include <cstring>

namespace ORVEX {

namespace {

void copySqlState(char (&target)[6], const char* state) noexcept {
  const std::size_t n = state == nullptr ? 0 : strnlen(state, 5);
  std::memcpy(target, state == nullptr ? "" : state, n);
  target[n] = 0;
}

}  // namespace

ErrorDetails::ErrorDetails(std::int32_t code, std::int32_t entryLevel, std::int32_t entryPosition,
                           const char* state, const char* text, std::size_t length,
                           zqtc::allocator& a)
    : errorCode(code),
      level(entryLevel),
      position(entryPosition),
      sqlState(),
      message(text == nullptr ? "" : text, text == nullptr ? 0 : length, a) {
  copySqlState(sqlState, state);
}

ErrorDetails::ErrorDetails(const ErrorDetails& other, zqtc::allocator& a)
    : errorCode(other.errorCode),
      level(other.level),
      position(other.position),
      sqlState(),
      message(other.message, a) {
  std::memcpy(sqlState, other.sqlState, sizeof sqlState);
}

static_assert(MEMORY_ERROR_TEXT_LENGTH <= zqtc::string::inline_capacity,
              "the memory-allocation error is built without allocating");

ErrorDetails ErrorDetails::memoryError(zqtc::allocator& a) noexcept {
  return ErrorDetails(MEMORY_ERROR_CODE, MEMORY_ERROR_LEVEL, MEMORY_ERROR_POSITION,
                      MEMORY_ERROR_SQL_STATE, MEMORY_ERROR_TEXT, MEMORY_ERROR_TEXT_LENGTH, a);
}

ErrorDetails ErrorDetails::fromRuntimeErrorValues(zqtc::allocator& a, std::int32_t index,
                                                  ...) noexcept {
  char text[RuntimeErrorFormat::MESSAGE_BUFFER_SIZE];
  va_list args;
  va_start(args, index);
  const std::size_t length = RuntimeErrorFormat::formatMessageV(text, index, args);
  va_end(args);
  const RuntimeErrorRow& row = findRuntimeError(index);
  try {
    return ErrorDetails(row.sqlCode, ERROR_LEVEL_ERROR, 1, row.sqlState, text, length, a);
  } catch (...) {
    return memoryError(a);
  }
}

}  // namespace ORVEX
