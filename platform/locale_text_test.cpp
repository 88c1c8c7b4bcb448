// The user's character set and the conversion to UTF-8, under locales set
// through the environment (the process's own locale stays as it is).
#include "platform/locale_text.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The three locale variables as a test sets them, put back afterwards.
class ScopedLocaleEnvironment {
 public:
  explicit ScopedLocaleEnvironment(const char* all) {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      unsetenv(name);
    }
    if (all != nullptr) setenv("LC_ALL", all, 1);
  }
  ~ScopedLocaleEnvironment() {
    for (const Saved& s : saved_) {
      if (s.set) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved_;
};

bool installed(const char* name) {
  const locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t{});
  if (l == locale_t{}) return false;
  freelocale(l);
  return true;
}

std::string characterSet() {
  char set[64];
  user_character_set(set, sizeof set);
  return set;
}

// The UTF-8 form, or "<refused>".
std::string utf8(const std::string& text, std::size_t capacity = 64) {
  std::vector<char> out(capacity, 'x');
  const std::int64_t length = locale_text_to_utf8(text.data(), text.size(), out.data(), capacity);
  if (length < 0) return "<refused>";
  EXPECT_EQ(out[static_cast<std::size_t>(length)], '\0');
  return std::string(out.data(), static_cast<std::size_t>(length));
}

TEST(LocaleText, CharacterSetOfTheLocaleUtf8ByDefault) {
  struct Case {
    const char* locale;  // LC_ALL; null: none of the three set
    const char* set;
  };
  static constexpr Case CASES[] = {
      {nullptr, "UTF-8"},   {"C", "UTF-8"},
      {"POSIX", "UTF-8"},   {"xx_NOWHERE.KOI8-R", "UTF-8"},  // not installed
      {"C.UTF-8", "UTF-8"},
  };
  for (const Case& c : CASES) {
    ScopedLocaleEnvironment environment(c.locale);
    EXPECT_EQ(characterSet(), c.set) << (c.locale != nullptr ? c.locale : "(none)");
  }
  // LC_CTYPE without LC_ALL counts too.
  if (installed("tr_TR")) {
    ScopedLocaleEnvironment environment(nullptr);
    setenv("LC_CTYPE", "tr_TR", 1);
    EXPECT_EQ(characterSet(), "ISO-8859-9");
  }
}

TEST(LocaleText, Utf8IsCheckedAndKept) {
  ScopedLocaleEnvironment environment("C");
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\x9Cn\xC3\xAF"
       "code \xE2\x82\xAC",
       "\xC3\x9Cn\xC3\xAF"
       "code \xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"cut \xC3", "<refused>"},
      {"\xFF", "<refused>"},
      {"\xC0\xAF", "<refused>"},  // an overlong form
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(c.text), c.expected) << c.text;
  // Too little room: refused.
  EXPECT_EQ(utf8("abc", 3), "<refused>");
  EXPECT_EQ(utf8("abc", 4), "abc");
}

// Python: "şğİ".encode("iso8859_9") == b"\xfe\xf0\xdd", .encode("utf-8") ==
// b"\xc5\x9f\xc4\x9f\xc4\xb0".
TEST(LocaleText, AnotherCharacterSetIsConverted) {
  if (!installed("tr_TR")) GTEST_SKIP() << "the locale tr_TR (ISO-8859-9) is not installed";
  ScopedLocaleEnvironment environment("tr_TR");
  EXPECT_EQ(utf8("\xFE\xF0\xDD"), "\xC5\x9F\xC4\x9F\xC4\xB0");
  EXPECT_EQ(utf8("ascii"), "ascii");
}

}  // namespace
}  // namespace platform
