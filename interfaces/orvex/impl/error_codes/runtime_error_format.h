// The checked formatter of the runtime error table: a call site names a row
// (RuntimeError) together with the arguments for the row's message format,
// and the argument types are compared with the format's conversions while
// the call site compiles. A format and its arguments therefore never
// disagree; a call site whose arguments do not fit stops the build at
// RuntimeErrorFormat::argumentsDoNotMatchTheFormat.
//
//   error.setRuntimeError(item, RuntimeError::CONNECTION_FAILED, host, reason);
//       // "Connection failed (%s:%s)"
//
// The name must be a constant; a choice between rows at run time is
// written as one call per row.
//
// What a format may hold: literal text, "%%", and the conversions "d"
// (an integer) and "s" (a zero-terminated 8-bit text, read up to the
// precision when one is given), each with flags ("-", "+", " ", "#", "0",
// "'"), a width and a precision, given as digits or as "*" (an integer
// argument in front of the converted one). Any other directive makes a
// format that no argument list fits (the table test checks every row).
//
// Argument types: an integer is any integral type whose every value int
// holds (bool, char, the 8- and 16-bit types, the signed 32-bit type);
// wider and unsigned 32-bit values are converted by the caller, which keeps
// the narrowing in sight. A text is a const char* or char* (a string
// literal or character array decays to one) or nullptr (printed
// "(null)"). The arguments reach the formatted output engine as exactly
// the types it reads: int and const char*.
//
// The message is formatted into a buffer of MESSAGE_BUFFER_SIZE bytes; text
// arguments are 8-bit text whose bytes are copied as they stand (a quoted
// value is CESU-8, so it reads as the application wrote it).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"

namespace ORVEX::RuntimeErrorFormat {

// What one argument of a format is used for.
enum class Slot : std::uint8_t { Integer, Text };

inline constexpr std::size_t MAX_SLOTS = 32;

// The arguments a format reads, in order.
struct Slots {
  Slot slot[MAX_SLOTS] = {};
  std::size_t count = 0;
  bool valid = true;  // false: a directive outside the supported set
};

constexpr Slots slotsOf(const char* format) noexcept {
  Slots s;
  const auto add = [&s](Slot kind) {
    if (s.count == MAX_SLOTS) {
      s.valid = false;
    } else {
      s.slot[s.count++] = kind;
    }
  };
  const auto digits = [](const char*& p) {
    while (*p >= '0' && *p <= '9') ++p;
  };
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || *p == '\'') ++p;
    if (*p == '*') {
      add(Slot::Integer);
      ++p;
    } else {
      digits(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        add(Slot::Integer);
        ++p;
      } else {
        digits(p);
      }
    }
    if (*p == 'd') {
      add(Slot::Integer);
    } else if (*p == 's') {
      add(Slot::Text);
    } else {
      s.valid = false;  // another conversion, a length modifier or the end of the format
      return s;
    }
  }
  return s;
}

template <class T>
inline constexpr bool isIntegerArgument = std::is_integral_v<T> &&
                                          (sizeof(T) < sizeof(int) ||
                                           (sizeof(T) == sizeof(int) && std::is_signed_v<T>));

template <class T>
inline constexpr bool isTextArgument =
    std::is_same_v<T, const char*> || std::is_same_v<T, char*> || std::is_same_v<T, std::nullptr_t>;

template <class... Args, std::size_t... I>
constexpr bool fitsSlots(const Slots& s, std::index_sequence<I...>) noexcept {
  return ((s.slot[I] == Slot::Integer ? isIntegerArgument<Args> : isTextArgument<Args>)&&...);
}

// True when arguments of the types Args fill `format` exactly.
template <class... Args>
constexpr bool accepts(const char* format) noexcept {
  const Slots s = slotsOf(format);
  return s.valid && s.count == sizeof...(Args) &&
         fitsSlots<Args...>(s, std::index_sequence_for<Args...>{});
}

// Never defined: a call site that reaches it while compiling has arguments
// that do not fit its row's format.
void argumentsDoNotMatchTheFormat();

// A runtime error checked against the argument types Args.
template <class... Args>
class RuntimeErrorIndex {
 public:
  consteval RuntimeErrorIndex(RuntimeError error) : index_(static_cast<std::int32_t>(error)) {
    if (!accepts<Args...>(findRuntimeError(error).format)) argumentsDoNotMatchTheFormat();
  }
  constexpr std::int32_t value() const noexcept { return index_; }

 private:
  std::int32_t index_;
};

// An argument as the formatted output engine reads it.
template <class T>
constexpr auto passed(T value) noexcept {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<int>(value);
  } else {
    return static_cast<const char*>(value);
  }
}

inline constexpr std::size_t MESSAGE_BUFFER_SIZE = 2048;

// Formats the message of the row of `index` (findRuntimeError) with `args`
// into `buffer` and returns its length. A format the engine cannot
// complete gives the text up to the failure, at most MESSAGE_BUFFER_SIZE - 1
// bytes; an exception inside the engine gives the empty text. The buffer is
// always zero-terminated. Unchecked: `args` must be what the checked forms
// pass.
std::size_t formatMessageV(char (&buffer)[MESSAGE_BUFFER_SIZE], std::int32_t index,
                           va_list args) noexcept;
std::size_t formatMessage(char (&buffer)[MESSAGE_BUFFER_SIZE], std::int32_t index, ...) noexcept;

}  // namespace ORVEX::RuntimeErrorFormat

namespace ORVEX {

// The runtime error parameter of the checked forms; Args are the types of the
// arguments that follow it (not deduced from the index).
template <class... Args>
using CheckedRuntimeErrorIndex =
    RuntimeErrorFormat::RuntimeErrorIndex<std::type_identity_t<Args>...>;

}  // namespace ORVEX
