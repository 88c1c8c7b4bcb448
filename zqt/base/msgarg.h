// Message parameter arguments: what a raise site adds to an exception with
// `exception << msgarg_...(name, value)`.
//
// Each argument holds a name (the caller's NUL-terminated text; it is not
// copied, so it must live as long as the exception, which string literals
// do), a value and two flags. The value becomes text when it is added:
//   msgarg_text    the text; hex: its first 341 bytes as upper-case hex pairs
//                  separated by single blanks ("ABC" -> "41 42 43")
//   msgarg_int     decimal; hex: "0x" and lower-case hex digits of the 32-bit
//                  pattern without leading zeros (-1 -> "0xffffffff")
//   msgarg_int64   the same on 64 bits
//   msgarg_uint    decimal; hex as above
//   msgarg_uint64  decimal; hex as above
//   msgarg_ptr     always "0x" and 16 lower-case hex digits
//   msgarg_char    the character; hex: "0x" and lower-case hex of its byte
// The preferred flag decides between two parameters of the same name (see
// error_entry::render). An argument with no name, or a text argument with no
// value, adds nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zqtc {

class msg_argument {
 public:
  const char* name() const noexcept { return name_; }
  bool hex() const noexcept { return hex_; }
  bool preferred() const noexcept { return preferred_; }
  // False when adding the argument does nothing.
  bool present() const noexcept {
    return name_ != nullptr && (kind_ != kind::text || text_ != nullptr);
  }
  // The length in bytes of the value text.
  std::size_t value_length() const noexcept;
  // Writes the value text and a NUL into `out`, which holds
  // value_length() + 1 bytes; returns value_length(). (A character argument
  // holding NUL has a value text of one NUL byte.)
  std::size_t write_value(char* out) const noexcept;

 protected:
  enum class kind : std::uint8_t { text, int32, int64, uint32, uint64, pointer, character };

  msg_argument(const char* name, kind k, const char* text, std::uint64_t number, bool hex,
               bool preferred) noexcept
      : name_(name), text_(text), number_(number), kind_(k), hex_(hex), preferred_(preferred) {}

 private:
  const char* name_;
  const char* text_;      // kind text
  std::uint64_t number_;  // every other kind: the value's bit pattern
  kind kind_;
  bool hex_;
  bool preferred_;
};

class msgarg_text : public msg_argument {
 public:
  msgarg_text(const char* name, const char* value, bool hex = false,
              bool preferred = false) noexcept
      : msg_argument(name, kind::text, value, 0, hex, preferred) {}
};

class msgarg_int : public msg_argument {
 public:
  msgarg_int(const char* name, std::int32_t value, bool hex = false,
             bool preferred = false) noexcept
      : msg_argument(name, kind::int32, nullptr,
                     static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), hex, preferred) {
  }
};

class msgarg_int64 : public msg_argument {
 public:
  msgarg_int64(const char* name, std::int64_t value, bool hex = false,
               bool preferred = false) noexcept
      : msg_argument(name, kind::int64, nullptr, static_cast<std::uint64_t>(value), hex,
                     preferred) {}
};

class msgarg_uint : public msg_argument {
 public:
  msgarg_uint(const char* name, std::uint32_t value, bool hex = false,
              bool preferred = false) noexcept
      : msg_argument(name, kind::uint32, nullptr, value, hex, preferred) {}
};

class msgarg_uint64 : public msg_argument {
 public:
  msgarg_uint64(const char* name, std::uint64_t value, bool hex = false,
                bool preferred = false) noexcept
      : msg_argument(name, kind::uint64, nullptr, value, hex, preferred) {}
};

class msgarg_ptr : public msg_argument {
 public:
  msgarg_ptr(const char* name, const void* value, bool preferred = false) noexcept
      : msg_argument(name, kind::pointer, nullptr, reinterpret_cast<std::uintptr_t>(value), false,
                     preferred) {}
};

class msgarg_char : public msg_argument {
 public:
  msgarg_char(const char* name, char value, bool hex = false, bool preferred = false) noexcept
      : msg_argument(name, kind::character, nullptr, static_cast<unsigned char>(value), hex,
                     preferred) {}
};

}  // namespace zqtc
