// How the Vaultcore provider turns results of library calls into
// exceptions, and its assertions (vaultcore_provider.h states the rules).
// Each takes the caller's source position by default.
#pragma once

#include <cstdint>

namespace Crypto::Provider::impl {

// Raises `message` (a template naming `parameter`) with `result` as the
// hexadecimal parameter: zqtc::bad_alloc when `result` is the library's
// out-of-memory code, else zqtc::runtime_error.
[[noreturn]] void raiseLibraryFailure(std::int32_t result, const char* message,
                                      const char* parameter = "error",
                                      const char* file = __builtin_FILE(),
                                      std::int32_t line = __builtin_LINE());

// raiseLibraryFailure when `result` is negative.
inline void checkResult(std::int32_t result, const char* message, const char* parameter = "error",
                        const char* file = __builtin_FILE(), std::int32_t line = __builtin_LINE()) {
  if (result < 0) raiseLibraryFailure(result, message, parameter, file, line);
}

// A creating call: fails on a negative result or a missing object.
// `object` is taken by reference so that it is read after the call that
// fills it, whatever order the arguments are evaluated in.
template <class T>
void checkCreated(std::int32_t result, T* const& object, const char* message,
                  const char* file = __builtin_FILE(), std::int32_t line = __builtin_LINE()) {
  if (result < 0 || object == nullptr) {
    raiseLibraryFailure(result < 0 ? result : -1, message, "error", file, line);
  }
}

// zqtc::runtime_error `message` without parameters.
[[noreturn]] void raiseRuntime(const char* message, const char* file = __builtin_FILE(),
                               std::int32_t line = __builtin_LINE());

// The assertion failure (ends the process) of a null context or another
// violated condition.
[[noreturn]] void raiseAssertion(const char* message, const char* condition,
                                 const char* file = __builtin_FILE(),
                                 std::int32_t line = __builtin_LINE());

}  // namespace Crypto::Provider::impl
