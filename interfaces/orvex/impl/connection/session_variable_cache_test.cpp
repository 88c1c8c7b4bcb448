#include "interfaces/orvex/impl/connection/session_variable_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/testing/session_variable_sessions.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/testing/allocator_and_crash_doubles.h"

namespace ORVEX {
namespace {

using testing::printedSessionVariables;
using testing::SessionVariableSessions;

enum class VarOp { SET, UNSET, OPEN, CLOSE, SENT };

struct VarStep {
  VarOp op;
  std::size_t session = 0;  // the reporting session (0: the connection itself)
  std::string name = {};
  std::string text = {};
};

struct VarCase {
  const char* name;
  std::vector<VarStep> steps;     // run after opening sessions 1 and 2
  std::vector<std::string> maps;  // connection, session 1, 2, ... afterwards
};

void PrintTo(const VarCase& c, std::ostream* out) { *out << c.name; }

class SessionVariableSequences : public ::testing::TestWithParam<VarCase> {};

TEST_P(SessionVariableSequences, LeaveEveryMapWithItsPendingChanges) {
  const VarCase& c = GetParam();
  SessionVariableSessions s(zqtc::allocator::get_default());
  s.open();
  s.open();
  for (const VarStep& step : c.steps) {
    const SessionVariableMap* skip = s.mapOf(step.session);
    switch (step.op) {
      case VarOp::SET:
        s.maps.set(step.name.data(), step.name.size(), step.text.data(), step.text.size(), skip);
        break;
      case VarOp::UNSET:
        s.maps.unset(step.name.data(), step.name.size(), skip);
        break;
      case VarOp::OPEN:
        s.open();
        break;
      case VarOp::CLOSE:
        s.close(step.session);
        break;
      case VarOp::SENT:
        s.held[step.session]->clearChanges();
        break;
    }
  }
  std::vector<std::string> printed;
  for (std::size_t i = 0; i < s.held.size(); ++i) printed.push_back(s.printed(i));
  EXPECT_EQ(printed, c.maps);
}

const std::string NUL_NAME("A\0B", 3);
const VarCase VAR_CASES[] = {
    {"SetReachesAllButTheReporter", {{VarOp::SET, 1, "X", "1"}}, {"X=1;", "", "X=1;"}},
    {"SetByTheConnectionReachesAllSessions", {{VarOp::SET, 0, "X", "1"}}, {"", "X=1;", "X=1;"}},
    {"UnsetAfterSetKeepsTheNameWithoutText",
     {{VarOp::SET, 1, "X", "1"}, {VarOp::UNSET, 2, "X"}},
     {"X-;", "X-;", "X=1;"}},
    {"LastChangeOfANameWins",
     {{VarOp::SET, 1, "X", "1"}, {VarOp::SET, 1, "X", "22"}, {VarOp::SET, 2, "X", "3"}},
     {"X=3;", "X=3;", "X=22;"}},
    {"NamesInByteOrder",
     {{VarOp::SET, 2, "b", "1"},
      {VarOp::SET, 2, "AB", "2"},
      {VarOp::SET, 2, "A", "3"},
      {VarOp::SET, 2, "", "4"},
      {VarOp::SET, 2, NUL_NAME, "5"}},
     {"=4;A=3;" + NUL_NAME + "=5;AB=2;b=1;", "=4;A=3;" + NUL_NAME + "=5;AB=2;b=1;", ""}},
    {"EmptyTextIsSetNotUnset", {{VarOp::SET, 1, "X", ""}}, {"X=;", "", "X=;"}},
    {"NewSessionStartsWithEveryChange",
     {{VarOp::SET, 1, "X", "1"}, {VarOp::UNSET, 2, "Y"}, {VarOp::SET, 2, "X", "2"}, {VarOp::OPEN}},
     {"X=2;Y-;", "X=2;Y-;", "X=1;", "X=2;Y-;"}},
    {"SentChangesLeaveTheSessionEmpty",
     {{VarOp::SET, 1, "X", "1"}, {VarOp::SENT, 2}, {VarOp::SET, 1, "Y", "2"}},
     {"X=1;Y=2;", "", "Y=2;"}},
    {"ClosedSessionIsLeftOut",
     {{VarOp::CLOSE, 1}, {VarOp::SET, 2, "X", "1"}, {VarOp::OPEN}},
     {"X=1;", "(closed)", "", "X=1;"}},
};

INSTANTIATE_TEST_SUITE_P(Table, SessionVariableSequences, ::testing::ValuesIn(VAR_CASES),
                         [](const auto& param) { return std::string(param.param.name); });

// Dead maps leave the list at the next update, and at the next new map:
// sessions opened and closed without any change in between do not make it
// grow.
TEST(SessionVariableMaps, DropTheEntriesOfDeadMaps) {
  SessionVariableSessions s(zqtc::allocator::get_default());
  for (int i = 0; i < 1000; ++i) s.close(s.open());
  EXPECT_LE(s.maps.entryCount(), 2u);

  const std::size_t a = s.open();
  const std::size_t b = s.open();
  s.close(a);
  EXPECT_EQ(s.maps.entryCount(), 3u);
  s.maps.set("X", 1, "1", 1, nullptr);
  EXPECT_EQ(s.maps.entryCount(), 2u);
  EXPECT_EQ(s.printed(0), "X=1;");
  EXPECT_EQ(s.printed(b), "X=1;");
}

// The request builder's view: the changes in name order, a long text
// whole, nothing past the last.
TEST(SessionVariableMap, HandsOutItsChangesInNameOrder) {
  SessionVariableSessions s(zqtc::allocator::get_default());
  const std::string longText(1 << 20, 'v');
  s.maps.set("long", 4, longText.data(), longText.size(), nullptr);
  s.maps.unset("gone", 4, nullptr);
  const SessionVariableMap& map = *s.held[0];
  ASSERT_TRUE(map.hasChanges());

  SessionVariableChange change;
  ASSERT_TRUE(map.getChange(0, change));
  EXPECT_EQ(std::string(change.name, change.nameLength), "gone");
  EXPECT_FALSE(change.isSet);
  EXPECT_EQ(change.valueLength, 0u);
  ASSERT_TRUE(map.getChange(1, change));
  EXPECT_EQ(std::string(change.name, change.nameLength), "long");
  EXPECT_TRUE(change.isSet);
  EXPECT_EQ(std::string(change.value, change.valueLength), longText);
  EXPECT_FALSE(map.getChange(2, change));

  s.held[0]->clearChanges();
  EXPECT_FALSE(map.hasChanges());
  EXPECT_FALSE(map.getChange(0, change));
}

// A change that finds no memory at any of its allocations leaves the map as
// it was: no new name without its text, no old name without its old text.
TEST(SessionVariableMap, WithoutMemoryKeepsItsEntries) {
  const std::string longText(200, 't');
  for (const char* name : {"new", "old"}) {
    for (std::size_t allowed = 0; allowed < 8; ++allowed) {
      SCOPED_TRACE(std::string(name) + " after " + std::to_string(allowed));
      zqtc::testing::counting_allocator heap;
      {
        SessionVariableMaps maps(heap);
        const SharedReference<SessionVariableMap> map = maps.createMap();
        maps.set("old", 3, "1", 1, nullptr);
        heap.fail_after(allowed);
        try {
          maps.set(name, 3, longText.data(), longText.size(), nullptr);
        } catch (const zqtc::bad_alloc& e) {
          e.set_handled();
          EXPECT_EQ(printedSessionVariables(*map), "old=1;");
        }
        heap.stop_failing();
      }
      EXPECT_EQ(heap.live_blocks(), 0);
    }
  }
}

}  // namespace
}  // namespace ORVEX
