// The bits of a request's flags that the request path, the reply
// processing and the communication error handling read. The caller owns
// the flags; the path never writes them. The hint-routed (0x200) and
// force-routed (0x400) bits are those of statement_context.h.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/physicalconnection/statement_context.h"

namespace ORVEX {

inline constexpr std::uint32_t REQUEST_PREPARES = 0x10;
// The serving physical connection becomes the last-execute connection.
inline constexpr std::uint32_t REQUEST_RECORDS_LAST_EXECUTE = 0x20;
// A reconnect must not answer a failure of the request.
inline constexpr std::uint32_t REQUEST_NO_RECONNECT = 0x80;
inline constexpr std::uint32_t REQUEST_HINT_ROUTED =
    static_cast<std::uint32_t>(EXECUTION_FALLBACK_ALLOWED);
inline constexpr std::uint32_t REQUEST_FORCE_ROUTED =
    static_cast<std::uint32_t>(EXECUTION_FORCE_ROUTED);
inline constexpr std::uint32_t REQUEST_COMMITS = 0x800;
inline constexpr std::uint32_t REQUEST_ROLLS_BACK = 0x1000;
// The request may run again on a new session below isolation level 2.
inline constexpr std::uint32_t REQUEST_REPEATABLE_BELOW_ISOLATION_2 = 0x2000;
// An EXECUTE that may run again on another session after a failed receive.
inline constexpr std::uint32_t REQUEST_EXECUTE_REPEATABLE_AFTER_RECEIVE = 0x4000;

}  // namespace ORVEX
