#include "platform/process.h"

#include <cstdlib>

#include "platform/file.h"

namespace platform {

void abort_process() noexcept { std::abort(); }

void write_stderr(const char* text, std::size_t size) noexcept { write_fully(2, text, size); }

int exit_code_of(std::int32_t result) noexcept {
  if (result >= 0 && result <= 255) return result;
  if (result < 0 && result >= -255) return 256 + result;
  return 1;
}

}  // namespace platform
