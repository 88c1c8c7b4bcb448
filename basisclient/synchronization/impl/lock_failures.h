// The assertion failures shared by the locks, semaphores and events. None
// returns: each writes a crash report and ends the process.
#pragma once

#include <cstdint>

namespace zqtc {
class error_definition;
}

namespace Synchronization::impl {

// A system call failed: `definition` with `condition` and the system's code
// and text as "sysrc" and "sysmsg".
[[noreturn]] void failSystemCall(const char* file, std::int32_t line,
                                 const zqtc::error_definition& definition, const char* condition,
                                 std::int32_t code) noexcept;

// A thread that does not own a mutex unlocked it: ERR_SYS_MTX_LOCKED_BY_OTHER
// with `condition` and the owner ("m_pOwner") and depth ("m_lockCount").
[[noreturn]] void failLockedByOther(const char* file, std::int32_t line, const char* condition,
                                    std::uint64_t owner, std::int32_t lockCount) noexcept;

}  // namespace Synchronization::impl
