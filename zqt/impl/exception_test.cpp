#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqt/base/exception.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::abort_line;
using zqtc::testing::counting_allocator;
using zqtc::testing::recording_hooks;
using zqtc::testing::rendered;

TEST(Exception, RecordsCodeFileAndTemplate) {
  const exception e(__FILE__, 42, ERR_ZQT_OUTOFRANGE());
  EXPECT_EQ(e.error_code(), 1000003);
  EXPECT_STREQ(e.file_name(), "zqt/impl/exception_test.cpp");
  EXPECT_EQ(e.line_number(), 42);
  EXPECT_STREQ(e.what(), "Index $IDX$ out of range [$BEG$, $END$)");
  EXPECT_TRUE(e.is(ERR_ZQT_OUTOFRANGE()));
  EXPECT_FALSE(e.is(ERR_ZQT_LOGIC()));
  // Stack capture of the default hooks returns nothing.
  EXPECT_EQ(e.record()->first_entry()->status(), entry_status::stack_empty);
  EXPECT_EQ(e.record()->captured(), nullptr);
  int entries = 0;
  for (const error_entry& entry : e) {
    EXPECT_EQ(entry.code(), 1000003);
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(e.record()->handled());  // begin marks it
}

// Without a record the exception still tells code, file and line.
TEST(Exception, FallbackTextWithoutRecord) {
  counting_allocator failing;
  failing.fail_after(0);
  struct case_t {
    const char* file;
    std::int32_t line, code;
    std::string expected;
  };
  const std::string long_file = std::string(70, 'd') + "/x.cpp";
  const case_t cases[] = {
      {"zqt/a.cpp", 12, 1000003,
       "exception: no.     1000003 (" + std::string(55, ' ') + "zqt/a.cpp:    12)"},
      {"f", 0, 0, "exception: no.             (" + std::string(63, ' ') + "f:      )"},
      {"f", -1, -2, "exception: no.          -2 (" + std::string(63, ' ') + "f:    -1)"},
      {long_file.c_str(), 1234567, 7,
       "exception: no.           7 (" + long_file.substr(long_file.size() - 64) + ":1234567)"},
  };
  for (const case_t& c : cases) {
    exception e(c.file, c.line, c.code, "template", &failing);
    e << msgarg_text("ignored", "x");
    EXPECT_FALSE(e.has_record());
    EXPECT_EQ(e.error_code(), c.code);
    EXPECT_EQ(e.line_number(), c.line);
    EXPECT_EQ(e.what(), c.expected +
                            ". No further info because of bad allocation in exception "
                            "object.");
    EXPECT_STREQ(e.parameter_value("ignored"), "");
    EXPECT_EQ(e.begin(), e.end());
  }
  EXPECT_EQ(failing.live_blocks(), 0);
}

TEST(Exception, EntryStatus) {
  counting_allocator a;
  {
    const exception suppressed("f", 1, 1, "t", &a, impl::no_stack_capture());
    EXPECT_EQ(suppressed.record()->first_entry()->status(), entry_status::stack_suppressed);
    suppressed.set_handled();
  }
  {
    a.fail_after(1);  // the record, not the stack buffer
    exception no_stack("f", 1, 1, "t", &a);
    no_stack << msgarg_text("dropped", "x");
    EXPECT_EQ(no_stack.record()->first_entry()->status(), entry_status::stack_buffer_failed);
    EXPECT_EQ(rendered(no_stack), "t");
    no_stack.set_handled();
  }
  {
    a.stop_failing();
    exception e("f", 1, 1, "t", &a, impl::no_stack_capture());
    e << msgarg_text("kept", "1");
    a.fail_after(0);
    e << msgarg_text("lost", "2");
    a.stop_failing();
    e << msgarg_text("after", "3");  // dropped as well
    EXPECT_EQ(e.record()->first_entry()->status(), entry_status::parameter_failed);
    EXPECT_EQ(rendered(e), "t; $kept$=1");
    e.set_handled();
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(Exception, CapturedReturnAddresses) {
  struct capturing : recording_hooks {
    std::uint32_t capture(void** frames, std::uint32_t max_frames, const void* start) override {
      EXPECT_EQ(max_frames, 32u);
      frames[0] = const_cast<void*>(start);
      return 1;
    }
  } hooks;
  int marker;
  const exception e("f", 1, 1, "t", nullptr, &marker);
  ASSERT_EQ(e.record()->captured_count(), 1u);
  EXPECT_EQ(e.record()->captured()[0], &marker);
  EXPECT_EQ(e.record()->first_entry()->status(), entry_status::normal);
  e.set_handled();
}

// Copies share one record; it lives until the last copy dies and is
// reported as forgotten only when nothing marked it handled.
TEST(Exception, CopiesShareTheRecord) {
  recording_hooks hooks;
  counting_allocator a;
  {
    auto* first = new exception("f", 1, 11, "t", &a);
    const exception copy(*first);
    EXPECT_EQ(copy.record(), first->record());
    const std::ptrdiff_t blocks = a.live_blocks();
    delete first;
    EXPECT_EQ(a.live_blocks(), blocks);
    EXPECT_STREQ(copy.what(), "t");
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(hooks.forgotten, std::vector<std::int32_t>{11});

  {
    exception target("f", 1, 12, "old", &a);
    const exception source("f", 1, 13, "new", &a);
    target = source;  // the old record is given up as handled
    EXPECT_EQ(target.record(), source.record());
    EXPECT_EQ(target.error_code(), 13);
    const exception& same = target;
    target = same;
    EXPECT_EQ(target.error_code(), 13);
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(hooks.forgotten, (std::vector<std::int32_t>{11, 13}));

  {
    const exception handled("f", 1, 14, "t", &a);
    handled.caught();
    const exception copy(handled);  // a copy clears the handled flag again
    copy.set_handled();
  }
  EXPECT_EQ(hooks.caught, std::vector<std::int32_t>{14});
  EXPECT_EQ(hooks.forgotten, (std::vector<std::int32_t>{11, 13}));
  EXPECT_EQ(a.live_blocks(), 0);
}

TEST(ExceptionHolder, SharesWithoutTakingOver) {
  exception_holder holder;
  EXPECT_EQ(holder.get(), nullptr);
  {
    const out_of_range e("f", 3, 5, 0, 3);
    holder = e;
    holder = e;
  }
  ASSERT_NE(holder.get(), nullptr);
  EXPECT_EQ(holder.get()->error_code(), 1000003);
  EXPECT_EQ(holder.get()->line_number(), 3);
  EXPECT_EQ(dynamic_cast<const out_of_range*>(holder.get()), nullptr);  // a plain exception
  holder.get()->set_handled();
  holder.reset();
  EXPECT_EQ(holder.get(), nullptr);
}

// Causes hang behind the record in the order attached; each record of the
// chain can be reached and is freed by whichever holder goes last.
TEST(Exception, CauseChains) {
  recording_hooks hooks;
  counting_allocator a;
  {
    exception top("f", 1, 1, "top", &a);
    {
      exception middle("f", 2, 2, "middle", &a);
      middle << msgarg_text("where", "middle");
      const exception bottom("f", 3, 3, "bottom", &a);
      middle << bottom;
      top << middle;
      top << middle;  // already a cause: not attached again
      top << top;     // itself: nothing
      middle << top;  // would close a loop: nothing
    }
    std::vector<std::int32_t> codes;
    for (const error_record* r = top.record(); r != nullptr; r = r->next()) {
      codes.push_back(r->code());
    }
    EXPECT_EQ(codes, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_STREQ(top.parameter_value("where"), "middle");
    EXPECT_STREQ(top.parameter_value(""), "");
    EXPECT_STREQ(top.parameter_value("nowhere"), "");

    // Stepping to a cause keeps its record alive beyond the chain.
    const exception cause(top.record()->next());
    EXPECT_EQ(cause.error_code(), 2);
    EXPECT_EQ(cause.line_number(), 2);
    exception_holder keep;
    keep = cause;
    top.set_handled();
    top = exception("f", 9, 9, "other", &a);
    top.set_handled();
    EXPECT_EQ(keep.get()->record()->next()->code(), 3);  // the rest of the chain stands alone
    keep.get()->set_handled();
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_TRUE(hooks.forgotten.empty());
}

// Unhandled hooks that keep the thread's list of exceptions in flight.
class listing_hooks : public recording_hooks {
 public:
  void set_in_flight(const exception* e) override { head = e; }
  void clear_in_flight(const exception*) override { head = nullptr; }
  const exception* in_flight() override { return head; }
  const exception* head = nullptr;
};

TEST(ExceptionInFlight, DefaultHooksKeepNoList) {
  const exception e("f", 1, 1, "t");
  EXPECT_TRUE(e.register_on_thread());
  EXPECT_EQ(exception::current_in_flight(), nullptr);
  EXPECT_EQ(e.next_in_flight(), nullptr);
  e.set_handled();
}

TEST(ExceptionInFlight, RaiseMovesTheRegistration) {
  listing_hooks hooks;
  try {
    const runtime_error e("f", 5, "raised");
    zqtc::raise_exception(e);
  } catch (const runtime_error& caught) {
    EXPECT_EQ(exception::current_in_flight(), &caught);
    EXPECT_EQ(caught.next_in_flight(), nullptr);
    caught.caught();
  }
  EXPECT_EQ(hooks.head, nullptr);
  EXPECT_EQ(hooks.thrown, std::vector<std::int32_t>{1000013});
  EXPECT_TRUE(hooks.unhandled.empty());

  const exception a("f", 1, 1, "a");
  const exception b("f", 2, 2, "b");
  EXPECT_TRUE(a.register_on_thread());
  EXPECT_FALSE(a.register_on_thread());
  EXPECT_TRUE(b.register_on_thread());
  EXPECT_EQ(exception::current_in_flight(), &b);
  EXPECT_EQ(b.next_in_flight(), &a);
  exception c(b);  // the copy takes b's place
  EXPECT_EQ(exception::current_in_flight(), &c);
  EXPECT_EQ(c.next_in_flight(), &a);
  EXPECT_EQ(b.next_in_flight(), nullptr);
  a.set_handled();
  b.set_handled();
  c = a;  // assignment unregisters the source only
  EXPECT_EQ(exception::current_in_flight(), &c);
  EXPECT_EQ(c.next_in_flight(), nullptr);
}

// Unregistering an exception that is not in the list reports it as
// unhandled, and leaves an ERR_ZQT_NOT_REGISTERED exception as forgotten.
TEST(ExceptionInFlight, NotInTheList) {
  listing_hooks hooks;
  {
    const exception e("f", 1, 5, "t");
    e.register_on_thread();
    e.set_handled();
    hooks.head = nullptr;  // lost from the list
  }
  EXPECT_EQ(hooks.unhandled, std::vector<std::int32_t>{5});
  EXPECT_EQ(hooks.forgotten, std::vector<std::int32_t>{1000004});
}

TEST(ExceptionInFlightDeathTest, HeadRegisteredAgain) {
  EXPECT_DEATH(
      {
        listing_hooks hooks;
        const exception e("f", 1, 1, "t");
        hooks.head = &e;
        e.register_on_thread();
      },
      abort_line("zqt/base/impl/exception", 806, "Infinite recursion on exc"));
}

TEST(RaiseExceptionDeathTest, ReturningRaiseAborts) {
  EXPECT_DEATH(
      impl::throw_returned_abort(),
      abort_line("zqt/base/impl/exception", 247, "Throwing an exception returned, aborting"));
}

}  // namespace
}  // namespace zqtc
