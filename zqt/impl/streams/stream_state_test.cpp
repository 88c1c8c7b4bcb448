// State bits, exception masks and the exception funnel of the stream classes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "zqt/base/istream.h"
#include "zqt/base/ostream.h"
#include "zqt/base/zqt_errors.h"
#include "zqt/testing/allocator_and_crash_doubles.h"
#include "zqt/testing/stream_doubles.h"

namespace zqtc {
namespace {

using testing::scripted_buffer;
constexpr auto state_bad = ios_base::badbit;
constexpr auto state_eof = ios_base::eofbit;
constexpr auto state_fail = ios_base::failbit;

std::string message_of(const exception& e) { return e.what(); }

TEST(StreamState, ConstructionAndDefaults) {
  scripted_buffer b;
  ostream out(&b);
  EXPECT_TRUE(out.good());
  EXPECT_EQ(out.flags(), ios_base::skipws | ios_base::dec);
  EXPECT_EQ(out.flags(), 0x1002u);
  EXPECT_EQ(out.precision(), 6);
  EXPECT_EQ(out.width(), 0);
  EXPECT_EQ(out.exceptions(), 0u);
  EXPECT_EQ(out.tie(), nullptr);
  EXPECT_EQ(out.rdbuf(), &b);
  EXPECT_EQ(out.fill(), ' ');
  EXPECT_NE(out.ctype_facet(), nullptr);
  EXPECT_EQ(out.getloc().implementation(), locale().implementation());

  ostream unbuffered;
  EXPECT_EQ(unbuffered.rdstate(), state_bad);
  EXPECT_EQ(unbuffered.exceptions(), 0u);
  istream no_input;
  EXPECT_EQ(no_input.rdstate(), state_bad);
}

TEST(StreamState, NullBufferWithAMaskRaisesAtInit) {
  try {
    ostream out(nullptr, state_bad);
    FAIL() << "no failure raised";
  } catch (const ios_base::failure& e) {
    EXPECT_EQ(message_of(e), "zqt::basic_ios<Char,Traits>::init invalid buffer");
    EXPECT_STREQ(e.file_name(), "zqt/ios");
    EXPECT_EQ(e.line_number(), 664);
    EXPECT_TRUE(e.is(ERR_ZQT_STREAM_FAILURE()));
    e.set_handled();
  }
}

// clear(s) stores s (plus badbit without a buffer) and raises when the
// stored state meets the mask.
TEST(StreamState, ClearAndTheExceptionMask) {
  struct case_t {
    bool buffer;
    ios_base::iostate mask;
    ios_base::iostate cleared_to;
    ios_base::iostate stored;
    bool raises;
  };
  const case_t cases[] = {
      {true, 0, 0, 0, false},
      {true, 0, state_bad | state_eof | state_fail, state_bad | state_eof | state_fail, false},
      {true, state_fail, state_eof, state_eof, false},
      {true, state_fail, state_eof | state_fail, state_eof | state_fail, true},
      {true, state_eof, state_eof, state_eof, true},
      {true, state_bad, state_fail, state_fail, false},
      {true, state_bad | state_eof | state_fail, 0, 0, false},
      {false, 0, 0, state_bad, false},
      {false, state_bad, 0, state_bad, true},
      {false, state_fail, state_eof, state_bad | state_eof, false},
  };
  for (const case_t& c : cases) {
    scripted_buffer b;
    ostream out(c.buffer ? &b : nullptr);
    bool raised = false;
    try {
      out.exceptions(c.mask);  // tests the state already there
      out.clear(c.cleared_to);
    } catch (const ios_base::failure& e) {
      raised = true;
      EXPECT_EQ(message_of(e), "basic_ios::clear");
      EXPECT_STREQ(e.file_name(), "zqt/ios");
      EXPECT_EQ(e.line_number(), 206);
      e.set_handled();
    }
    SCOPED_TRACE(::testing::Message() << "mask " << c.mask << " state " << c.cleared_to);
    EXPECT_EQ(out.rdstate(), c.stored);
    EXPECT_EQ(raised, c.raises);
  }
}

TEST(StreamState, SettingTheMaskTestsTheBitsAlreadySet) {
  scripted_buffer b;
  ostream out(&b);
  out.setstate(state_eof);
  EXPECT_THROW(out.exceptions(state_eof), ios_base::failure);
  EXPECT_EQ(out.exceptions(), state_eof);
  EXPECT_NO_THROW(out.exceptions(state_bad));
}

TEST(StreamState, TestsOfTheState) {
  struct case_t {
    ios_base::iostate state;
    bool good, eof, fail, bad, truth;
  };
  const case_t cases[] = {
      {0, true, false, false, false, true},
      {state_eof, false, true, false, false, true},
      {state_fail, false, false, true, false, false},
      {state_bad, false, false, true, true, false},
      {state_eof | state_fail, false, true, true, false, false},
  };
  for (const case_t& c : cases) {
    scripted_buffer b;
    ostream out(&b);
    out.setstate(c.state);
    EXPECT_EQ(out.good(), c.good);
    EXPECT_EQ(out.eof(), c.eof);
    EXPECT_EQ(out.fail(), c.fail);
    EXPECT_EQ(out.bad(), c.bad);
    EXPECT_EQ(static_cast<bool>(out), c.truth);
    EXPECT_EQ(!out, !c.truth);
  }
}

TEST(StreamState, AStreamThatIsNotGoodAddsFailbitAndDoesNothing) {
  scripted_buffer b;
  ostream out(&b);
  out << "one";
  out.setstate(state_eof);
  out << "two";
  out.put('x');
  out.write("three", 5);
  EXPECT_EQ(out.rdstate(), state_eof | state_fail);
  EXPECT_EQ(b.written(), "one");
  out.clear();
  out << "four";
  EXPECT_TRUE(out.good());
  EXPECT_EQ(b.written(), "onefour");

  ostream unbuffered;
  unbuffered.clear(0);  // badbit stays without a buffer
  unbuffered.put('x');
  EXPECT_EQ(unbuffered.rdstate(), state_bad | state_fail);
}

TEST(StreamState, TheSentryRaisesForFailbitInTheMask) {
  scripted_buffer b;
  ostream out(&b);
  out.setstate(state_eof);
  out.exceptions(state_fail);
  EXPECT_THROW(out << "x", ios_base::failure);
  EXPECT_EQ(out.rdstate(), state_eof | state_fail);
}

// ---- The exception funnel ----

TEST(StreamFunnel, ALibraryExceptionOfTheBufferBecomesBadbitAndIsMarkedCaught) {
  testing::recording_hooks hooks;
  scripted_buffer b("", 2);
  b.raise_on_overflow = scripted_buffer::raise::library;
  ostream out(&b);
  out.write("abcdef", 6);
  EXPECT_EQ(out.rdstate(), state_bad);
  ASSERT_EQ(hooks.caught.size(), 1u);
  EXPECT_EQ(hooks.caught[0], scripted_buffer::library_code);
  EXPECT_TRUE(hooks.forgotten.empty());
}

TEST(StreamFunnel, WithBadbitInTheMaskTheVeryExceptionReachesTheCaller) {
  testing::recording_hooks hooks;
  scripted_buffer b("", 2);
  b.raise_on_overflow = scripted_buffer::raise::library;
  ostream out(&b);
  out.exceptions(state_bad);
  try {
    out.write("abcdef", 6);
    FAIL() << "nothing raised";
  } catch (const ios_base::failure&) {
    FAIL() << "the buffer's exception was replaced";
  } catch (const exception& e) {
    EXPECT_EQ(e.error_code(), scripted_buffer::library_code);
    EXPECT_STREQ(e.what(), "buffer failed");
    e.set_handled();
  }
  EXPECT_EQ(out.rdstate(), state_bad);
  EXPECT_TRUE(hooks.caught.empty());
}

TEST(StreamFunnel, StandardExceptionsFollowTheSameRuleWithoutCaughtMarking) {
  testing::recording_hooks hooks;
  scripted_buffer b("", 2);
  b.raise_on_overflow = scripted_buffer::raise::standard;
  ostream out(&b);
  out << "abcdef";
  EXPECT_EQ(out.rdstate(), state_bad);
  EXPECT_TRUE(hooks.caught.empty());

  out.clear();
  out.exceptions(state_bad);
  EXPECT_THROW(out << "abcdef", std::runtime_error);
  EXPECT_EQ(out.rdstate(), state_bad);
}

TEST(StreamFunnel, EveryOperationGoesThroughIt) {
  struct case_t {
    const char* name;
    void (*run)(ostream&);
  };
  const case_t cases[] = {
      {"put", [](ostream& o) { o.put('a').put('b').put('c'); }},
      {"write", [](ostream& o) { o.write("abc", 3); }},
      {"insert", [](ostream& o) { o << "abc"; }},
      {"padding",
       [](ostream& o) {
         o << "a"
           << "b"
           << "c";
       }},
      {"flush", [](ostream& o) { o.flush(); }},
      {"number", [](ostream& o) { o << 12345; }},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    testing::recording_hooks hooks;
    scripted_buffer b("", 2);
    b.raise_on_overflow = scripted_buffer::raise::library;
    b.raise_on_sync = scripted_buffer::raise::library;
    ostream out(&b);
    c.run(out);
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(hooks.caught.size(), 1u);
  }
}

TEST(StreamFunnel, InputOperationsToo) {
  testing::recording_hooks hooks;
  scripted_buffer b("abc");
  b.raise_on_underflow = scripted_buffer::raise::library;
  istream in(&b);
  char got[4];
  in.read(got, 3);
  EXPECT_EQ(in.rdstate(), state_bad);
  EXPECT_EQ(hooks.caught.size(), 1u);

  in.clear();
  in.exceptions(state_bad);
  EXPECT_THROW(in.get(), exception);
  try {
    string line;
    in.clear();
    getline(in, line);
  } catch (const exception& e) {
    EXPECT_EQ(e.error_code(), scripted_buffer::library_code);
    e.set_handled();
  }
  EXPECT_TRUE(in.bad());
}

// A failure raised for a bit that the operation collected is raised after
// the funnel: it reaches the caller whenever the mask selects the bit, and
// it does not add badbit.
TEST(StreamFunnel, CollectedBitsRaiseOutsideIt) {
  scripted_buffer b("abcd");
  istream in(&b);
  in.exceptions(state_fail);
  char got[10];
  EXPECT_THROW(in.read(got, 10), ios_base::failure);
  EXPECT_EQ(in.rdstate(), state_eof | state_fail);
  EXPECT_EQ(in.gcount(), 4);

  scripted_buffer refusing("", 2);
  refusing.accept = 2;
  ostream out(&refusing);
  out.exceptions(state_bad);
  EXPECT_THROW(out << "abcdef", ios_base::failure);
  EXPECT_EQ(out.rdstate(), state_bad);
}

TEST(StreamFunnel, ANullTextSetsBadbit) {
  scripted_buffer b;
  ostream out(&b);
  out << static_cast<const char*>(nullptr);
  EXPECT_EQ(out.rdstate(), state_bad);
  EXPECT_EQ(b.written(), "");

  ostream raising(&b);
  raising.exceptions(state_bad);
  try {
    raising << static_cast<const char*>(nullptr);
    FAIL();
  } catch (const ios_base::failure& e) {
    EXPECT_EQ(message_of(e), "basic_ios::clear");
    e.set_handled();
  }
}

TEST(StreamFunnel, SyncFailuresAreBadbit) {
  scripted_buffer b;
  b.sync_result = -1;
  ostream out(&b);
  out << "x";
  EXPECT_TRUE(out.good());  // without unitbuf nothing syncs
  out.flush();
  EXPECT_EQ(out.rdstate(), state_bad);

  scripted_buffer each;
  each.sync_result = -1;
  ostream unit(&each);
  unit.setf(ios_base::unitbuf);
  unit << "x";
  EXPECT_EQ(unit.rdstate(), state_bad);
  EXPECT_EQ(each.syncs, 1);
}

TEST(StreamFunnel, ATiedStreamIsFlushedFirstAndKeepsItsOwnFailures) {
  scripted_buffer tied_buffer;
  tied_buffer.sync_result = -1;
  ostream tied(&tied_buffer);
  scripted_buffer b("x y");
  istream in(&b);
  in.tie(&tied);
  char c = 0;
  in >> c;
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(tied_buffer.syncs, 1);
  EXPECT_TRUE(in.good());
  EXPECT_TRUE(tied.bad());

  in.setstate(state_eof);
  in >> c;  // a stream that is not good does not flush its tie
  EXPECT_EQ(tied_buffer.syncs, 1);
}

}  // namespace
}  // namespace zqtc
