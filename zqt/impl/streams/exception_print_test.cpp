// Printing exceptions on a stream and rendering messages through
// msg_write_stream: golden texts of the header lines, the messages, the
// status texts and the throw-location lines.
#include <gtest/gtest.h>

#include <string>

#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/sstream.h"
#include "zqt/testing/allocator_and_crash_doubles.h"
#include "zqt/testing/stream_doubles.h"

namespace zqtc {
namespace {

using testing::counting_allocator;

std::string printed(const exception& e, ostream* stream = nullptr) {
  zqtc_adp::stringstream s;
  ostream& out = stream != nullptr ? *stream : s;
  out << e;
  const string text = s.str();
  return std::string(text.data(), text.size());
}

std::string rendered_on_stream(const exception& e) {
  zqtc_adp::stringstream s;
  EXPECT_TRUE(e.record()->write_message(s));
  const string text = s.str();
  return std::string(text.data(), text.size());
}

TEST(ExceptionPrinting, OneRecord) {
  exception e("zqt/impl/f.cpp", 12, 1000087, "Index $IDX$ out of range [$BEG$, $END$)");
  e << msgarg_int("IDX", 5) << msgarg_int("BEG", 0) << msgarg_int("END", 3) << msgarg_int("pos", 7);
  EXPECT_EQ(printed(e),
            "exception  1: no.1000087  (zqt/impl/f.cpp:12)\n"
            "    Index 5 out of range [0, 3); $pos$=7\n"
            "NO exception throw location recorded. Stack generation system error.\n");
  EXPECT_TRUE(e.record()->handled());
}

TEST(ExceptionPrinting, CausesAreNumberedInChainOrder) {
  exception outer("a.cpp", 1, 10, "outer $X$", nullptr, impl::no_stack_capture());
  outer << msgarg_text("X", "x");
  exception middle("b.cpp", 22, -20, "middle");
  exception inner("c.cpp", 333, 30, "inner");
  middle << inner;
  outer << middle;
  EXPECT_EQ(printed(outer),
            "exception  1: no.10  (a.cpp:1)\n"
            "    outer x\n"
            "NO exception throw location recorded. Stack generation suppressed.\n"
            "exception  2: no.-20  (b.cpp:22)\n"
            "    middle\n"
            "NO exception throw location recorded. Stack generation system error.\n"
            "exception  3: no.30  (c.cpp:333)\n"
            "    inner\n"
            "NO exception throw location recorded. Stack generation system error.\n");
  EXPECT_TRUE(inner.record()->handled());
  EXPECT_TRUE(middle.record()->handled());
}

TEST(ExceptionPrinting, StatusTextsOfFailedAllocations) {
  counting_allocator a;
  struct case_t {
    std::size_t allocations_allowed;  // the record, then the stack buffer, then parameters
    const char* expected;
  };
  const case_t cases[] = {
      {1,
       "exception  1: no.7  (f.cpp:1)\n"
       "    text; \"Bad allocation in exception callback trace\" (code:2)\n"
       "NO exception throw location recorded. Allocation of stack data failed.\n"},
      {2,
       "exception  1: no.7  (f.cpp:1)\n"
       "    text; \"Bad allocation in exception parameter\" (code:1)\n"
       "NO exception throw location recorded. Bad alloc.code: 1\n"},
  };
  for (const case_t& c : cases) {
    a.fail_after(c.allocations_allowed);
    exception e("f.cpp", 1, 7, "text", &a);
    e << msgarg_text("P", "dropped");
    a.stop_failing();
    EXPECT_EQ(printed(e), c.expected);
  }
}

TEST(ExceptionPrinting, WithoutARecordTheFallbackText) {
  counting_allocator a;
  a.fail_after(0);
  const exception e("f.cpp", 5, 99, "never stored", &a);
  EXPECT_FALSE(e.has_record());
  EXPECT_EQ(printed(e), std::string(e.what()) + "\n");
  EXPECT_EQ(printed(e).rfind("exception: no.", 0), 0u);
}

// Hooks that capture two addresses and print them one per line.
class two_frames : public testing::recording_hooks {
 public:
  std::uint32_t capture(void** frames, std::uint32_t, const void*) override {
    frames[0] = reinterpret_cast<void*>(0x1000);
    frames[1] = reinterpret_cast<void*>(0x2000);
    return 2;
  }
  void print(ostream& out, const void* const* frames, std::uint32_t count) override {
    for (std::uint32_t i = 0; i < count; ++i) out << "  at " << frames[i] << '\n';
  }
};

TEST(ExceptionPrinting, CapturedAddressesGoToTheStacktraceHook) {
  two_frames hooks;
  exception e("f.cpp", 3, 1, "t");
  EXPECT_EQ(printed(e),
            "exception  1: no.1  (f.cpp:3)\n"
            "    t\n"
            "exception throw location:\n"
            "  at 0x0000000000001000\n"
            "  at 0x0000000000002000\n");
  e.set_handled();
}

TEST(ExceptionPrinting, NumbersTakeTheStreamsFillAndFlagsWhichComeBack) {
  zqtc_adp::stringstream s;
  s.fill('*');
  s << hex;
  s.exceptions(ios_base::badbit);
  exception e("f.cpp", 255, 4096, "m", nullptr, impl::no_stack_capture());
  s << e;
  const string text = s.str();
  EXPECT_EQ(std::string(text.data(), text.size()),
            "exception**1: no.1000  (f.cpp:ff)\n"
            "    m\n"
            "NO exception throw location recorded. Stack generation suppressed.\n");
  EXPECT_EQ(s.fill(), '*');
  EXPECT_EQ(s.flags() & ios_base::basefield, ios_base::hex);
  EXPECT_EQ(s.exceptions(), ios_base::badbit);
  EXPECT_EQ(s.width(), 0);
}

TEST(ExceptionPrinting, OnAStreamWithoutBufferNothingRaises) {
  exception e("f.cpp", 1, 1, "m");
  ostream nowhere;
  nowhere.exceptions(ios_base::goodbit);
  EXPECT_NO_THROW(nowhere << e);
  EXPECT_TRUE(nowhere.bad());
  e.set_handled();
}

TEST(MessageOnAStream, UnusedParameters) {
  struct param {
    const char* name;
    const char* value;
  };
  struct case_t {
    const char* message_template;
    std::vector<param> params;
    const char* expected;
  };
  const case_t cases[] = {
      {"plain", {{"a", "1"}, {"b", "2"}}, "plain; $a$=1; $b$=2"},
      {"t", {{"a", "1  \r\n"}}, "t; $a$=1"},
      {"t", {{"m", "one\ntwo\n\n"}, {"n", "3"}}, "t\n$m$=\none\ntwo\n$n$=3"},
      {"t", {{"m", "x\ny"}, {"k", "p\nq"}}, "t\n$m$=\nx\ny\n\n$k$=\np\nq\n"},
      {"t", {{"", "free"}}, "t. free"},
      {"t", {{"", "l1\nl2"}, {"n", "v"}}, "t\nl1\nl2\n$n$=v"},
      {"used $a$", {{"a", "1"}, {"b", " "}}, "used 1; $b$="},
  };
  for (const case_t& c : cases) {
    exception e("f.cpp", 1, 1, c.message_template);
    for (const param& p : c.params) e << msgarg_text(p.name, p.value);
    e.set_handled();
    EXPECT_EQ(rendered_on_stream(e), c.expected) << c.message_template;
  }
}

TEST(MessageOnAStream, TheMaskIsZeroMeanwhileAndComesBack) {
  testing::scripted_buffer b("", 4);
  b.accept = 6;
  ostream out(&b);
  out.setstate(ios_base::failbit);
  out.exceptions(ios_base::badbit);  // state fail: no raise
  exception e("f.cpp", 1, 1, "a long message");
  e.set_handled();
  EXPECT_FALSE(e.record()->write_message(out));  // stops where the buffer refuses
  EXPECT_EQ(b.written().substr(0, 6), "a long");
  EXPECT_EQ(out.exceptions(), ios_base::badbit);
  EXPECT_TRUE(out.bad());  // the state was cleared first, then the write failed
}

}  // namespace
}  // namespace zqtc
