// Whether a file is there for the launcher to read.
#pragma once

#include <string>

namespace Launcher {

// True when `path` names a regular file (links followed) that can be
// opened for reading; 0 in `*error`, else the system's error number.
bool isReadableFile(const std::string& path, int* error = nullptr) noexcept;

}  // namespace Launcher
