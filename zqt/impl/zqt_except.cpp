// The template library's own exception classes and their raise functions.
#include "zqt/base/zqt_except.h"

#include "zqt/base/error_definition.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc {

null_pointer::null_pointer(const char* file, std::int32_t line) noexcept
    : typed_exception(file, line, ERR_ZQT_NULL_POINTER(), __builtin_return_address(0)) {}

null_pointer::null_pointer(const char* file, std::int32_t line, const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_NULL_POINTER().code(), message,
                      __builtin_return_address(0)) {}

regex_error::regex_error(const char* file, std::int32_t line, std::int32_t number,
                         const char* text) noexcept
    : typed_exception(file, line, ERR_ZQT_REGEXP(), __builtin_return_address(0)), number_(number) {
  *this << msgarg_int("ERR_NO", number)
        << msgarg_text("ERR_MSG", text != nullptr ? text : standard_text(number));
}

const char* regex_error::standard_text(std::int32_t number) noexcept {
  static constexpr const char* kTexts[] = {
      "regex_error(error_collate): The expression contained an invalid collating element name.",
      "regex_error(error_ctype): The expression contained an invalid character class name.",
      "regex_error(error_escape): The expression contained an invalid escaped character, or a "
      "trailing escape.",
      "regex_error(error_backref): The expression contained an invalid back reference.",
      "regex_error(error_brack): The expression contained mismatched [ and ].",
      "regex_error(error_paren): The expression contained mismatched ( and ).",
      "regex_error(error_brace): The expression contained mismatched { and }.",
      "regex_error(error_badbrace): The expression contained an invalid range in a { expression "
      "}.",
      "regex_error(error_range): The expression contained an invalid character range, such as "
      "[b-a] in most encodings.",
      "regex_error(error_space): There was insufficient memory to convert the expression into a "
      "finite state machine.",
      "regex_error(error_badrepeat): One of *?+{ was not preceded by a valid regular expression.",
      "regex_error(error_complexity): The complexity of an attempted match against a regular "
      "expression exceeded a pre-set level.",
      "regex_error(error_stack): There was insufficient memory to determine whether the regular "
      "expression could match the specified character sequence.",
      "regex_error(error_parse)",
      "regex_error(error_syntax)",
  };
  constexpr auto kCount = static_cast<std::int32_t>(sizeof kTexts / sizeof kTexts[0]);
  return number >= 0 && number < kCount ? kTexts[number] : "regex_error";
}

time_overflow_error::time_overflow_error(const char* file, std::int32_t line, const char* text,
                                         std::uint64_t value) noexcept
    : typed_exception(file, line, ERR_ZQT_TIME_OVERFLOW()) {
  *this << msgarg_text("MSG", text) << msgarg_uint64("VAL", value);
}

invalid_guid_symbol::invalid_guid_symbol(std::int32_t line, char symbol) noexcept
    : typed_exception("zqt/base/impl/guid", line, ERR_ZQT_INVALID_SYMBOL().code(),
                      "Unexpected GUID symbol: $SYMB$", __builtin_return_address(0)) {
  *this << msgarg_char("SYMB", symbol);
}

rvalue_error::rvalue_error(const char* file, std::int32_t line, const char* text) noexcept
    : typed_exception(file, line, ERR_ZQT_RVALUE_CAST(), nullptr, __builtin_return_address(0)) {
  *this << msgarg_text("STR", text);
}

impl::ios_base_failure::ios_base_failure(const char* file, std::int32_t line,
                                         const char* message) noexcept
    : typed_exception(file, line, ERR_ZQT_STREAM_FAILURE().code(), message, nullptr,
                      __builtin_return_address(0)) {}

const char* bad_cast::what() const noexcept { return zqtc::exception::what(); }
const char* bad_typeid::what() const noexcept { return zqtc::exception::what(); }
const char* bad_exception::what() const noexcept { return zqtc::exception::what(); }

void throw_null_pointer(const char* file, std::int32_t line) {
  raise_exception(null_pointer(file, line));
}

void throw_regex_error(const char* file, std::int32_t line, std::int32_t number, const char* text) {
  raise_exception(regex_error(file, line, number, text));
}

void throw_abort_flag_set(const char* file, std::int32_t line) {
  raise_exception(exception(file, line, ERR_ZQT_ABORT_FLAG_SET()));
}

}  // namespace zqtc
