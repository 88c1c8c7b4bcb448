// How the Vaultcore provider turns results of library calls into
// exceptions, and its assertions (vaultcore_provider.h states the rules).
#pragma once

#include <cstdint>
#include <source_location>

namespace Crypto::Provider::impl {

// Raises `message` (a template naming `parameter`) with `result` as the
// hexadecimal parameter: zqtc::bad_alloc when `result` is the library's
// out-of-memory code, else zqtc::runtime_error.
[[noreturn]] void raiseLibraryFailure(std::int32_t result, const char* message,
                                      const char* parameter = "error",
                                      std::source_location where = std::source_location::current());

// raiseLibraryFailure when `result` is negative.
inline void checkResult(std::int32_t result, const char* message, const char* parameter = "error",
                        std::source_location where = std::source_location::current()) {
  if (result < 0) raiseLibraryFailure(result, message, parameter, where);
}

// A creating call: fails on a negative result or a missing object.
// `object` is taken by reference so that it is read after the call that
// fills it, whatever order the arguments are evaluated in.
template <class T>
void checkCreated(std::int32_t result, T* const& object, const char* message,
                  std::source_location where = std::source_location::current()) {
  if (result < 0 || object == nullptr) {
    raiseLibraryFailure(result < 0 ? result : -1, message, "error", where);
  }
}

// zqtc::runtime_error `message` without parameters.
[[noreturn]] void raiseRuntime(const char* message,
                               std::source_location where = std::source_location::current());

// The assertion failure (ends the process) of a null context or another
// violated condition.
[[noreturn]] void raiseAssertion(const char* message, const char* condition,
                                 std::source_location where = std::source_location::current());

}  // namespace Crypto::Provider::impl
