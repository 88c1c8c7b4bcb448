// The error object: entries and what each index reads as, copying,
// clearing and appending, memory shortages while storing, and concurrent
// adds.
#include "interfaces/orvex/impl/error/error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/orvex/impl/error_codes/last_error_record.h"
#include "interfaces/orvex/string_encoding_type.h"
#include "zqt/base/allocator.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

using Enc = ORVEX_StringEncodingType;
using zqtc::testing::counting_allocator;

zqtc::allocator& heap() { return zqtc::allocator::get_default(); }

// Everything one index of an error object reads as.
struct Read {
  std::int32_t code;
  std::int32_t level;
  std::int32_t position;
  std::string state;
  std::string text;

  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Read& r) {
  return out << "{" << r.code << ", " << r.level << ", " << r.position << ", \"" << r.state
             << "\", \"" << r.text << "\"}";
}

Read readAt(const Error& e, std::int64_t index = Error::CURRENT) {
  const std::string text(e.getErrorText(index), e.getErrorTextLength(index));
  EXPECT_EQ(std::strlen(e.getErrorText(index)), text.size());
  return {e.getErrorCode(index), e.getErrorLevel(index), e.getErrorPosition(index),
          e.getSQLState(index), text};
}

const Read NONE = {0, 3, 0, "0000", ""};
const Read LOST = {-10760, 2, 1, "HY001", "Memory allocation failed."};

// A message long enough to need a block of its own (40 bytes or more).
std::string longMessage(int n) {
  return "server error number " + std::to_string(n) + " with a text beyond the inline size";
}

void addServerError(Error& e, std::int32_t code, const std::string& text,
                    const char* state = "42000", std::int32_t level = 1) {
  e.addError(code, level, 17, state, text.data(), text.size(), Enc::UTF8);
}

TEST(Error, FreshAndEmptyObjectsReadAsNoError) {
  Error e(heap());
  EXPECT_EQ(readAt(e), NONE);
  EXPECT_EQ(readAt(e, 0), NONE);
  EXPECT_EQ(e.getErrorCount(), 0u);
  EXPECT_FALSE(e.hasError());
  EXPECT_FALSE(e.getErrorList());
  EXPECT_STREQ(e.getSQLStateAt(5), "0000");
  EXPECT_EQ(e.getErrorCodeAt(5), 0);
}

TEST(Error, EntriesByIndexAndTheCurrentIndex) {
  Error e(heap());
  addServerError(e, 259, "invalid table name", "HY000", 1);
  addServerError(e, 1, "a warning", "01000", 0);
  addServerError(e, -10807, longMessage(3), "", 2);

  EXPECT_EQ(e.getErrorCount(), 3u);
  EXPECT_EQ(readAt(e, 0), (Read{259, 1, 17, "HY000", "invalid table name"}));
  EXPECT_EQ(readAt(e, 1), (Read{1, 0, 17, "01000", "a warning"}));
  EXPECT_EQ(readAt(e, 2), (Read{-10807, 2, 17, "", longMessage(3)}));
  EXPECT_EQ(readAt(e, 3), NONE);
  EXPECT_EQ(readAt(e, -5), NONE);

  EXPECT_EQ(readAt(e), readAt(e, 0));
  EXPECT_TRUE(e.hasError());
  EXPECT_FALSE(e.isConnectionDown());
  e.setCurrentIndex(1);
  EXPECT_EQ(readAt(e), readAt(e, 1));
  EXPECT_FALSE(e.hasError()) << "a warning is no error";
  e.setCurrentIndex(2);
  EXPECT_TRUE(e.isConnectionDown());
  e.setCurrentIndex(3);
  EXPECT_EQ(readAt(e), NONE);
  EXPECT_FALSE(e.hasError());
}

TEST(Error, PredicatesOnTheCurrentEntry) {
  struct Case {
    std::int32_t code;
    const char* text;
    bool down;
    bool canceled;
  };
  const Case cases[] = {
      {-10806, "x", true, false},
      {-10807, "x", true, false},
      {-10808, "x", false, false},
      {139, "anything", false, true},
      {478, "user defined: ExecutionCanceled exception raised", false, true},
      {478, "ExecutionCanceled", false, false},
      {479, "ExecutionCanceled exception", false, false},
  };
  for (const Case& c : cases) {
    Error e(heap());
    addServerError(e, c.code, c.text);
    EXPECT_EQ(e.isConnectionDown(), c.down) << c.code;
    EXPECT_EQ(e.isExecutionCanceled(), c.canceled) << c.code << " " << c.text;
  }
}

TEST(Error, SqlStatesAreFiveCharactersOrNone) {
  Error e(heap());
  const char raw[5] = {'H', 'Y', '0', '0', '9'};  // as it lies in a reply: no terminator
  e.addError(1, 1, 1, raw, "a", 1, Enc::UTF8);
  e.addError(2, 1, 1, "HY0001234", "b", 1, Enc::UTF8);
  e.addError(3, 1, 1, "", "c", 1, Enc::UTF8);
  e.addError(4, 1, 1, nullptr, "d", 1, Enc::UTF8);
  e.addError(5, 1, 1, "S1", "e", 1, Enc::UTF8);
  EXPECT_STREQ(e.getSQLState(0), "HY009");
  EXPECT_STREQ(e.getSQLState(1), "HY000");
  EXPECT_STREQ(e.getSQLState(2), "");
  EXPECT_STREQ(e.getSQLState(3), "");
  EXPECT_STREQ(e.getSQLState(4), "S1");
}

TEST(Error, ServerTextsInUtf8AndCesu8) {
  Error e(heap());
  // U+00E9 and U+1F600: CESU-8 writes the second as a surrogate pair.
  const std::string cesu8 = "caf\xc3\xa9 \xed\xa0\xbd\xed\xb8\x80";
  const std::string utf8 = "caf\xc3\xa9 \xf0\x9f\x98\x80";
  e.addError(10, 1, 1, "", cesu8.data(), cesu8.size(), Enc::CESU8);
  e.addError(11, 1, 1, "", utf8.data(), utf8.size(), Enc::UTF8);
  // Not valid CESU-8: kept as received.
  const std::string broken = "bad \xff\xfe tail";
  e.addError(12, 1, 1, "", broken.data(), broken.size(), Enc::CESU8);
  e.addError(13, 1, 1, "", nullptr, 0, Enc::CESU8);
  EXPECT_EQ(readAt(e, 0).text, utf8);
  EXPECT_EQ(readAt(e, 1).text, utf8);
  EXPECT_EQ(readAt(e, 2).text, broken);
  EXPECT_EQ(readAt(e, 3).text, "");
  // Another encoding: counted, not stored, and so is every later error.
  e.addError(14, 1, 1, "", "x", 1, Enc::Ascii);
  EXPECT_EQ(lastErrorRecord().code, 14);
  addServerError(e, 15, "stored?");
  EXPECT_EQ(e.getErrorCount(), 6u);
  EXPECT_EQ(readAt(e, 4), LOST);
  EXPECT_EQ(readAt(e, 5), LOST);
}

TEST(Error, RuntimeErrorsByIndex) {
  Error e(heap());
  e.addRuntimeError(RuntimeError::CONNECTION_FAILED, "db.example:30015", "Connection refused");
  EXPECT_EQ(readAt(e, 0),
            (Read{-10709, 1, 1, "", "Connection failed (db.example:30015:Connection refused)"}));
  e.addRuntimeError(static_cast<RuntimeError>(111));  // no row: "Unknown error"
  EXPECT_EQ(readAt(e, 1), (Read{-10899, 1, 1, "", "Unknown error"}));
  e.addRuntimeError(RuntimeError::PARAMETER_INDEX_ZERO);
  EXPECT_EQ(readAt(e, 2), (Read{-10300, 1, 1, "07009", "Invalid parameter index 0"}));
  e.addRuntimeError(RuntimeError::ROW_NOT_FOUND);
  EXPECT_EQ(readAt(e, 3), (Read{100, 1, 1, "02000", "Row not found"}));
  e.addRuntimeError(RuntimeError::CONVERSION_WOULD_TRUNCATE, 3, "VARCHAR", "INTEGER", 12, 4);
  EXPECT_EQ(readAt(e, 4).text,
            "Conversion of parameter/column (3) would truncate data (from VARCHAR to INTEGER, "
            "needed 12, supplied 4 bytes)");
}

TEST(Error, ClearDropsTheListForThisObjectOnly) {
  counting_allocator a;
  Error e(a);
  const std::ptrdiff_t before = a.live_blocks();
  e.clear();  // count 0: nothing changes, nothing is allocated
  EXPECT_EQ(a.live_blocks(), before);

  addServerError(e, 1, longMessage(1));
  addServerError(e, 2, "two");
  e.setCurrentIndex(1);
  const ErrorListHandle held = e.getErrorList();
  e.clear();
  EXPECT_EQ(e.getErrorCount(), 0u);
  EXPECT_EQ(e.getCurrentIndex(), 0u);
  EXPECT_EQ(readAt(e, 0), NONE);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), 2u);
  EXPECT_EQ(std::string((*held)[0].message.data()), longMessage(1));
  addServerError(e, 3, "three");
  EXPECT_EQ(readAt(e, 0).code, 3);
  EXPECT_EQ(held->size(), 2u);
}

TEST(Error, CopiesShareTheListUntilOneChanges) {
  Error original(heap());
  addServerError(original, 1, longMessage(1));
  original.setCurrentIndex(1);
  Error copy(original);
  EXPECT_EQ(copy.getErrorList().get(), original.getErrorList().get());
  EXPECT_EQ(copy.getErrorCount(), 1u);
  EXPECT_EQ(copy.getCurrentIndex(), 1u);
  EXPECT_EQ(readAt(copy, 0), readAt(original, 0));

  addServerError(copy, 2, "second");
  EXPECT_NE(copy.getErrorList().get(), original.getErrorList().get());
  EXPECT_EQ(original.getErrorCount(), 1u);
  EXPECT_EQ(readAt(original, 1), NONE);
  EXPECT_EQ(readAt(copy, 1).code, 2);

  // A copy of an object that holds only a count reads as the
  // memory-allocation error.
  Error counted(heap());
  counted.addMemoryAllocationFailed(1);
  const Error copyOfCounted(counted);
  EXPECT_EQ(readAt(copyOfCounted), LOST);
  EXPECT_TRUE(copyOfCounted.hasError());
}

TEST(Error, TheSharedOutOfMemoryError) {
  const Error& e = Error::getOutOfMemoryError();
  EXPECT_EQ(&e, &Error::getOutOfMemoryError());
  EXPECT_EQ(e.getErrorCount(), 1u);
  EXPECT_FALSE(e.getErrorList());
  EXPECT_EQ(readAt(e), LOST);
  EXPECT_EQ(readAt(e, 1), NONE);
}

TEST(Error, AssignCopiesOntoItsOwnAllocator) {
  counting_allocator mine;
  Error source(heap());
  addServerError(source, 1, longMessage(1));
  addServerError(source, 2, "two");
  source.setCurrentIndex(1);
  Error target(mine);
  addServerError(target, 99, "replaced");

  target.assign(source);
  target.assign(target);  // nothing
  EXPECT_EQ(target.getErrorCount(), 2u);
  EXPECT_EQ(target.getCurrentIndex(), 1u);
  EXPECT_EQ(readAt(target, 0), readAt(source, 0));
  EXPECT_EQ(readAt(target, 1), readAt(source, 1));
  EXPECT_NE(target.getErrorList().get(), source.getErrorList().get());
  EXPECT_EQ(&target.getErrorList()->get_allocator(), &mine);

  // The copy cannot be allocated: the count stays, no entry is kept.
  mine.fail_after(0);
  target.assign(source);
  mine.stop_failing();
  EXPECT_EQ(target.getErrorCount(), 2u);
  EXPECT_FALSE(target.getErrorList());
  EXPECT_EQ(readAt(target, 0), LOST);
  EXPECT_EQ(readAt(target, 1), LOST);
}

TEST(Error, AppendErrors) {
  Error e(heap());
  addServerError(e, 1, "one");
  Error other(heap());
  addServerError(other, 2, "two");
  other.addMemoryAllocationFailed(1);
  e.appendErrors(other);
  e.appendErrors(e);  // nothing
  EXPECT_EQ(e.getErrorCount(), 3u);
  EXPECT_EQ(readAt(e, 0).code, 1);
  EXPECT_EQ(readAt(e, 1).code, 2);
  EXPECT_EQ(readAt(e, 2), LOST);
  EXPECT_EQ(e.getCurrentIndex(), 0u);

  // Into an empty object.
  Error empty(heap());
  empty.appendErrors(other);
  EXPECT_EQ(empty.getErrorCount(), 2u);
  EXPECT_EQ(readAt(empty, 0).code, 2);

  // When this object already lost entries, the new ones are only counted.
  Error lossy(heap());
  lossy.addMemoryAllocationFailed(1);
  lossy.appendErrors(other);
  EXPECT_EQ(lossy.getErrorCount(), 3u);
  EXPECT_EQ(readAt(lossy, 1), LOST);

  // The combined list cannot be allocated: every entry reads as lost.
  counting_allocator a;
  Error failing(a);
  addServerError(failing, 5, "five");
  a.fail_after(0);
  failing.appendErrors(other);
  a.stop_failing();
  EXPECT_EQ(failing.getErrorCount(), 3u);
  EXPECT_EQ(readAt(failing, 0), LOST);
}

TEST(Error, AddErrorListAndCountsWithoutEntries) {
  Error e(heap());
  const std::string text = longMessage(7);
  const ErrorDetails entries[] = {
      {301, 1, 5, "23000", text.data(), text.size(), heap()},
      {302, 0, 6, "", "warn", 4, heap()},
  };
  e.addErrorList(entries, 2);
  EXPECT_EQ(e.getErrorCount(), 2u);
  EXPECT_EQ(readAt(e, 0), (Read{301, 1, 5, "23000", text}));
  EXPECT_EQ(readAt(e, 1), (Read{302, 0, 6, "", "warn"}));
  EXPECT_EQ(lastErrorRecord().code, 302);
  e.addErrorList(entries, 0);
  EXPECT_EQ(e.getErrorCount(), 2u);

  e.addMemoryAllocationFailed(2);
  EXPECT_EQ(e.getErrorCount(), 4u);
  EXPECT_EQ(readAt(e, 3), LOST);
}

// ---- Memory shortages while storing ----

TEST(Error, StoringFailsForTheSecondOfThreeErrors) {
  counting_allocator a;
  Error e(a);
  addServerError(e, 1, longMessage(1));
  a.fail_after(0);
  addServerError(e, 2, longMessage(2));
  a.stop_failing();
  addServerError(e, 3, longMessage(3));  // could be stored, but only counts
  EXPECT_EQ(e.getErrorCount(), 3u);
  EXPECT_EQ(readAt(e, 0), (Read{1, 1, 17, "42000", longMessage(1)}));
  EXPECT_EQ(readAt(e, 1), LOST);
  EXPECT_EQ(readAt(e, 2), LOST);
}

// Every allocation step of an add fails in turn: the error is counted,
// the earlier entries stay, and nothing leaks.
TEST(Error, EveryFailingAllocationOnlyCounts) {
  for (std::size_t succeed = 0; succeed < 6; ++succeed) {
    counting_allocator a;
    {
      Error e(a);
      addServerError(e, 1, longMessage(1));
      e.addRuntimeError(RuntimeError::INTERNAL_ERROR, longMessage(2).c_str());
      a.fail_after(succeed);
      e.addRuntimeError(RuntimeError::INTERNAL_ERROR, longMessage(3).c_str());
      a.stop_failing();
      EXPECT_EQ(e.getErrorCount(), 3u) << succeed;
      EXPECT_EQ(readAt(e, 0).code, 1) << succeed;
      EXPECT_EQ(readAt(e, 1).code, -10999) << succeed;
      const Read third = readAt(e, 2);
      EXPECT_TRUE(third == LOST || third.text == "Internal Error: " + longMessage(3)) << succeed;
    }
    EXPECT_EQ(a.live_blocks(), 0) << succeed;
  }
}

TEST(Error, ServerErrorsAndTheLastErrorRecordUnderShortage) {
  counting_allocator a;
  Error e(a);
  const std::string cesu8 = longMessage(1);
  // The CESU-8 buffer itself cannot be had: counted, record untouched.
  lastErrorRecord() = {};
  a.fail_after(0);
  e.addError(70, 1, 1, "", cesu8.data(), cesu8.size(), Enc::CESU8);
  a.stop_failing();
  EXPECT_EQ(lastErrorRecord().flag, 0);
  EXPECT_EQ(readAt(e, 0), LOST);
  // Earlier errors lost: counted, record untouched.
  addServerError(e, 71, "after");
  EXPECT_EQ(lastErrorRecord().flag, 0);
  EXPECT_EQ(e.getErrorCount(), 2u);

  // The entry cannot be stored: counted, record set.
  Error f(a);
  a.fail_after(1);  // the CESU-8 buffer only
  f.addError(72, 1, 1, "", cesu8.data(), cesu8.size(), Enc::CESU8);
  a.stop_failing();
  EXPECT_EQ(readAt(f, 0), LOST);
  EXPECT_EQ(lastErrorRecord().flag, 1);
  EXPECT_EQ(lastErrorRecord().code, 72);
}

TEST(Error, EntriesOutsideAnErrorObject) {
  const ErrorDetails row = ErrorDetails::fromRuntimeError(heap(), RuntimeError::ROW_NOT_PROCESSED);
  EXPECT_EQ(row.errorCode, -10512);
  EXPECT_EQ(row.level, 1);
  EXPECT_EQ(row.position, 1);
  EXPECT_STREQ(row.sqlState, "");
  EXPECT_EQ(std::string(row.message.data()), "Row not processed due to previous error");

  const ErrorDetails column =
      ErrorDetails::fromRuntimeError(heap(), RuntimeError::INVALID_COLUMN_INDEX, 4);
  EXPECT_STREQ(column.sqlState, "07009");
  EXPECT_EQ(std::string(column.message.data()), "Invalid column index (4)");

  counting_allocator a;
  a.fail_after(0);
  const ErrorDetails lost = ErrorDetails::fromRuntimeError(
      a, RuntimeError::SESSION_RECONNECTED);  // a text of its own block
  a.stop_failing();
  EXPECT_EQ(lost.errorCode, -10760);
  EXPECT_EQ(lost.level, 2);
  EXPECT_STREQ(lost.sqlState, "HY001");
  EXPECT_EQ(std::string(lost.message.data()), "Memory allocation failed.");
}

// ---- Concurrency ----

// Writers add errors while readers read them: no error is lost, each
// writer's entries keep their order, and readers see consistent entries.
TEST(Error, ConcurrentAddsLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kAdds = 60;
  Error e(heap());
  std::atomic<int> ready{0};
  std::atomic<bool> writing{true};
  std::vector<std::future<void>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::async(std::launch::async, [&e, &ready, w] {
      ready.fetch_add(1);
      while (ready.load() < kWriters + 1) std::this_thread::yield();
      for (int i = 0; i < kAdds; ++i) {
        const int n = (w + 1) * 1000 + i;
        if (i % 2 == 0) {
          addServerError(e, n, longMessage(n));
        } else {
          e.addRuntimeError(RuntimeError::INVALID_COLUMN_INDEX, n);
        }
      }
    }));
  }
  auto reader = std::async(std::launch::async, [&e, &ready, &writing] {
    ready.fetch_add(1);
    while (writing.load()) {
      const std::uint64_t n = e.getErrorCount();
      for (std::uint64_t i = 0; i < n; ++i) {
        // An index below the count holds a stored error.
        if (e.getErrorCode(static_cast<std::int64_t>(i)) == 0) return false;
      }
    }
    return true;
  });
  for (auto& f : writers) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    f.get();
  }
  writing.store(false);
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(reader.get());

  ASSERT_EQ(e.getErrorCount(), static_cast<std::uint64_t>(kWriters * kAdds));
  const ErrorListHandle list = e.getErrorList();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), static_cast<std::size_t>(kWriters * kAdds));
  int next[kWriters] = {};
  for (const ErrorDetails& entry : *list) {
    // Server errors carry their number as code, runtime errors in the text.
    const std::string text = entry.message.data();
    const int n =
        entry.errorCode == -10310 ? std::stoi(text.substr(text.find('(') + 1)) : entry.errorCode;
    const int w = n / 1000 - 1;
    ASSERT_TRUE(w >= 0 && w < kWriters) << n;
    EXPECT_EQ(n, (w + 1) * 1000 + next[w]);
    if (entry.errorCode != -10310) {
      EXPECT_EQ(text, longMessage(n));
    }
    ++next[w];
  }
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(next[w], kAdds);
}

}  // namespace
}  // namespace ORVEX
