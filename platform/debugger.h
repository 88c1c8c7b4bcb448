// Whether a debugger is attached to the running process.
//
// Rests on TracerPid of /proc/self/status, read through platform/file.h.
#pragma once

namespace platform {

// True when another process traces this one (the TracerPid of
// /proc/self/status is not 0). False when that cannot be read.
bool debugger_attached() noexcept;

}  // namespace platform
