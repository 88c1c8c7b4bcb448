// Tests of zqtc::basic_string: the record layout, the growth and
// copy-on-write rules, every failure with its exact report, the edge cases
// of the design, allocators and sharing across threads.
#include "zqt/base/string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "zqt/base/bad_alloc.h"
#include "zqt/base/stdexcept.h"
#include "zqt/base/zqt_except.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace zqtc {
namespace {

using zqtc::testing::counting_allocator;
using zqtc::testing::rendered;

constexpr std::uint64_t npos = string::npos;

// ---- Looking at the representation ----

enum class where { inline_buffer, heap, view };

template <class S>
where where_of(const S& s) {
  if (s.capacity() == S::npos) return where::view;
  return s.capacity() == S::inline_capacity ? where::inline_buffer : where::heap;
}

// The reference count of a heap string's block: the 8 bytes in front of its
// characters.
template <class S>
std::int64_t share_count(const S& s) {
  if (where_of(s) != where::heap) return 0;
  return reinterpret_cast<const std::atomic<std::int64_t>*>(
             reinterpret_cast<const unsigned char*>(s.data()) - 8)
      ->load();
}

// The three 8-byte fields behind the 40-byte buffer, in record order.
template <class S>
std::uint64_t record_field(const S& s, int index) {
  std::uint64_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&s) + 40 + 8 * index, 8);
  return v;
}

// Hides a constant count from the optimiser, which would otherwise warn about
// the (unreachable) copy of that many characters behind the failing check.
std::uint64_t opaque(std::uint64_t n) {
  asm volatile("" : "+r"(n));
  return n;
}

// Forges the size field, for reaching the length guards without memory of
// that size.
template <class S>
void forge_size(S& s, std::uint64_t size) {
  std::memcpy(reinterpret_cast<unsigned char*>(&s) + 48, &size, 8);
}

// n characters "abc...z" repeating, from `first`.
std::string text(std::size_t n, char first = 'a') {
  std::string t;
  for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('a' + (first - 'a' + i) % 26);
  return t;
}

string make(std::size_t n) {
  string s;
  s.assign(text(n).c_str(), n);
  return s;
}

std::string std_of(const string& s) { return std::string(s.data(), s.size()); }

TEST(StringRecord, FieldOrderAndWidths) {
  static_assert(sizeof(string) == 64 && sizeof(u16string) == 64);
  static_assert(string::inline_capacity == 39 && u16string::inline_capacity == 19);
  static_assert(string::block_overhead == 9 && u16string::block_overhead == 5);
  counting_allocator a;
  const std::string long_text = text(45);
  const string in(long_text.c_str(), 10, a), heap(long_text.c_str(), a),
      view = string::view(long_text.c_str());
  for (const string* s : {&in, &heap, &view}) {
    EXPECT_EQ(record_field(*s, 0), s->capacity());
    EXPECT_EQ(record_field(*s, 1), s->size());
    EXPECT_EQ(record_field(*s, 2), reinterpret_cast<std::uintptr_t>(&s->get_allocator()));
  }
  EXPECT_EQ(static_cast<const void*>(in.data()), static_cast<const void*>(&in));
  for (const string* s : {&heap, &view}) {
    std::uintptr_t pointer;
    std::memcpy(&pointer, s, 8);
    EXPECT_EQ(pointer, reinterpret_cast<std::uintptr_t>(s->data()));
  }
  EXPECT_EQ(view.data(), long_text.c_str());
  EXPECT_EQ(&view.get_allocator(), &allocator::get_for(allocator_purpose::read_only_views));
  EXPECT_EQ(share_count(heap), 1);
  EXPECT_EQ(heap.data()[heap.size()], '\0');
}

// ---- Growth ----

struct growth_case {
  const char* name;
  string (*make)();
  void (*op)(string&);
  std::uint64_t capacity;  // after op
  std::uint64_t size;
};

TEST(StringGrowth, CapacityTable) {
  const growth_case cases[] = {
      {"empty is inline", [] { return string(); }, [](string&) {}, 39, 0},
      {"39 + 1", [] { return make(39); }, [](string& s) { s.push_back('x'); }, 59, 40},
      {"59 + 1", [] { return make(59); }, [](string& s) { s.push_back('x'); }, 89, 60},
      {"89 + 1", [] { return string(text(89).c_str(), 89, allocator::get_default()); },
       [](string& s) { s.append(1, 'x'); }, 134, 90},
      {"40 characters onto an empty string", [] { return string(); },
       [](string& s) { s.assign(text(40).c_str(), 40); }, 59, 40},
      {"58 characters: half plus one still suffices", [] { return string(); },
       [](string& s) { s.append(text(58).c_str()); }, 59, 58},
      {"59 characters: exactly the want", [] { return string(); },
       [](string& s) { s.append(text(59).c_str()); }, 59, 59},
      {"60 characters: exactly the want", [] { return string(); },
       [](string& s) { s.append(text(60).c_str()); }, 60, 60},
      {"reserve 100 on an inline string", [] { return string(); },
       [](string& s) { s.reserve(100); }, 100, 0},
      {"reserve below the capacity keeps it", [] { return make(100); },
       [](string& s) { s.reserve(50); }, 100, 100},
      {"text constructor grows from inline",
       [] { return string(text(40).c_str(), allocator::get_default()); }, [](string&) {}, 59, 40},
      {"range constructor reserves exactly", [] { return string(text(40).c_str(), 40); },
       [](string&) {}, 40, 40},
      {"capacity constructor 39 is inline", [] { return string(39, allocator::get_default()); },
       [](string&) {}, 39, 0},
      {"capacity constructor 40 is exact", [] { return string(40, allocator::get_default()); },
       [](string&) {}, 40, 0},
      {"insert grows as append", [] { return make(39); }, [](string& s) { s.insert(0, "ab", 2); },
       59, 41},
      {"a heap string shrunk by truncation keeps its block", [] { return make(100); },
       [](string& s) { s.resize(10); }, 100, 10},
      {"resize_uninitialized with shrink moves back inline", [] { return make(100); },
       [](string& s) { s.resize_uninitialized(10, true); }, 39, 10},
      {"resize_uninitialized without shrink keeps the block", [] { return make(100); },
       [](string& s) { s.resize_uninitialized(10, false); }, 100, 10},
      {"operator= of a character moves back inline", [] { return make(100); },
       [](string& s) { s = 'c'; }, 39, 1},
      {"a short text assigned to a private block stays in it", [] { return make(100); },
       [](string& s) { s = "abc"; }, 100, 3},
      {"a short string assigned to a private block is copied inline", [] { return make(100); },
       [](string& s) { s = make(3); }, 39, 3},
      {"concatenation below 40 with the extra 4 stays inline", [] { return string(); },
       [](string& s) { s = make(10) + make(25); }, 39, 35},
      {"concatenation reaching 40 with the extra 4 reserves", [] { return string(); },
       [](string& s) { s = make(3) + make(36); }, 59, 39},
      {"concatenation beyond half plus one reserves exactly", [] { return string(); },
       [](string& s) { s = make(50) + "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx"; }, 104,
       100},
  };
  for (const growth_case& c : cases) {
    SCOPED_TRACE(c.name);
    string s = c.make();
    const std::string before = std_of(s);
    c.op(s);
    EXPECT_EQ(s.capacity(), c.capacity);
    EXPECT_EQ(s.size(), c.size);
    EXPECT_EQ(s.data()[s.size()], '\0');
  }
}

TEST(StringGrowth, TwoByteForm) {
  u16string s;
  for (int i = 0; i < 19; ++i) s.push_back(u'a');
  EXPECT_EQ(s.capacity(), 19u);
  s.push_back(u'b');
  EXPECT_EQ(s.capacity(), 29u);  // 19 + 9 + 1
  EXPECT_EQ(where_of(s), where::heap);
  const u16string copy(s);
  EXPECT_EQ(share_count(s), 2);  // 20 characters are shared
  u16string short_one(u"0123456789012345678");
  const u16string short_copy(short_one);
  EXPECT_EQ(where_of(short_copy), where::inline_buffer);
  u16string r;
  r.reserve(100);
  EXPECT_EQ(r.capacity(), 100u);
}

// ---- Copy-on-write ----

struct cow_case {
  const char* name;
  std::size_t source_length;  // the source is assigned that many characters
  void (*op)(string& copy);
  void (*mirror)(std::string& copy);
  where copy_where;
  std::uint64_t copy_capacity;
  std::int64_t copy_count;    // 0 when not on the heap
  std::int64_t source_count;  // afterwards
};

TEST(StringCopyOnWrite, Table) {
  const string other = make(50);
  static const string* other_ptr;
  other_ptr = &other;
  const cow_case cases[] = {
      {"a copy of 45 characters shares", 45, [](string&) {}, [](std::string&) {}, where::heap, 59,
       2, 2},
      {"a copy of 39 characters is inline", 39, [](string&) {}, [](std::string&) {},
       where::inline_buffer, 39, 0, 0},
      {"append to a shared copy: exactly the want", 45, [](string& s) { s.push_back('x'); },
       [](std::string& s) { s.push_back('x'); }, where::heap, 46, 1, 1},
      {"append beyond the shared capacity: the growth rule", 45,
       [](string& s) { s.append(text(20).c_str()); }, [](std::string& s) { s.append(text(20)); },
       where::heap, 89, 1, 1},
      {"insert into a shared copy", 45, [](string& s) { s.insert(0, "ab", 2); },
       [](std::string& s) { s.insert(0, "ab"); }, where::heap, 47, 1, 1},
      {"shrinking replace detaches at the old size", 45, [](string& s) { s.replace(0, 5, "x", 1); },
       [](std::string& s) { s.replace(0, 5, "x"); }, where::heap, 45, 1, 1},
      {"erase one of 100 shared", 100, [](string& s) { s.erase(0, 1); },
       [](std::string& s) { s.erase(0, 1); }, where::heap, 99, 1, 1},
      {"erase one of 40 shared", 40, [](string& s) { s.erase(5, 1); },
       [](std::string& s) { s.erase(5, 1); }, where::inline_buffer, 39, 0, 1},
      {"erase at the size changes nothing", 45, [](string& s) { s.erase(45); }, [](std::string&) {},
       where::heap, 59, 2, 2},
      {"truncate to 41", 45, [](string& s) { s.resize(41); }, [](std::string& s) { s.resize(41); },
       where::heap, 41, 1, 1},
      {"truncate to 10", 45, [](string& s) { s.resize(10); }, [](std::string& s) { s.resize(10); },
       where::inline_buffer, 39, 0, 1},
      {"mutable end detaches exactly", 45, [](string& s) { *(s.end() - 1) = 'Z'; },
       [](std::string& s) { s.back() = 'Z'; }, where::heap, 45, 1, 1},
      {"reserve detaches by the growth rule", 45, [](string& s) { s.reserve(200); },
       [](std::string&) {}, where::heap, 200, 1, 1},
      {"a short text keeps the old size as capacity", 45, [](string& s) { s.assign("short"); },
       [](std::string& s) { s = "short"; }, where::heap, 45, 1, 1},
      {"a null text gives up the block", 45,
       [](string& s) { s = static_cast<const char*>(nullptr); }, [](std::string& s) { s.clear(); },
       where::inline_buffer, 39, 0, 1},
      {"clear gives up the block", 45, [](string& s) { s.clear(); },
       [](std::string& s) { s.clear(); }, where::inline_buffer, 39, 0, 1},
      {"a character gives up the block", 45, [](string& s) { s = 'q'; },
       [](std::string& s) { s = "q"; }, where::inline_buffer, 39, 0, 1},
      {"resize_uninitialized shrinks a shared block inline", 45,
       [](string& s) { s.resize_uninitialized(10, true); }, [](std::string& s) { s.resize(10); },
       where::inline_buffer, 39, 0, 1},
      {"assignment from a third string shares that one", 45, [](string& s) { s = *other_ptr; },
       [](std::string& s) { s = text(50); }, where::heap, 59, 2, 1},
      {"a moved copy keeps the share", 45, [](string& s) { s = string(std::move(s)); },
       [](std::string&) {}, where::heap, 59, 2, 2},
      {"self-assignment of a shared copy", 45,
       [](string& s) {
         const string& same = s;
         s = same;
       },
       [](std::string&) {}, where::heap, 59, 2, 2},
  };
  for (const cow_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source_text = text(c.source_length);
    string source;
    source.assign(source_text.c_str(), source_text.size());
    string copy(source);
    std::string expected = source_text;
    c.op(copy);
    c.mirror(expected);
    EXPECT_EQ(std_of(copy), expected);
    EXPECT_EQ(std_of(source), source_text);
    EXPECT_EQ(where_of(copy), c.copy_where);
    EXPECT_EQ(copy.capacity(), c.copy_capacity);
    EXPECT_EQ(share_count(copy), c.copy_count);
    EXPECT_EQ(share_count(source), c.source_count);
    EXPECT_EQ(copy.data()[copy.size()], '\0');
  }
  EXPECT_EQ(share_count(other), 1);
}

TEST(StringCopyOnWrite, ChangingTheSourceLeavesTheCopy) {
  string source = make(45);
  const string copy(source);
  source.append("xyz");
  source.replace(0, 3, "123", 3);
  EXPECT_EQ(std_of(copy), text(45));
  EXPECT_EQ(std_of(source), "123" + text(45).substr(3) + "xyz");
  EXPECT_EQ(share_count(copy), 1);
  EXPECT_EQ(share_count(source), 1);
}

TEST(StringCopyOnWrite, ShrunkHeapStringIsCopiedNotShared) {
  string s = make(45);
  s.resize(10);
  ASSERT_EQ(where_of(s), where::heap);
  const string copy(s);
  EXPECT_EQ(where_of(copy), where::inline_buffer);
  EXPECT_EQ(std_of(copy), text(10));
  EXPECT_EQ(share_count(s), 1);
  string target = make(60);
  target = s;
  EXPECT_EQ(where_of(target), where::inline_buffer);
  EXPECT_EQ(std_of(target), text(10));
}

TEST(StringCopyOnWrite, ViewAssignment) {
  const std::string fifty = text(50), ten = text(10);
  string v = string::view("x");
  const string other_view = string::view(fifty.c_str());
  v = other_view;
  EXPECT_EQ(where_of(v), where::view);
  EXPECT_EQ(v.data(), fifty.c_str());
  EXPECT_EQ(v.size(), 50u);
  // A view of 50 assigned to a normal string of the same allocator: a deep copy.
  string normal(allocator::get_for(allocator_purpose::read_only_views));
  normal = other_view;
  EXPECT_EQ(where_of(normal), where::heap);
  EXPECT_NE(normal.data(), fifty.c_str());
  EXPECT_EQ(std_of(normal), fifty);
  // A view of 10 assigned to a normal string is copied inline; a copy of a
  // view is a writable string.
  normal = string::view(ten.c_str());
  EXPECT_EQ(where_of(normal), where::inline_buffer);
  const string copy(other_view);
  EXPECT_EQ(where_of(copy), where::heap);
  EXPECT_EQ(std_of(copy), fifty);
  // A null pointer gives an empty view.
  const string null_view = string::view(nullptr, 5);
  EXPECT_EQ(null_view.size(), 0u);
  EXPECT_EQ(null_view.data()[0], '\0');
}

// ---- Failures ----

// What a string looks like, to prove that a failure changed nothing.
struct snapshot {
  template <class S>
  explicit snapshot(const S& s)
      : data(s.data()),
        capacity(s.capacity()),
        size(s.size()),
        count(share_count(s)),
        first_bytes(reinterpret_cast<const char*>(s.data()),
                    std::min<std::uint64_t>(s.size(), 16) * sizeof(typename S::value_type)) {}
  bool operator==(const snapshot&) const = default;
  const void* data;
  std::uint64_t capacity, size;
  std::int64_t count;
  std::string first_bytes;
};

template <class E>
bool raises_a(const exception& e) {
  return dynamic_cast<const E*>(&e) != nullptr;
}

// The line `line` of the file that holds the string's checks.
std::string check_source_line(std::int32_t line) {
  std::ifstream in(std::filesystem::path(CALDER_SOURCE_DIR) / "zqt/impl/string.cpp");
  std::string l;
  for (std::int32_t i = 0; i < line && std::getline(in, l); ++i) {
  }
  return l;
}

template <class S>
struct failure_case {
  const char* name;
  S (*make)();
  void (*op)(S&);
  bool (*expected_class)(const exception&);
  std::int32_t code;
  std::string message;
  const char* raise_call;  // what the recorded line of zqt/impl/string.cpp calls
};

template <class S>
void check_failures(const std::vector<failure_case<S>>& cases) {
  for (const failure_case<S>& c : cases) {
    SCOPED_TRACE(c.name);
    S s = c.make();
    const snapshot before(s);
    try {
      c.op(s);
      ADD_FAILURE() << "nothing raised";
    } catch (const exception& e) {
      e.caught();
      EXPECT_TRUE(c.expected_class(e));
      EXPECT_EQ(e.error_code(), c.code);
      EXPECT_EQ(rendered(e), c.message);
      if (c.raise_call != nullptr) {
        EXPECT_STREQ(e.file_name(), "zqt/string");
        EXPECT_NE(check_source_line(e.line_number()).find(c.raise_call), std::string::npos)
            << "line " << e.line_number() << ": " << check_source_line(e.line_number());
      }
    }
    EXPECT_TRUE(snapshot(s) == before);
    if (s.size() > (std::uint64_t{1} << 32)) forge_size(s, 0);  // the forged ones
  }
}

constexpr const char* rvalue = "require_writable";
constexpr const char* range = "raise_string_out_of_range";
constexpr const char* iterator_range = "offset_of";  // checks an iterator's offset
constexpr const char* under = "raise_string_underflow";
constexpr const char* over = "raise_string_overflow";
const std::string under_text = "zqt::string integer underflow";
const std::string over_text = "zqt::string integer overflow";

string hello_view() { return string::view("hello"); }

TEST(StringFailures, CharTable) {
  static const std::string long_text = text(200);
  const std::vector<failure_case<string>> cases = {
      {"append to a view", hello_view, [](string& s) { s.append("x"); }, raises_a<rvalue_error>,
       1000011, "RValue change: hello", rvalue},
      {"push_back to a view", hello_view, [](string& s) { s.push_back('x'); },
       raises_a<rvalue_error>, 1000011, "RValue change: hello", rvalue},
      {"mutable end of a view", hello_view, [](string& s) { s.end(); }, raises_a<rvalue_error>,
       1000011, "RValue change: hello", rvalue},
      {"erase, clear, resize, reserve of a view", hello_view, [](string& s) { s.clear(); },
       raises_a<rvalue_error>, 1000011, "RValue change: hello", rvalue},
      {"a short string assigned to a view", hello_view, [](string& s) { s = make(10); },
       raises_a<rvalue_error>, 1000011, "RValue change: hello", rvalue},
      {"a long string assigned to a view", hello_view, [](string& s) { s = make(45); },
       raises_a<rvalue_error>, 1000011, "RValue change: hello", rvalue},
      {"a view shows its first 127 characters", [] { return string::view(long_text.c_str()); },
       [](string& s) { s.erase(); }, raises_a<rvalue_error>, 1000011,
       "RValue change: " + long_text.substr(0, 127), rvalue},
      {"an empty view", [] { return string::view(nullptr); }, [](string& s) { s = "x"; },
       raises_a<rvalue_error>, 1000011, "RValue change: ", rvalue},
      {"erase beyond the size", [] { return make(3); }, [](string& s) { s.erase(4); },
       raises_a<out_of_range>, 1000003, "Index 4 out of range [0, 3)", range},
      {"substring source beyond its size", [] { return make(3); },
       [](string& s) { s.append(make(5), 6, 1); }, raises_a<out_of_range>, 1000003,
       "Index 6 out of range [0, 5)", range},
      {"assign of a substring", [] { return make(3); }, [](string& s) { s.assign(make(5), 9); },
       raises_a<out_of_range>, 1000003, "Index 9 out of range [0, 5)", range},
      {"replace position", [] { return make(3); },
       [](string& s) { s.replace(7, 1, make(5), 0, 1); }, raises_a<out_of_range>, 1000003,
       "Index 7 out of range [0, 3)", range},
      {"replace source position", [] { return make(3); },
       [](string& s) { s.replace(0, 1, make(5), 8, 1); }, raises_a<out_of_range>, 1000003,
       "Index 8 out of range [0, 5)", range},
      {"replace of an iterator range longer than the size", [] { return make(3); },
       [](string& s) { s.replace(s.cbegin(), s.cbegin() + 5, &"x"[0], &"x"[1]); },
       raises_a<out_of_range>, 1000003, "Index 5 out of range [0, 3)", range},
      {"insert at an iterator beyond the end", [] { return make(3); },
       [](string& s) { s.insert(s.cbegin() + 4, 'x'); }, raises_a<out_of_range>, 1000003,
       "Index 4 out of range [0, 3)", iterator_range},
      {"insert at a position beyond the size", [] { return make(3); },
       [](string& s) { s.insert(4, "x", 1); }, raises_a<out_of_range>, 1000003,
       "Index 4 out of range [0, 3)", range},
      {"erase of an iterator range ending beyond the size", [] { return make(3); },
       [](string& s) { s.erase(s.cbegin() + 1, s.cbegin() + 6); }, raises_a<out_of_range>, 1000003,
       "Index 6 out of range [0, 3)", iterator_range},
      {"substr beyond the size", [] { return make(3); }, [](string& s) { (void)s.substr(4); },
       raises_a<out_of_range>, 1000003, "Index 4 out of range [0, 3)", range},
      {"capacity constructor with the top bit", [] { return make(3); },
       [](string&) { string t(std::uint64_t{1} << 63, allocator::get_default()); },
       raises_a<underflow_error>, 1000017, under_text, under},
      {"reserve npos", [] { return make(3); }, [](string& s) { s.reserve(npos); },
       raises_a<underflow_error>, 1000017, under_text, under},
      {"resize with the top bit", [] { return make(3); },
       [](string& s) { s.resize(std::uint64_t{1} << 63); }, raises_a<underflow_error>, 1000017,
       under_text, under},
      {"resize_uninitialized with the top bit", [] { return make(45); },
       [](string& s) { s.resize_uninitialized(npos, true); }, raises_a<underflow_error>, 1000017,
       under_text, under},
      {"append of a negative count to an empty string", [] { return string(); },
       [](string& s) { s.append("abc", opaque(npos)); }, raises_a<underflow_error>, 1000017,
       under_text, under},
      {"append of a negative count to a string", [] { return make(10); },
       [](string& s) { s.append(opaque(npos - 5), 'x'); }, raises_a<underflow_error>, 1000017,
       under_text, under},
      {"insert of a negative count", [] { return make(10); },
       [](string& s) { s.insert(2, "abc", opaque(npos - 1)); }, raises_a<underflow_error>, 1000017,
       under_text, under},
      {"a length with the top bit set cannot be reserved", [] { return make(100); },
       [](string& s) { s.append((std::uint64_t{1} << 63) - 1, 'x'); }, raises_a<underflow_error>,
       1000017, under_text, under},
      {"push_back at 2^64 - 10",
       [] {
         string s;
         forge_size(s, npos - 9);
         return s;
       },
       [](string& s) { s.push_back('x'); }, raises_a<overflow_error>, 1000024, over_text, over},
      {"append that would wrap with the block overhead",
       [] {
         string s;
         forge_size(s, npos - 20);
         return s;
       },
       [](string& s) { s.append(12, 'x'); }, raises_a<overflow_error>, 1000024, over_text, over},
      {"append that just fits the overhead goes on to the growth rule",
       [] {
         string s;
         forge_size(s, npos - 20);
         return s;
       },
       [](string& s) { s.append(11, 'x'); }, raises_a<underflow_error>, 1000017, under_text, under},
  };
  check_failures(cases);
}

TEST(StringFailures, TwoByteTable) {
  const std::vector<failure_case<u16string>> cases = {
      {"characters above 255 show as '?'", [] { return u16string::view(u"a\u00e9\u4e2dz"); },
       [](u16string& s) { s.push_back(u'x'); }, raises_a<rvalue_error>, 1000011,
       "RValue change: a\xe9?z", rvalue},
      {"erase beyond the size", [] { return u16string(u"abc"); }, [](u16string& s) { s.erase(4); },
       raises_a<out_of_range>, 1000003, "Index 4 out of range [0, 3)", range},
      {"reserve with the top bit", [] { return u16string(u"abc"); },
       [](u16string& s) { s.reserve(npos >> 1 << 1); }, raises_a<underflow_error>, 1000017,
       under_text, under},
      {"push_back at 2^64 - 6",
       [] {
         u16string s;
         forge_size(s, npos - 5);
         return s;
       },
       [](u16string& s) { s.push_back(u'x'); }, raises_a<overflow_error>, 1000024, over_text, over},
      // 2n + 10 bytes would wrap: reported as the allocation it cannot be.
      {"a capacity whose block size wraps", [] { return u16string(u"abc"); },
       [](u16string& s) { s.reserve((std::uint64_t{1} << 63) - 5); }, raises_a<bad_alloc>, 1000002,
       "Allocation failed . trying to allocate ; $items: $=9223372036854775808", nullptr},
  };
  check_failures(cases);
}

TEST(StringFailures, FailedAllocationLeavesTheStringUnchanged) {
  counting_allocator a;
  string s(text(45).c_str(), a);
  const string copy(s);
  const snapshot before(s);
  a.fail_after(0);
  EXPECT_THROW(s.push_back('x'), bad_alloc);
  EXPECT_THROW(s.append(text(100).c_str()), bad_alloc);
  a.stop_failing();
  EXPECT_TRUE(snapshot(s) == before);
  EXPECT_EQ(share_count(copy), 2);
}

// ---- Edge cases of the design ----

struct edge_case {
  const char* name;
  void (*check)();
};

TEST(StringEdgeCases, Table) {
  const edge_case cases[] = {
      {"find of nothing from 0 in an empty string", [] { EXPECT_EQ(string().find("", 0, 0), 0u); }},
      {"find of nothing from 5 in 3 characters", [] { EXPECT_EQ(make(3).find("", 5, 0), npos); }},
      {"find of nothing at the size", [] { EXPECT_EQ(make(3).find("", 3, 0), 3u); }},
      {"rfind of nothing from 10 in 3 characters", [] { EXPECT_EQ(make(3).rfind("", 10, 0), 3u); }},
      {"find longer than the rest", [] { EXPECT_EQ(make(5).find("de", 4, 2), npos); }},
      {"erase at the size changes nothing",
       [] {
         string s = make(3);
         s.erase(3);
         EXPECT_EQ(std_of(s), "abc");
       }},
      {"appending a string to itself doubles it",
       [] {
         for (std::size_t n : {3, 30, 45}) {
           string s = make(n);
           s.append(s);
           EXPECT_EQ(std_of(s), text(n) + text(n));
         }
       }},
      {"appending two characters from offset 3 of itself",
       [] {
         string s = make(38);
         s.append(s.data() + 3, 2);
         EXPECT_EQ(std_of(s), text(38) + "de");
       }},
      {"replacing the first character by five of itself from offset 2",
       [] {
         for (std::size_t n : {10, 39, 60}) {
           string s = make(n);
           s.replace(0, 1, s, 2, 5);
           std::string e = text(n);
           e.replace(0, 1, e, 2, 5);
           EXPECT_EQ(std_of(s), e);
         }
       }},
      {"appending a null text changes nothing",
       [] {
         string s = make(45);
         const string copy(s);
         s.append(static_cast<const char*>(nullptr));
         s += static_cast<const char*>(nullptr);
         EXPECT_EQ(std_of(s), text(45));
         EXPECT_EQ(share_count(s), 2);
       }},
      {"self-assignment: inline, shared, shrunk private",
       [] {
         string in = make(5), shared = make(45), shrunk = make(45);
         const string keep(shared);
         shrunk.resize(10);
         for (string* s : {&in, &shared, &shrunk}) {
           const snapshot before(*s);
           const string& same = *s;
           *s = same;
           EXPECT_TRUE(snapshot(*s) == before);
         }
       }},
      {"assign of a substring of itself keeps it in place",
       [] {
         string s = make(45);
         s.assign(s, 40, 3);
         EXPECT_EQ(std_of(s), "opq");
         string t = make(45);
         t.assign(t.data() + 2, 41);
         EXPECT_EQ(std_of(t), text(41, 'c'));
         EXPECT_EQ(t.capacity(), 59u);
       }},
      {"insert from itself reads the moved characters",
       [] {
         string s = make(10);
         s.insert(2, s.data() + 1, 4);
         EXPECT_EQ(std_of(s),
                   "ab"
                   "bcde"
                   "cdefghij");
       }},
      {"insert at an iterator returns the new character",
       [] {
         string s = make(45);
         const string copy(s);
         const auto it = s.insert(s.cbegin() + 3, 'X');
         EXPECT_EQ(*it, 'X');
         EXPECT_EQ(it, s.data() + 3);
         EXPECT_EQ(share_count(s), 1);
       }},
      {"erase of an iterator range returns the first kept character",
       [] {
         string s = make(45);
         const string copy(s);
         const auto it = s.erase(s.cbegin() + 2, s.cbegin() + 4);
         EXPECT_EQ(*it, 'e');
         EXPECT_EQ(it, s.data() + 2);
         string t = make(45);
         const string t_copy(t);
         const auto end = t.erase(t.cbegin() + 45, t.cbegin() + 45);
         EXPECT_EQ(end, t.data() + 45);
         EXPECT_EQ(share_count(t), 1);  // handed out in a private buffer
       }},
      {"replace with an empty source range erases or truncates",
       [] {
         string s = make(10);
         s.replace(s.cbegin() + 2, s.cbegin() + 4, "", "");
         EXPECT_EQ(std_of(s), "abefghij");
         s.replace(s.cbegin() + 5, s.cbegin() + 8, "", "");
         EXPECT_EQ(std_of(s), "abefg");
       }},
      {"concatenation of non-default allocators is on the default one",
       [] {
         counting_allocator a;
         const string x(text(30).c_str(), a), y(text(30).c_str(), a);
         for (const string& r :
              {x + y, x + "abc", "abc" + y, x + static_cast<const char*>(nullptr)}) {
           EXPECT_EQ(&r.get_allocator(), &allocator::get_default());
         }
         EXPECT_EQ(std_of(x + y), text(30) + text(30));
         EXPECT_EQ(std_of(static_cast<const char*>(nullptr) + y), text(30));
       }},
      {"swap of different allocators keeps each allocator",
       [] {
         counting_allocator a, b;
         string x(text(45).c_str(), a), y(text(5).c_str(), b);
         x.swap(y);
         EXPECT_EQ(&x.get_allocator(), &a);
         EXPECT_EQ(&y.get_allocator(), &b);
         EXPECT_EQ(std_of(x), text(5));
         EXPECT_EQ(std_of(y), text(45));
         EXPECT_EQ(a.live_blocks(), 0);
         EXPECT_EQ(b.live_blocks(), 1);
       }},
      {"swap of the same allocator exchanges views too",
       [] {
         const std::string long_text = text(50);
         string v = string::view(long_text.c_str()), s = make(45);
         const char* block = s.data();
         v.swap(s);
         EXPECT_EQ(v.data(), block);
         EXPECT_EQ(where_of(s), where::view);
         EXPECT_EQ(s.data(), long_text.c_str());
       }},
      {"swap of an empty view leaves no pointer into the other object",
       [] {
         string v = string::view(nullptr), s = make(5);
         v.swap(s);
         { const string gone = std::move(v); }
         EXPECT_EQ(s.size(), 0u);
         EXPECT_EQ(s.data()[0], '\0');
       }},
      {"swap of different allocators raises for a view on either side",
       [] {
         counting_allocator a;
         string v = string::view("abc"), s(text(5).c_str(), a);
         EXPECT_THROW(v.swap(s), rvalue_error);
         EXPECT_THROW(s.swap(v), rvalue_error);
         EXPECT_EQ(std_of(s), text(5));
       }},
      {"comparison: bytes over the shorter length, then shorter first",
       [] {
         EXPECT_LT(string("ab"), string("abc"));
         EXPECT_LT(string("abc"), string("abd"));
         EXPECT_LT(string("a"), string("\xff"));
         EXPECT_EQ(string("abc"), "abc");
         EXPECT_EQ(string("ab").compare(string("abc")), -1);
         EXPECT_GT(string("abd").compare("abc"), 0);
         EXPECT_EQ(string(std::string("a\0b", 3).c_str(), 3),
                   string(std::string("a\0b", 3).c_str(), 3));
       }},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// ---- Allocators ----

TEST(StringAllocators, DifferentAllocatorsNeverShare) {
  counting_allocator a, b;
  {
    const string x(text(45).c_str(), a);
    EXPECT_EQ(a.live_blocks(), 1);
    const string same(x);
    EXPECT_EQ(share_count(x), 2);
    const string other(x, b);
    EXPECT_NE(other.data(), x.data());
    EXPECT_EQ(&other.get_allocator(), &b);
    EXPECT_EQ(b.live_blocks(), 1);
    string assigned(b);
    assigned = x;
    EXPECT_NE(assigned.data(), x.data());
    EXPECT_EQ(share_count(x), 2);
    string moved(b);
    moved = string(x);
    EXPECT_NE(moved.data(), x.data());
    EXPECT_EQ(&moved.get_allocator(), &b);
    EXPECT_EQ(b.live_blocks(), 3);
    EXPECT_EQ(std_of(other), text(45));
    EXPECT_EQ(std_of(assigned), text(45));
  }
  EXPECT_EQ(a.live_blocks(), 0);
  EXPECT_EQ(b.live_blocks(), 0);
}

TEST(StringAllocators, BlocksComeFromAndReturnToTheStringsAllocator) {
  counting_allocator a;
  {
    string s(a);
    for (int i = 0; i < 200; ++i) s.push_back('x');
    EXPECT_EQ(a.live_blocks(), 1);
    const string copy(s);
    s.erase(0, 1);
    EXPECT_EQ(a.live_blocks(), 2);
    s.resize_uninitialized(5, true);
    EXPECT_EQ(a.live_blocks(), 1);
  }
  EXPECT_EQ(a.live_blocks(), 0);
}

// ---- Threads ----

TEST(StringThreads, SharersCopyAndDieOnSeveralThreads) {
  const string original = make(100);
  constexpr int threads = 4;
  std::vector<std::future<bool>> done;
  for (int t = 0; t < threads; ++t) {
    done.push_back(std::async(std::launch::async, [&original] {
      bool same = true;
      for (int i = 0; i < 20000; ++i) {
        string copy(original);
        if (i % 7 == 0) {
          copy.push_back('x');  // detaches this copy only
          same = same && copy.size() == 101 && copy.starts_with(original);
        } else {
          same = same && copy == original && copy.data() == original.data();
        }
      }
      return same;
    }));
  }
  for (auto& f : done) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(f.get());
  }
  EXPECT_EQ(share_count(original), 1);
  EXPECT_EQ(std_of(original), text(100));
}

}  // namespace
}  // namespace zqtc
