#include "platform/standard_handle.h"

#include "platform/file.h"

namespace platform {

std::size_t write_standard(standard_handle handle, const char* data, std::size_t size) noexcept {
  std::size_t done = 0;
  write_fully(static_cast<int>(handle), data, size, &done);
  return done;
}

std::size_t read_standard(standard_handle handle, char* area, std::size_t size) noexcept {
  std::size_t got = 0;
  read_some(static_cast<int>(handle), area, size, &got);
  return got;
}

}  // namespace platform
