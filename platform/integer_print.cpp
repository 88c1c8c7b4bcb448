// Integer printing (platform/integer_print.h) on snprintf.
#include "platform/integer_print.h"

#include <cstdio>

namespace platform {

std::int32_t print_integer(char* buffer, std::size_t size, std::int64_t value,
                           std::int32_t min_digits, std::int32_t width) noexcept {
  return std::snprintf(buffer, size, "%*.*lld", width, min_digits, static_cast<long long>(value));
}

}  // namespace platform
