#include "platform/process.h"

#include <cstdlib>

#include "platform/file.h"

namespace platform {

void abort_process() noexcept { std::abort(); }

void write_stderr(const char* text, std::size_t size) noexcept { write_fully(2, text, size); }

}  // namespace platform
