// The user's locale and its conversion are looked up once, not for every
// text: the C library's newlocale and iconv_open are counted here (this
// program's own definitions stand in for them and hand each call on).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <stdlib.h>

#include <atomic>
#include <string>

#include "platform/locale_text.h"

namespace {

std::atomic<int> localeLoads{0};
std::atomic<int> conversionOpens{0};

template <class F>
F realFunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" locale_t newlocale(int mask, const char* name, locale_t base) noexcept {
  static const auto real = realFunction<locale_t (*)(int, const char*, locale_t)>("newlocale");
  ++localeLoads;
  return real(mask, name, base);
}

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  static const auto real = realFunction<iconv_t (*)(const char*, const char*)>("iconv_open");
  ++conversionOpens;
  return real(to, from);
}

namespace platform {
namespace {

std::string converted(const std::string& text) {
  char out[64];
  const std::int64_t n = locale_text_to_utf8(text.data(), text.size(), out, sizeof out);
  return n < 0 ? "<refused>" : std::string(out, static_cast<std::size_t>(n));
}

TEST(LocaleTextReuse, LocaleAndConversionAreLoadedOnceWhileTheEnvironmentStays) {
  const char* saved = getenv("LC_ALL");
  const std::string before = saved != nullptr ? saved : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(converted("first"), "first");
  const int loads = localeLoads.load();
  const int opens = conversionOpens.load();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(converted("SELECT 1 FROM DUMMY"), "SELECT 1 FROM DUMMY");
    ASSERT_EQ(converted("\xFF"), "<refused>");  // a refusal leaves the conversion usable
    char set[16];
    user_character_set(set, sizeof set);
  }
  EXPECT_EQ(localeLoads.load(), loads);
  EXPECT_EQ(conversionOpens.load(), opens);

  // Another locale is looked up anew, and then kept.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(converted("second"), "second");
  EXPECT_EQ(localeLoads.load(), loads + 1);
  EXPECT_EQ(converted("third"), "third");
  EXPECT_EQ(localeLoads.load(), loads + 1);

  if (saved != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace platform
