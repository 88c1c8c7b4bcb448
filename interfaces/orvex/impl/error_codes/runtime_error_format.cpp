#include "interfaces/orvex/impl/error_codes/runtime_error_format.h"

#include <cstring>

#include "interfaces/orvex/impl/text/format_engine.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace ORVEX::RuntimeErrorFormat {

std::size_t formatMessageV(char (&buffer)[MESSAGE_BUFFER_SIZE], std::int32_t index,
                           va_list args) noexcept {
  // 8-bit output from 8-bit arguments: the bytes of a text argument (a
  // quoted value is CESU-8) are copied as they stand, never read one by one
  // as characters and encoded again.
  const std::int32_t length =
      support::UC::formatIntoBufferV(ORVEX_StringEncodingType::Ascii, buffer, MESSAGE_BUFFER_SIZE,
                                     findRuntimeError(index).format, args);
  buffer[MESSAGE_BUFFER_SIZE - 1] = 0;
  const std::size_t written = std::strlen(buffer);
  return length >= 0 && static_cast<std::size_t>(length) < written
             ? static_cast<std::size_t>(length)
             : written;
}

std::size_t formatMessage(char (&buffer)[MESSAGE_BUFFER_SIZE], std::int32_t index, ...) noexcept {
  va_list args;
  va_start(args, index);
  const std::size_t length = formatMessageV(buffer, index, args);
  va_end(args);
  return length;
}

}  // namespace ORVEX::RuntimeErrorFormat
