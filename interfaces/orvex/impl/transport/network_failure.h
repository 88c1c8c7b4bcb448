// How the transport raises its network errors: one function per error
// definition, with the parameters its message names. Every function raises;
// none returns.
#pragma once

#include <cstdint>

#include "zqt/base/exception.h"
#include "zqt/base/string.h"

namespace Network {

// ERR_NETWORK_SYSTEM_CALL_FAILED with call, sysrc (`code`, or the thread's
// last error when it is 0), sysmsg (its text) and, when `host` is given,
// host (with its own leading separator, " {address:port}").
[[noreturn]] void raiseSystemCallError(const char* call, int code, const char* host = nullptr);
// ERR_NETWORK_CONNECT_TIMEOUT with timeout in milliseconds.
[[noreturn]] void raiseTimeout(std::int64_t timeoutMs);
// ERR_NETWORK_SOCKET_SHUTDOWN.
[[noreturn]] void raiseShutdown();
// ERR_NETWORK_SOCKET_ABORTED.
[[noreturn]] void raiseAborted();

// The rendered message of the first record of `e` ("" without record).
zqtc::string messageOf(const zqtc::exception& e, zqtc::allocator& allocator);

}  // namespace Network
