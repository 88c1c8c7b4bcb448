#include "launcher/launch/readable_file.h"

#include <cstdint>

#include "platform/file.h"
#include "platform/file_reading.h"

namespace Launcher {

bool isReadableFile(const std::string& path, int* error) noexcept {
  platform::file_descriptor file;
  std::uint64_t size = 0;
  const int failed = platform::open_file_for_reading(path.c_str(), &file, &size);
  if (error != nullptr) *error = failed;
  return failed == 0;
}

}  // namespace Launcher
