// zqtc::itoa: digits formed in a scratch field by the digit writers (bases
// 8, 10, 16) or by repeated division (other bases), then checked against the
// width and the range and copied.
#include "zqt/base/itoa.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zqt/base/integer_digits.h"
#include "zqt/base/stdexcept.h"

namespace zqtc {
namespace {

using impl::DIGITS_DECIMAL;
using impl::DIGITS_HEXADECIMAL;
using impl::DIGITS_OCTAL;

// At most 64 binary digits and a sign.
constexpr std::size_t SCRATCH = 72;

std::uint32_t flagsOf(int base) noexcept {
  return base == 8 ? DIGITS_OCTAL : base == 16 ? DIGITS_HEXADECIMAL : DIGITS_DECIMAL;
}

// The digit writer of each instantiated type.
template <class T>
char* writeDigits(T value, std::uint32_t flags, char* end) noexcept {
  if constexpr (std::is_same_v<T, unsigned char>) {
    return impl::writeUInt8Digits(value, flags, end);
  } else if constexpr (std::is_same_v<T, short>) {
    return impl::writeInt16Digits(value, flags, end);
  } else if constexpr (std::is_same_v<T, unsigned int>) {
    return impl::writeUInt32Digits(value, flags, end);
  } else if constexpr (std::is_same_v<T, int>) {
    if (value < 0 && impl::digitBase(flags) != 10) {
      return impl::writeUInt32Digits(static_cast<std::uint32_t>(value), flags, end);
    }
    return impl::writeInt64Decimal(value, end);
  } else {
    return impl::writeInt64Digits(value, flags, end);
  }
}

char* writeOtherBase(std::uint64_t value, unsigned base, char* end) noexcept {
  static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char* p = end;
  do {
    *--p = DIGITS[value % base];
    value /= base;
  } while (value != 0);
  return p;
}

void checkRoom(std::size_t needed, std::size_t room) {
  if (needed > room) throw_out_of_range(__FILE__, __LINE__, needed, 0, room);
}

}  // namespace

template <class T>
void itoa(T value, char* first, char*& last, int base, int width) {
  if (base < 2 || base > 36) throw_bad_data(__FILE__, __LINE__, base);
  const std::size_t room = last > first ? static_cast<std::size_t>(last - first) : 0;
  const bool powerPath = base == 8 || base == 10 || base == 16;
  char scratch[SCRATCH];
  char* const end = scratch + SCRATCH;
  char* text;
  if (powerPath) {
    text = writeDigits(value, flagsOf(base), end);
  } else {
    if constexpr (std::is_signed_v<T>) {
      if (value < 0) throw_bad_data(__FILE__, __LINE__, base);
    }
    text = writeOtherBase(static_cast<std::uint64_t>(value), static_cast<unsigned>(base), end);
  }
  const auto length = static_cast<std::size_t>(end - text);
  if (width > 0) {
    const auto w = static_cast<std::size_t>(width);
    if (length > w) {
      if (!powerPath) throw_bad_data(__FILE__, __LINE__, width);
      throw_out_of_range(__FILE__, __LINE__, length, 0, w);
    }
    checkRoom(w, room);
    std::memset(first, '0', w - length);
    std::memcpy(first + (w - length), text, length);
    last = first + w;
    return;
  }
  checkRoom(length + 1, room);
  std::memcpy(first, text, length);
  first[length] = '\0';
  last = first + length + 1;
}

template void itoa<unsigned char>(unsigned char, char*, char*&, int, int);
template void itoa<short>(short, char*, char*&, int, int);
template void itoa<int>(int, char*, char*&, int, int);
template void itoa<unsigned int>(unsigned int, char*, char*&, int, int);
template void itoa<long long>(long long, char*, char*&, int, int);

}  // namespace zqtc
