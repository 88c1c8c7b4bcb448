// The template library's own exception classes beside the logic and runtime
// families: container, string, stream, text, time and type errors.
//
// Classes without constructors of their own (only the empty one) are raised
// nowhere in the system; they exist for their type index and factory.
// bad_cast, bad_typeid and bad_exception also derive from the standard
// exception of the same kind; their what() is the zqtc::exception one.
#pragma once

#include <cstdint>
#include <exception>
#include <typeinfo>

#include "zqt/base/exception_registry.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/typed_exception.h"

namespace zqtc {

class wrong_enum_type
    : public typed_exception<wrong_enum_type, logic_error, exception_index::wrong_enum_type> {
 public:
  explicit wrong_enum_type(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class null_pointer
    : public typed_exception<null_pointer, runtime_error, exception_index::null_pointer> {
 public:
  // ERR_ZQT_NULL_POINTER.
  null_pointer(const char* file, std::int32_t line) noexcept;
  // ERR_ZQT_NULL_POINTER code + message.
  null_pointer(const char* file, std::int32_t line, const char* message) noexcept;
  explicit null_pointer(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class invalid_unicode_symbol : public typed_exception<invalid_unicode_symbol, runtime_error,
                                                      exception_index::invalid_unicode_symbol> {
 public:
  explicit invalid_unicode_symbol(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class regex_error
    : public typed_exception<regex_error, runtime_error, exception_index::regex_error> {
 public:
  // ERR_ZQT_REGEXP with ERR_NO = `number` and ERR_MSG = `text`, or, when
  // `text` is null, the standard text of the number.
  regex_error(const char* file, std::int32_t line, std::int32_t number, const char* text) noexcept;
  explicit regex_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}

  std::int32_t error_number() const noexcept { return number_; }
  // The standard text of a regular-expression error number: "regex_error"
  // for a number outside 0 to 14.
  static const char* standard_text(std::int32_t number) noexcept;

 private:
  std::int32_t number_ = 0;
};

class time_overflow_error : public typed_exception<time_overflow_error, overflow_error,
                                                   exception_index::time_overflow_error> {
 public:
  // ERR_ZQT_TIME_OVERFLOW with MSG = `text` and VAL = `value`.
  time_overflow_error(const char* file, std::int32_t line, const char* text,
                      std::uint64_t value) noexcept;
  explicit time_overflow_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class time_conversion_error : public typed_exception<time_conversion_error, runtime_error,
                                                     exception_index::time_conversion_error> {
 public:
  explicit time_conversion_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class invalid_guid_symbol : public typed_exception<invalid_guid_symbol, runtime_error,
                                                   exception_index::invalid_guid_symbol> {
 public:
  // ERR_ZQT_INVALID_SYMBOL code + "Unexpected GUID symbol: $SYMB$" with SYMB
  // = `symbol`, reported at zqt/base/impl/guid `line`.
  invalid_guid_symbol(std::int32_t line, char symbol) noexcept;
  explicit invalid_guid_symbol(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class invalid_iterator_error : public typed_exception<invalid_iterator_error, exception,
                                                      exception_index::invalid_iterator_error> {
 public:
  explicit invalid_iterator_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class rvalue_error
    : public typed_exception<rvalue_error, exception, exception_index::rvalue_error> {
 public:
  // ERR_ZQT_RVALUE_CAST with STR = `text`, the content of the read-only
  // string that was to be changed.
  rvalue_error(const char* file, std::int32_t line, const char* text) noexcept;
  explicit rvalue_error(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class incomparable_iterators : public typed_exception<incomparable_iterators, exception,
                                                      exception_index::incomparable_iterators> {
 public:
  explicit incomparable_iterators(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

class bad_weak_ptr
    : public typed_exception<bad_weak_ptr, exception, exception_index::bad_weak_ptr> {
 public:
  explicit bad_weak_ptr(impl::empty_exception_t e) noexcept : typed_exception(e) {}
};

namespace impl {

// The failure of a stream operation; the stream classes name it
// zqtc::ios_base::failure (`using failure = impl::ios_base_failure;`).
class ios_base_failure
    : public typed_exception<ios_base_failure, exception, exception_index::ios_base_failure> {
 public:
  // ERR_ZQT_STREAM_FAILURE code + message.
  ios_base_failure(const char* file, std::int32_t line, const char* message) noexcept;
  explicit ios_base_failure(empty_exception_t e) noexcept : typed_exception(e) {}
};

}  // namespace impl

class bad_cast : public typed_exception<bad_cast, exception, exception_index::bad_cast>,
                 public std::bad_cast {
 public:
  explicit bad_cast(impl::empty_exception_t e) noexcept : typed_exception(e) {}
  const char* what() const noexcept override;
};

class bad_typeid : public typed_exception<bad_typeid, exception, exception_index::bad_typeid>,
                   public std::bad_typeid {
 public:
  explicit bad_typeid(impl::empty_exception_t e) noexcept : typed_exception(e) {}
  const char* what() const noexcept override;
};

class bad_exception
    : public typed_exception<bad_exception, exception, exception_index::bad_exception>,
      public std::bad_exception {
 public:
  explicit bad_exception(impl::empty_exception_t e) noexcept : typed_exception(e) {}
  const char* what() const noexcept override;
};

// Raises null_pointer with ERR_ZQT_NULL_POINTER.
[[noreturn]] void throw_null_pointer(const char* file, std::int32_t line);

// Raises regex_error with `number` and `text` (null: the standard text).
[[noreturn]] void throw_regex_error(const char* file, std::int32_t line, std::int32_t number,
                                    const char* text);

// Raises a plain zqtc::exception with ERR_ZQT_ABORT_FLAG_SET.
[[noreturn]] void throw_abort_flag_set(const char* file, std::int32_t line);

}  // namespace zqtc
