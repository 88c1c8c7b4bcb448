#include "zqt/base/locale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zqt/base/allocator.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/codecvt.h"
#include "zqt/base/ctype.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace {

std::string message_of(const zqtc::exception& e) {
  char text[256];
  return std::string(text, e.record()->write_message(text, sizeof text));
}

TEST(Locale, OneImplementationNamedC) {
  const zqtc::locale a;
  const zqtc::locale b;
  const zqtc::locale c(a);
  zqtc::locale d(zqtc::locale::classic_impl());
  d = b;
  EXPECT_EQ(a.implementation(), b.implementation());
  EXPECT_EQ(c.implementation(), a.implementation());
  EXPECT_EQ(d.implementation(), a.implementation());
  EXPECT_EQ(zqtc::locale::global_impl(), zqtc::locale::classic_impl());
  EXPECT_EQ(a.name(), "C");
  EXPECT_EQ(a.implementation()->facets.size(), 28u);
  EXPECT_EQ(a.implementation()->owner, &zqtc::allocator::get_for(zqtc::allocator_purpose::locale));
}

using narrow_codecvt = zqtc::codecvt<char, char, std::int32_t>;
using wide_codecvt = zqtc::codecvt<char16_t, char, std::int32_t>;

TEST(Locale, FacetsAtTheirIds) {
  const zqtc::locale loc;
  EXPECT_NE(dynamic_cast<const zqtc::ctype<char>*>(zqtc::has_facet(loc, 2)), nullptr);
  EXPECT_NE(dynamic_cast<const zqtc::ctype<char16_t>*>(zqtc::has_facet(loc, 15)), nullptr);
  EXPECT_NE(dynamic_cast<const narrow_codecvt*>(zqtc::has_facet(loc, 3)), nullptr);
  EXPECT_NE(dynamic_cast<const wide_codecvt*>(zqtc::has_facet(loc, 16)), nullptr);
  EXPECT_EQ(&zqtc::use_facet(loc, 2), zqtc::has_facet(loc, 2));
  EXPECT_EQ(zqtc::has_facet<zqtc::ctype<char>>(loc), &zqtc::use_facet<zqtc::ctype<char>>(loc));
}

TEST(Locale, MissingIdsGiveNullAndBadCast) {
  const zqtc::locale loc;
  zqtc::testing::recording_hooks hooks;
  // 0 and 27 are never filled, 28 and above lie beyond the vector.
  for (std::uint64_t id : {0ull, 27ull, 28ull, 1000ull, ~0ull}) {
    EXPECT_EQ(zqtc::has_facet(loc, id), nullptr) << id;
    try {
      zqtc::use_facet(loc, id);
      ADD_FAILURE() << "no raise for " << id;
    } catch (const zqtc::runtime_error& e) {
      EXPECT_EQ(e.error_code(), 1000088);
      EXPECT_EQ(message_of(e), "Locale error: Bad cast");
      EXPECT_STREQ(e.file_name(), "zqt/base/impl/locale/locale_impl");
      EXPECT_EQ(e.line_number(), 131);
    }
  }
}

TEST(Locale, OutlivesEveryLocaleObject) {
  const zqtc::ctype<char>* facet;
  zqtc::impl::locale_impl* impl;
  {
    const zqtc::locale temporary;
    impl = temporary.implementation();
    facet = &zqtc::use_facet<zqtc::ctype<char>>(temporary);
  }
  EXPECT_TRUE(facet->is(zqtc::ctype_base::digit, '7'));
  EXPECT_EQ(zqtc::locale().implementation(), impl);
  EXPECT_EQ(impl->name, "C");
}

// Building on an allocator that fails at each allocation in turn: the
// failure propagates and nothing built so far stays behind.
TEST(Locale, FailedBuildLeavesNothingBehind) {
  zqtc::testing::recording_hooks hooks;
  zqtc::testing::counting_allocator a;
  zqtc::impl::locale_impl* built = zqtc::impl::build_neutral_locale(a);
  const std::ptrdiff_t blocks = a.live_blocks();
  EXPECT_EQ(built->name, "C");
  EXPECT_EQ(built->facets.size(), 28u);
  EXPECT_NE(built->facets[2], nullptr);
  EXPECT_EQ(built->owner, &a);
  zqtc::impl::destroy_locale(built);
  EXPECT_EQ(a.live_blocks(), 0);
  for (std::ptrdiff_t n = 0; n < blocks; ++n) {
    a.fail_after(static_cast<std::size_t>(n));
    EXPECT_THROW(zqtc::impl::build_neutral_locale(a), zqtc::bad_alloc) << n;
    a.stop_failing();
    EXPECT_EQ(a.live_blocks(), 0) << n;
  }
}

TEST(Locale, StreamAllocatorIsTheMallocAllocatorItself) {
  zqtc::allocator& ios = zqtc::impl::ios_allocator();
  EXPECT_EQ(&ios, &zqtc::allocator::get_malloc_allocator());
  EXPECT_EQ(&zqtc::impl::ios_allocator(), &ios);
}

TEST(Locale, StreamRaiseOperations) {
  zqtc::testing::recording_hooks hooks;
  try {
    zqtc::throw_ios_failure("zqt/ios", 206, "basic_ios::clear");
    ADD_FAILURE();
  } catch (const zqtc::impl::ios_base_failure& e) {
    EXPECT_EQ(e.error_code(), 1000087);
    EXPECT_EQ(message_of(e), "basic_ios::clear");
    EXPECT_STREQ(e.file_name(), "zqt/ios");
    EXPECT_EQ(e.line_number(), 206);
  }
  try {
    zqtc::throw_null_pointer("zqt/ios", 75);
    ADD_FAILURE();
  } catch (const zqtc::null_pointer& e) {
    EXPECT_EQ(e.error_code(), 1000021);
    EXPECT_EQ(e.line_number(), 75);
  }
}

}  // namespace
