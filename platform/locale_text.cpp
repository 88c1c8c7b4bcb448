#include "platform/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>
#include <mutex>
#include <string>

namespace platform {
namespace {

constexpr char kDefault[] = "UTF-8";
// The variables newlocale reads for LC_CTYPE (LOCPATH: where the locale
// files are).
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);  // what iconv_open fails with

// The set the C and POSIX locales name.
bool isPlainAscii(const char* set) noexcept {
  return std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "ASCII") == 0 ||
         std::strcmp(set, "US-ASCII") == 0;
}

// The character set of the locale the environment names now, looked up
// (newlocale loads the locale's character-type table).
std::string lookUpCharacterSet() {
  std::string set = kDefault;
  const locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (user != locale_t{}) {
    const char* named = nl_langinfo_l(CODESET, user);
    if (named != nullptr && named[0] != '\0' && !isPlainAscii(named)) set = named;
    freelocale(user);
  }
  return set;
}

// The user's character set and the conversion from it, kept for the
// process: looked up again only when the locale variables change, since
// loading the locale and the conversion costs far more than a short text's
// conversion. The text itself is never kept (the conversion is reset
// before each use and holds no input after a complete one).
class UserConversion {
 public:
  ~UserConversion() {
    if (conversion_ != kNoConversion) iconv_close(conversion_);
  }

  std::mutex mutex;

  // The character set of the environment's locale now. Caller holds mutex.
  const std::string& characterSet() {
    std::string key;
    for (const char* name : kLocaleVariables) {
      const char* value = getenv(name);
      // Unset and empty differ: '\1' marks a set variable.
      if (value != nullptr) key.append(1, '\1').append(value);
      key.push_back('\0');
    }
    if (!known_ || key != environment_) {
      set_ = lookUpCharacterSet();
      environment_ = std::move(key);
      known_ = true;
      if (conversion_ != kNoConversion) iconv_close(conversion_);
      conversion_ = kNoConversion;
      conversionTried_ = false;
    }
    return set_;
  }

  // The conversion from the character set to UTF-8 in its initial state;
  // kNoConversion when there is none. Caller holds mutex.
  iconv_t conversion() {
    characterSet();
    if (!conversionTried_) {
      // UTF-8 to UTF-8 as well: the conversion checks every sequence.
      conversion_ = iconv_open("UTF-8", set_.c_str());
      conversionTried_ = true;
    }
    if (conversion_ != kNoConversion) iconv(conversion_, nullptr, nullptr, nullptr, nullptr);
    return conversion_;
  }

 private:
  bool known_ = false;
  std::string environment_;  // the locale variables set_ was looked up for
  std::string set_;
  bool conversionTried_ = false;
  iconv_t conversion_ = kNoConversion;
};

UserConversion& userConversion() {
  static UserConversion conversion;
  return conversion;
}

}  // namespace

std::size_t user_character_set(char* buffer, std::size_t size) noexcept {
  if (size == 0) return 0;
  std::size_t length = 0;
  try {
    UserConversion& user = userConversion();
    const std::lock_guard<std::mutex> hold(user.mutex);
    const std::string& set = user.characterSet();
    length = set.size() > size - 1 ? size - 1 : set.size();
    std::memcpy(buffer, set.data(), length);
  } catch (...) {
    // No memory for the look-up: the default.
    length = std::strlen(kDefault) > size - 1 ? size - 1 : std::strlen(kDefault);
    std::memcpy(buffer, kDefault, length);
  }
  buffer[length] = '\0';
  return length;
}

std::int64_t locale_text_to_utf8(const char* text, std::size_t length, char* out,
                                 std::size_t capacity) noexcept {
  if (capacity == 0 || (text == nullptr && length > 0)) return -1;
  bool converted = false;
  char* to = out;
  try {
    UserConversion& user = userConversion();
    const std::lock_guard<std::mutex> hold(user.mutex);
    const iconv_t conversion = user.conversion();
    if (conversion == kNoConversion) return -1;
    char* in = const_cast<char*>(text);
    std::size_t inLeft = length;
    std::size_t outLeft = capacity - 1;
    converted =
        length == 0 ||
        (iconv(conversion, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
         inLeft == 0 &&
         iconv(conversion, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1));
  } catch (...) {
    converted = false;
  }
  if (!converted) {
    std::memset(out, 0, capacity);
    return -1;
  }
  *to = '\0';
  return static_cast<std::int64_t>(to - out);
}

}  // namespace platform
