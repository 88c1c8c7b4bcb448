// Value texts of message parameter arguments.
#include <charconv>
#include <cstring>

#include "zqt/base/msgarg.h"

namespace zqtc {

namespace {

// Bytes of a text shown in hexadecimal at most.
constexpr std::size_t kMaxHexTextBytes = 341;
// Longest value text of a number: 20 digits and a sign, or "0x" and 16 digits.
constexpr std::size_t kNumberTextSize = 24;

std::size_t hex_text_bytes(const char* text) noexcept { return strnlen(text, kMaxHexTextBytes); }

// "0x" and the lower-case hexadecimal digits of `value`, no leading zeros.
std::size_t write_hex(char* out, std::uint64_t value) noexcept {
  out[0] = '0';
  out[1] = 'x';
  return static_cast<std::size_t>(std::to_chars(out + 2, out + kNumberTextSize, value, 16).ptr -
                                  out);
}

// Decimal digits of `value`, with a minus sign when negative.
template <class Integer>
std::size_t write_decimal(char* out, Integer value) noexcept {
  return static_cast<std::size_t>(std::to_chars(out, out + kNumberTextSize, value).ptr - out);
}

}  // namespace

std::size_t msg_argument::value_length() const noexcept {
  if (kind_ == kind::text) {
    if (text_ == nullptr) return 0;
    if (!hex_) return std::strlen(text_);
    const std::size_t bytes = hex_text_bytes(text_);
    return bytes == 0 ? 0 : 3 * bytes - 1;
  }
  char number[kNumberTextSize + 1];
  return write_value(number);
}

std::size_t msg_argument::write_value(char* out) const noexcept {
  std::size_t length = 0;
  switch (kind_) {
    case kind::text: {
      if (text_ == nullptr) break;
      if (!hex_) {
        length = std::strlen(text_);
        std::memcpy(out, text_, length);
        break;
      }
      static constexpr char kDigits[] = "0123456789ABCDEF";
      const std::size_t bytes = hex_text_bytes(text_);
      for (std::size_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text_[i]);
        if (i != 0) out[length++] = ' ';
        out[length++] = kDigits[byte >> 4];
        out[length++] = kDigits[byte & 0xF];
      }
      break;
    }
    case kind::int32:
      length = hex_ ? write_hex(out, static_cast<std::uint32_t>(number_))
                    : write_decimal(out, static_cast<std::int32_t>(number_));
      break;
    case kind::int64:
      length =
          hex_ ? write_hex(out, number_) : write_decimal(out, static_cast<std::int64_t>(number_));
      break;
    case kind::uint32:
    case kind::uint64:
      length = hex_ ? write_hex(out, number_) : write_decimal(out, number_);
      break;
    case kind::pointer: {
      static constexpr char kDigits[] = "0123456789abcdef";
      out[length++] = '0';
      out[length++] = 'x';
      for (int shift = 60; shift >= 0; shift -= 4)
        out[length++] = kDigits[(number_ >> shift) & 0xF];
      break;
    }
    case kind::character:
      if (hex_) {
        length = write_hex(out, number_);
      } else {
        out[length++] = static_cast<char>(number_);
      }
      break;
  }
  out[length] = '\0';
  return length;
}

}  // namespace zqtc
