// The logic and runtime families.
#include "zqt/base/stdexcept.h"

#include "zqt/base/error_definition.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc {

namespace {

const void* caller_or(const void* caller, const void* fallback) noexcept {
  return caller != nullptr ? caller : fallback;
}

}  // namespace

logic_error::logic_error(const char* file, std::int32_t line, std::int32_t code,
                         const char* message, const void* caller) noexcept
    : typed_exception(file, line, code, message, nullptr,
                      caller_or(caller, __builtin_return_address(0))) {}

logic_error::logic_error(const char* file, std::int32_t line, const error_definition& definition,
                         const void* caller) noexcept
    : typed_exception(file, line, definition, nullptr,
                      caller_or(caller, __builtin_return_address(0))) {}

logic_error::logic_error(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_LOGIC().code(), message, nullptr,
                      __builtin_return_address(0)) {}

invalid_argument::invalid_argument(const char* file, std::int32_t line) noexcept
    : typed_exception(file, line, ERR_ZQT_BAD_ARGUMENT(), __builtin_return_address(0)) {}

invalid_argument::invalid_argument(const char* file, std::int32_t line,
                                   const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_BAD_ARGUMENT().code(), message,
                      __builtin_return_address(0)) {}

length_error::length_error(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_LENGTH().code(), message, __builtin_return_address(0)) {}

out_of_range::out_of_range(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_OUTOFRANGE().code(), message,
                      __builtin_return_address(0)) {}

out_of_range::out_of_range(const char* file, std::int32_t line, std::uint64_t index,
                           std::uint64_t begin, std::uint64_t end) noexcept
    : typed_exception(file, line, ERR_ZQT_OUTOFRANGE(), __builtin_return_address(0)) {
  *this << msgarg_uint64("IDX", index) << msgarg_uint64("BEG", begin) << msgarg_uint64("END", end);
}

runtime_error::runtime_error(const char* file, std::int32_t line, std::int32_t code,
                             const char* message, const void* caller) noexcept
    : typed_exception(file, line, code, message, nullptr,
                      caller_or(caller, __builtin_return_address(0))) {}

runtime_error::runtime_error(const char* file, std::int32_t line,
                             const error_definition& definition, const void* caller) noexcept
    : typed_exception(file, line, definition, nullptr,
                      caller_or(caller, __builtin_return_address(0))) {}

runtime_error::runtime_error(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_RUNTIME().code(), message, nullptr,
                      __builtin_return_address(0)) {}

overflow_error::overflow_error(const char* file, std::int32_t line,
                               const error_definition& definition) noexcept
    : typed_exception(file, line, definition, __builtin_return_address(0)) {}

overflow_error::overflow_error(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_INT_OVERFLOW().code(), message,
                      __builtin_return_address(0)) {}

underflow_error::underflow_error(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_UNDERFLOW().code(), message,
                      __builtin_return_address(0)) {}

void throw_bad_data(const char* file, std::int32_t line, std::int32_t value) {
  runtime_error e(file, line, ERR_ZQT_BAD_DATA(), __builtin_return_address(0));
  e << msgarg_int("BAD_DATA", value);
  raise_exception(e);
}

void throw_out_of_range(const char* file, std::int32_t line, std::uint64_t index,
                        std::uint64_t begin, std::uint64_t end) {
  raise_exception(out_of_range(file, line, index, begin, end));
}

}  // namespace zqtc
