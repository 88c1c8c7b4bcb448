#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"

#include <cstring>

#include "interfaces/orvex/impl/text/format_engine.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX::RuntimeErrorFormat {

std::size_t formatMessageV(char (&buffer)[MESSAGE_BUFFER_SIZE], std::int32_t index,
                           va_list args) noexcept {
  const std::int32_t length =
      support::UC::formatIntoBufferV(ORVEX_StringEncodingType::UTF8, buffer, MESSAGE_BUFFER_SIZE,
                                     findRuntimeError(index).format, args);
  if (length >= 0) return static_cast<std::size_t>(length);
  buffer[MESSAGE_BUFFER_SIZE - 1] = 0;
  return std::strlen(buffer);
}

std::size_t formatMessage(char (&buffer)[MESSAGE_BUFFER_SIZE], std::int32_t index, ...) noexcept {
  va_list args;
  va_start(args, index);
  const std::size_t length = formatMessageV(buffer, index, args);
  va_end(args);
  return length;
}

}  // namespace ORVEX::RuntimeErrorFormat
