#include "basisclient/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basisclient/ascii_case.h"
#include "zqt/base/crash_handlers.h"
#include "zqt/base/import.h"

namespace Basis {

std::size_t vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
  const char* file = zqtc::impl::strip_source_root(__FILE__);
  if (buffer == nullptr)
    zqtc::impl::fatal_abort(file, __LINE__, "Basis::vsnprintf: invalid buffer");
  if (size == 0) zqtc::impl::fatal_abort(file, __LINE__, "Basis::vsnprintf: invalid buffer size");
  if (format == nullptr)
    zqtc::impl::fatal_abort(file, __LINE__, "Basis::vsnprintf: invalid format");
  const int length = std::vsnprintf(buffer, size, format, arguments);
  if (length < 0) {
    buffer[0] = '\0';
    return 0;
  }
  const auto written = static_cast<std::size_t>(length);
  return written < size ? written : size - 1;
}

std::size_t snprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::size_t length = vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

std::size_t strlcpy(char* destination, const char* source, std::size_t capacity) noexcept {
  if (capacity == 0) return 0;
  if (source == nullptr) {
    destination[0] = '\0';
    return 0;
  }
  const std::size_t length = strnlen(source, capacity - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
  return length;
}

int strcmp(const char* a, const char* b) noexcept {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x == *y && *x != 0) {
    ++x;
    ++y;
  }
  return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

namespace {

// The one comparison without regard to case: at most `n` pairs of bytes,
// each byte folded to lower case (ASCII letters only, whatever the process
// locale: the library runs inside other programs, and a locale that folds
// 'I' to a dotless i, or letters above 127, must not change which names
// match). The first pair that differs gives rank(x) - rank(y); with
// `texts`, a pair of bytes 0 ends both texts.
template <class Rank>
int compareFolded(const void* a, const void* b, std::size_t n, bool texts, Rank rank) noexcept {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    const int rx = rank(toLowerASCII(x[i]));
    const int ry = rank(toLowerASCII(y[i]));
    if (rx != ry) return rx - ry;
    if (texts && x[i] == 0) return 0;
  }
  return 0;
}

int byteValue(unsigned char c) noexcept { return c; }

// strcasecmp's order: (byte - 0x41) mod 256.
int rankFromA(unsigned char c) noexcept { return static_cast<unsigned char>(c - 0x41); }

}  // namespace

int strcasecmp(const char* a, const char* b) noexcept {
  return compareFolded(a, b, SIZE_MAX, true, rankFromA);
}

int strncmp(const char* a, const char* b, std::size_t n) noexcept { return std::strncmp(a, b, n); }

int strncasecmp(const char* a, const char* b, std::size_t n) noexcept {
  return compareFolded(a, b, n, true, byteValue);
}

int memcasecmp(const void* a, const void* b, std::size_t n) noexcept {
  return compareFolded(a, b, n, false, byteValue);
}

}  // namespace Basis
