// The logic and runtime families of the template library's exceptions.
//
// Tree: logic_error (domain_error, invalid_argument, length_error,
// out_of_range) and runtime_error (overflow_error, range_error,
// underflow_error), all derived from zqtc::exception. Code elsewhere catches
// them by family and tells errors apart by their codes. "code + message"
// below means: the code of the named definition with the caller's text as
// the message template (with placeholders of its own).
#pragma once

#include <cstdint>

#include "zqt/base/exception_registry.h"
#include "zqt/base/typed_exception.h"

namespace zqtc {

class logic_error : public typed_exception<logic_error, exception, exception_index::logic_error> {
 public:
  logic_error(const char* file, std::int32_t line, std::int32_t code, const char* message,
              const void* caller = nullptr) noexcept;
  logic_error(const char* file, std::int32_t line, const error_definition& definition,
              const void* caller = nullptr) noexcept;
  // ERR_ZQT_LOGIC code + message.
  logic_error(const char* file, std::int32_t line, const char* message) noexcept;
  explicit logic_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class domain_error
    : public typed_exception<domain_error, logic_error, exception_index::domain_error> {
 public:
  explicit domain_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class invalid_argument
    : public typed_exception<invalid_argument, logic_error, exception_index::invalid_argument> {
 public:
  // ERR_ZQT_BAD_ARGUMENT.
  invalid_argument(const char* file, std::int32_t line) noexcept;
  // ERR_ZQT_BAD_ARGUMENT code + message.
  invalid_argument(const char* file, std::int32_t line, const char* message) noexcept;
  explicit invalid_argument(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class length_error
    : public typed_exception<length_error, logic_error, exception_index::length_error> {
 public:
  // ERR_ZQT_LENGTH code + message.
  length_error(const char* file, std::int32_t line, const char* message) noexcept;
  explicit length_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class out_of_range
    : public typed_exception<out_of_range, logic_error, exception_index::out_of_range> {
 public:
  // ERR_ZQT_OUTOFRANGE code + message.
  out_of_range(const char* file, std::int32_t line, const char* message) noexcept;
  // ERR_ZQT_OUTOFRANGE with IDX, BEG and END as unsigned decimal numbers.
  out_of_range(const char* file, std::int32_t line, std::uint64_t index, std::uint64_t begin,
               std::uint64_t end) noexcept;
  explicit out_of_range(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class runtime_error
    : public typed_exception<runtime_error, exception, exception_index::runtime_error> {
 public:
  runtime_error(const char* file, std::int32_t line, std::int32_t code, const char* message,
                const void* caller = nullptr) noexcept;
  runtime_error(const char* file, std::int32_t line, const error_definition& definition,
                const void* caller = nullptr) noexcept;
  // ERR_ZQT_RUNTIME code + message.
  runtime_error(const char* file, std::int32_t line, const char* message) noexcept;
  explicit runtime_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class overflow_error
    : public typed_exception<overflow_error, runtime_error, exception_index::overflow_error> {
 public:
  overflow_error(const char* file, std::int32_t line, const error_definition& definition) noexcept;
  // ERR_ZQT_INT_OVERFLOW code + message.
  overflow_error(const char* file, std::int32_t line, const char* message) noexcept;
  explicit overflow_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class range_error
    : public typed_exception<range_error, runtime_error, exception_index::range_error> {
 public:
  explicit range_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class underflow_error
    : public typed_exception<underflow_error, runtime_error, exception_index::underflow_error> {
 public:
  // ERR_ZQT_UNDERFLOW code + message.
  underflow_error(const char* file, std::int32_t line, const char* message) noexcept;
  explicit underflow_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

// Raises runtime_error with ERR_ZQT_BAD_DATA and BAD_DATA = `value` (decimal).
[[noreturn]] void throw_bad_data(const char* file, std::int32_t line, std::int32_t value);

// Raises out_of_range with IDX, BEG and END.
[[noreturn]] void throw_out_of_range(const char* file, std::int32_t line, std::uint64_t index,
                                     std::uint64_t begin, std::uint64_t end);

}  // namespace zqtc
