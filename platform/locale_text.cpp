#include "platform/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace platform {
namespace {

constexpr char kDefault[] = "UTF-8";

// The set the C and POSIX locales name.
bool isPlainAscii(const char* set) noexcept {
  return std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "ASCII") == 0 ||
         std::strcmp(set, "US-ASCII") == 0;
}

}  // namespace

std::size_t user_character_set(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  const char* set = kDefault;
  const locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (user != locale_t{}) {
    const char* named = nl_langinfo_l(CODESET, user);
    if (named != nullptr && named[0] != '\0' && !isPlainAscii(named)) set = named;
  }
  std::size_t length = std::strlen(set);
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, set, length);
  buffer[length] = '\0';
  if (user != locale_t{}) freelocale(user);
  return length;
}

std::int64_t locale_text_to_utf8(const char* text, std::size_t length, char* out,
                                 std::size_t capacity) noexcept {
  if (capacity == 0 || (text == nullptr && length > 0)) return -1;
  char set[64];
  user_character_set(set, sizeof set);
  // UTF-8 to UTF-8 as well: the conversion checks every sequence.
  const iconv_t conversion = iconv_open("UTF-8", set);
  if (conversion == reinterpret_cast<iconv_t>(-1)) return -1;
  char* in = const_cast<char*>(text);
  std::size_t inLeft = length;
  char* to = out;
  std::size_t outLeft = capacity - 1;
  const bool converted =
      length == 0 ||
      (iconv(conversion, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
       inLeft == 0 &&
       iconv(conversion, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1));
  iconv_close(conversion);
  if (!converted) {
    std::memset(out, 0, capacity);
    return -1;
  }
  *to = '\0';
  return static_cast<std::int64_t>(to - out);
}

}  // namespace platform
