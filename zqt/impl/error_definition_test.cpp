#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "zqt/base/error_category.h"
#include "zqt/base/error_definition.h"
#include "zqt/base/system_error.h"
#include "zqt/base/zqt_errors.h"

namespace zqtc {
namespace {

ZQTC_ERROR_DEFINITION(ERR_TEST_FIRST_USE, 4242001, "Built on $when$")
ZQTC_ERROR_DEFINITION(ERR_TEST_RACE, 4242002, "Raced")

TEST(ErrorDefinitions, TemplateLibraryFamily) {
  struct case_t {
    const error_definition& (*getter)();
    std::int32_t code;
    const char* name;
    const char* message_template;
  };
  const case_t cases[] = {
      {ERR_ZQT_NO_ERROR, 0, "ERR_ZQT_NO_ERROR", "Default constructed empty exception object"},
      {ERR_ZQT_ASSERT_ERROR, 1000000, "ERR_ZQT_ASSERT_ERROR", "Assertion failed: $condition$"},
      {ERR_ZQT_UNHANDLED_EXC, 1000001, "ERR_ZQT_UNHANDLED_EXC",
       "Unknown unhandled exception in critical scope detected"},
      {ERR_ZQT_NOMEMORY, 1000002, "ERR_ZQT_NOMEMORY", "Allocation failed $REASON$"},
      {ERR_ZQT_OUTOFRANGE, 1000003, "ERR_ZQT_OUTOFRANGE",
       "Index $IDX$ out of range [$BEG$, $END$)"},
      {ERR_ZQT_NOT_REGISTERED, 1000004, "ERR_ZQT_NOT_REGISTERED",
       "Registered exception not registered on current thread"},
      {ERR_ZQT_BAD_ARGUMENT, 1000010, "ERR_ZQT_BAD_ARGUMENT", "Invalid argument"},
      {ERR_ZQT_RVALUE_CAST, 1000011, "ERR_ZQT_RVALUE_CAST", "RValue change: $STR$"},
      {ERR_ZQT_RUNTIME, 1000013, "ERR_ZQT_RUNTIME", "Runtime error"},
      {ERR_ZQT_LOGIC, 1000014, "ERR_ZQT_LOGIC", "Logic error"},
      {ERR_ZQT_LENGTH, 1000016, "ERR_ZQT_LENGTH", "Length error"},
      {ERR_ZQT_UNDERFLOW, 1000017, "ERR_ZQT_UNDERFLOW", "Underflow error"},
      {ERR_ZQT_NULL_POINTER, 1000021, "ERR_ZQT_NULL_POINTER", "Null pointer dereference"},
      {ERR_ZQT_INT_OVERFLOW, 1000024, "ERR_ZQT_INT_OVERFLOW", "Integer overflow"},
      {ERR_ZQT_TIME_OVERFLOW, 1000025, "ERR_ZQT_TIME_OVERFLOW", "Time overflow \"$MSG$\": $VAL$"},
      {ERR_ZQT_MEM_ERROR, 1000027, "ERR_ZQT_MEM_ERROR",
       "Memory corruption: \"$CURRENT$\", expected: \"$EXPECT$\""},
      {ERR_ZQT_INVALID_SYMBOL, 1000032, "ERR_ZQT_INVALID_SYMBOL", "Invalid unicode character"},
      {ERR_ZQT_BAD_DATA, 1000033, "ERR_ZQT_BAD_DATA", "Data error, unexpected value: $BAD_DATA$"},
      {ERR_ZQT_REGEXP, 1000037, "ERR_ZQT_REGEXP",
       "Regular expression error no.ERR_ZQT_REGEXP+$ERR_NO$:$ERR_MSG$"},
      {ERR_ZQT_STREAM_FAILURE, 1000087, "ERR_ZQT_STREAM_FAILURE", "IO stream failed"},
      {ERR_ZQT_LOCALE_ERROR, 1000088, "ERR_ZQT_LOCALE_ERROR", "Locale error: $DESRC$"},
      {ERR_ZQT_UNREACHABLE, 1000090, "ERR_ZQT_UNREACHABLE", "Reached unreachable code"},
      {ERR_ZQT_NOT_IMPLEMENTED, 1000091, "ERR_ZQT_NOT_IMPLEMENTED", "Not yet implemented"},
      {ERR_ZQT_ABORT_FLAG_SET, 1000093, "ERR_ZQT_ABORT_FLAG_SET", "Abort flag set"},
  };
  for (const case_t& c : cases) {
    const error_definition& d = c.getter();
    EXPECT_EQ(d.code(), c.code) << c.name;
    EXPECT_STREQ(d.name(), c.name);
    EXPECT_STREQ(d.message_template(), c.message_template) << c.name;
    EXPECT_EQ(&d.category(), &generic_category()) << c.name;
    EXPECT_EQ(&c.getter(), &d) << c.name;
  }
}

std::size_t occurrences_in_list(const error_definition* wanted) {
  std::size_t n = 0;
  for (const error_definition* d = impl::error_definition_list_head(); d != nullptr;
       d = d->next()) {
    if (d == wanted) ++n;
  }
  return n;
}

TEST(ErrorDefinitions, BuiltOnceAndLinkedNewestFirst) {
  const error_definition* before = impl::error_definition_list_head();
  const error_definition& d = ERR_TEST_FIRST_USE();
  EXPECT_EQ(impl::error_definition_list_head(), &d);
  EXPECT_EQ(d.next(), before);
  EXPECT_EQ(&ERR_TEST_FIRST_USE(), &d);
  EXPECT_EQ(impl::error_definition_list_head(), &d);
  EXPECT_EQ(occurrences_in_list(&d), 1u);
}

TEST(ErrorDefinitions, ConcurrentFirstUseBuildsOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<std::future<const error_definition*>> results;
  for (int i = 0; i < kThreads; ++i) {
    results.push_back(std::async(std::launch::async, [&ready] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      return &ERR_TEST_RACE();
    }));
  }
  for (auto& r : results) {
    ASSERT_EQ(r.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(r.get(), &ERR_TEST_RACE());
  }
  EXPECT_EQ(occurrences_in_list(&ERR_TEST_RACE()), 1u);
}

TEST(ErrorCategories, NamesConditionsAndEquivalence) {
  EXPECT_STREQ(generic_category().name(), "generic");
  EXPECT_STREQ(iostream_category().name(), "iostream");
  EXPECT_STREQ(system_category().name(), "system");

  const error_condition c = iostream_category().default_error_condition(7);
  EXPECT_EQ(c.value(), 7);
  EXPECT_EQ(&c.category(), &iostream_category());
  EXPECT_TRUE(iostream_category().equivalent(7, error_condition(7, iostream_category())));
  EXPECT_FALSE(iostream_category().equivalent(7, error_condition(7, generic_category())));

  const error_code code(7, "seven", generic_category());
  EXPECT_TRUE(generic_category().equivalent(code, 7));
  EXPECT_FALSE(generic_category().equivalent(code, 8));
  EXPECT_FALSE(iostream_category().equivalent(code, 7));
  EXPECT_FALSE(system_category().equivalent(code, 7));

  const error_code empty;
  EXPECT_EQ(empty.value(), 0);
  EXPECT_STREQ(empty.message(), "Default constructed empty exception object");
  EXPECT_EQ(&empty.category(), &generic_category());
}

}  // namespace
}  // namespace zqtc
