// What a wait on a semaphore or an event of the platform layer reports.
//
// Times are whole milliseconds; wait_forever means no limit. A wait that
// fails reports the system's error number, which callers turn into text with
// platform::system_error_text (platform/system_error_text.h).
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t wait_forever = 0xFFFFFFFFu;

enum class wait_status : std::uint8_t {
  ready,      // the unit or the signal was taken
  timed_out,  // the time ran out first; nothing was taken
  failed,     // the system refused the wait; `error` tells why
};

struct wait_result {
  wait_status status;
  int error;  // 0 unless failed
};

}  // namespace platform
