#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace zqtc {
namespace {

struct param {
  const char* name;
  const char* value;
  bool preferred = false;
};

exception with_params(const char* message_template, const std::vector<param>& params) {
  exception e("f.cpp", 1, 1, message_template);
  for (const param& p : params) e << msgarg_text(p.name, p.value, false, p.preferred);
  e.set_handled();
  return e;
}

std::string rendered_within(const exception& e, std::size_t size = 512) {
  std::vector<char> buffer(size + 1, '#');
  const std::size_t length = e.record()->write_message(buffer.data(), size);
  EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
  if (size == 0) return "";
  EXPECT_EQ(std::string(buffer.data()).size(), length);
  return std::string(buffer.data(), length);
}

TEST(MessageRendering, TemplateRules) {
  struct case_t {
    const char* message_template;
    std::vector<param> params;
    const char* expected;
  };
  const case_t cases[] = {
      {"Index $IDX$ out of range [$BEG$, $END$)",
       {{"IDX", "5"}, {"BEG", "0"}, {"END", "3"}, {"pos", "7"}},
       "Index 5 out of range [0, 3); $pos$=7"},
      {"plain", {{"a", "1"}, {"b", "2"}}, "plain; $a$=1; $b$=2"},
      {"", {{"p", "1"}}, "; $p$=1"},
      {"cost \\$5", {}, "cost $5"},
      {"a\\\\b\\c", {}, "a\\bc"},
      {"trailing\\", {}, "trailing"},
      {"x$$y $p$", {{"p", "1"}}, "x; $p$=1"},
      {"x $open", {{"p", "1"}}, "x ; $p$=1"},
      {"\\$A$", {{"A", "1"}}, "$A; $A$=1"},
      {"$missing$ here", {}, "$missing$ here"},
      {"$A$ and $A$", {{"A", "1"}, {"A", "2"}}, "1 and 2"},
      {"$A$ and $A$", {{"A", "1"}}, "1 and $A$"},
      {"$B$ $A$", {{"A", "1"}, {"X", "9"}, {"B", "2"}}, "2 1; $X$=9"},
      {"$A$", {{"A", "1"}, {"A", "2", true}}, "2"},
      {"$A$", {{"A", "1", true}, {"A", "2"}}, "1; $A$=2"},
      {"$A$ $A$", {{"A", "1"}, {"A", "2", true}, {"A", "3"}}, "2 3"},
      {"$a$", {{"A", "1"}}, "$a$; $A$=1"},
      {"t", {{"", "x"}, {"n", "y"}}, "t. x; $n$=y"},
  };
  for (const case_t& c : cases) {
    EXPECT_EQ(rendered_within(with_params(c.message_template, c.params)), c.expected)
        << c.message_template;
  }
}

// A write that does not fit writes nothing and ends the text; the last byte
// of a full buffer becomes the NUL.
TEST(MessageRendering, FixedBuffer) {
  const exception e = with_params("ab$X$cd", {{"X", "123"}});
  struct case_t {
    std::size_t size;
    const char* expected;
  };
  for (const case_t c : {case_t{8, "ab123cd"}, case_t{7, "ab123c"}, case_t{5, "ab12"},
                         case_t{4, "ab"}, case_t{2, "a"}, case_t{1, ""}, case_t{0, ""}}) {
    EXPECT_EQ(rendered_within(e, c.size), c.expected) << c.size;
  }
  const exception unused = with_params("t", {{"a", "xyz"}, {"b", "1"}});
  EXPECT_EQ(rendered_within(unused, 11), "t; $a$=xyz");
  EXPECT_EQ(rendered_within(unused, 8), "t");
}

// Rendering leaves the record as it was, so a second rendering and the
// parameter lookup see the parameters in the order they were added.
TEST(MessageRendering, LeavesParametersInPlace) {
  const exception e = with_params("$A$ $B$", {{"B", "2"}, {"A", "1", true}, {"A", "0"}});
  EXPECT_EQ(rendered_within(e), "1 2; $A$=0");
  EXPECT_EQ(rendered_within(e), "1 2; $A$=0");
  const msg_parameter* first = e.record()->first_entry()->first_parameter();
  EXPECT_STREQ(first->name(), "B");
  EXPECT_STREQ(e.parameter_value("A"), "1");
}

std::string value_of(const msg_argument& a) {
  std::string text(a.value_length() + 1, '#');
  EXPECT_EQ(a.write_value(text.data()), a.value_length());
  EXPECT_EQ(text.back(), '\0');
  text.pop_back();
  return text;
}

TEST(MessageArguments, ValueTexts) {
  const std::string long_text(400, 'a');
  std::string long_hex = "61";
  for (int i = 1; i < 341; ++i) long_hex += " 61";
  struct case_t {
    msg_argument argument;
    std::string expected;
  };
  const case_t cases[] = {
      {msgarg_text("n", "abc"), "abc"},
      {msgarg_text("n", "ABC", true), "41 42 43"},
      {msgarg_text("n", "\x01\xff", true), "01 FF"},
      {msgarg_text("n", "", true), ""},
      {msgarg_text("n", long_text.c_str(), true), long_hex},
      {msgarg_int("n", 5), "5"},
      {msgarg_int("n", -5), "-5"},
      {msgarg_int("n", -1, true), "0xffffffff"},
      {msgarg_int("n", 255, true), "0xff"},
      {msgarg_int("n", 0, true), "0x0"},
      {msgarg_int64("n", INT64_MIN), "-9223372036854775808"},
      {msgarg_int64("n", -1, true), "0xffffffffffffffff"},
      {msgarg_uint("n", 4294967295u), "4294967295"},
      {msgarg_uint("n", 10, true), "0xa"},
      {msgarg_uint64("n", UINT64_MAX), "18446744073709551615"},
      {msgarg_uint64("n", 0x1234abcdULL, true), "0x1234abcd"},
      {msgarg_ptr("n", nullptr), "0x0000000000000000"},
      {msgarg_ptr("n", reinterpret_cast<const void*>(0xabc123)), "0x0000000000abc123"},
      {msgarg_char("n", 'A'), "A"},
      {msgarg_char("n", 'A', true), "0x41"},
      {msgarg_char("n", '\xff', true), "0xff"},
      {msgarg_char("n", '\0'), std::string(1, '\0')},
  };
  for (const case_t& c : cases) EXPECT_EQ(value_of(c.argument), c.expected) << c.expected;
}

TEST(MessageArguments, AbsentNameOrTextAddsNothing) {
  exception e("f.cpp", 1, 1, "t");
  e << msgarg_text(nullptr, "v") << msgarg_text("n", nullptr) << msgarg_int(nullptr, 1)
    << msgarg_text("kept", "");
  EXPECT_EQ(rendered_within(e), "t; $kept$=");
  e.set_handled();
}

TEST(PrinterTexts, StatusAndThrowLocation) {
  EXPECT_STREQ(impl::entry_status_text(0), "Bad allocation in exception object");
  EXPECT_STREQ(impl::entry_status_text(1), "Bad allocation in exception parameter");
  EXPECT_STREQ(impl::entry_status_text(2), "Bad allocation in exception callback trace");
  EXPECT_STREQ(impl::entry_status_text(3), "Bad allocation in exception message");
  EXPECT_STREQ(impl::missing_throw_location_text(2),
               "NO exception throw location recorded. Allocation of stack data failed.");
  EXPECT_STREQ(impl::missing_throw_location_text(4),
               "NO exception throw location recorded. Stack generation suppressed.");
  EXPECT_STREQ(impl::missing_throw_location_text(8),
               "NO exception throw location recorded. Stack generation system error.");
  EXPECT_STREQ(impl::missing_throw_location_text(1),
               "NO exception throw location recorded. Bad alloc.code: ");
}

}  // namespace
}  // namespace zqtc
