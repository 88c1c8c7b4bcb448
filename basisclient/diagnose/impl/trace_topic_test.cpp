#include "basisclient/diagnose/trace_topic.h"

#include <gtest/gtest.h>

#include <string>

#include "basisclient/basis_errors.h"
#include "basisclient/testing/bounded_runs_and_crash_reports.h"
#include "basisclient/testing/trace_recording.h"
#include "zqt/base/exception.h"
#include "zqt/base/sstream.h"

namespace Diagnose {
namespace {

using testing::ScopedRecordingHandler;

TEST(TraceTopic, LevelNamesAndLetters) {
  struct Case {
    std::int32_t level;
    const char* name;
    char letter;
  };
  const Case cases[] = {
      {-3, "Default", '.'},      {-2, "None", 'n'},     {-1, "Undefined", '?'},
      {0, "Fatal", 'f'},         {1, "Error", 'e'},     {2, "Warning", 'w'},
      {3, "Info", 'i'},          {4, "Interface", 'a'}, {5, "Debug", 'd'},
      {6, "InterfaceFull", 'A'}, {7, "DebugFull", 'D'},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(TraceTopic::getLevelName(c.level), c.name) << c.level;
    EXPECT_EQ(TraceTopic::getLevelLetter(c.level), c.letter) << c.level;
  }
  EXPECT_STREQ(TraceTopic::getLevelName(-4), "Invalid Level");
  EXPECT_STREQ(TraceTopic::getLevelName(8), "Invalid Level");

  zqtc::ostringstream out(zqtc::allocator::get_default());
  out << TraceTopic::Warning << "|" << TraceTopic::Default;
  const zqtc::string text = out.str();
  EXPECT_EQ(std::string(text.data(), text.size()), "Warning|Default");
}

TEST(TraceTopic, LetterOfAnUnknownLevelRaises) {
  for (const std::int32_t level : {8, -4, 256}) {
    try {
      TraceTopic::getLevelLetter(level);
      ADD_FAILURE() << level;
    } catch (const zqtc::exception& e) {
      EXPECT_TRUE(e.is(Basis::ERR_DIAGNOSE_UNKNOWN_TRACE_LEVEL_ERROR()));
      EXPECT_EQ(zqtc::testing::rendered(e), "Unknown TraceLevel: " + std::to_string(level));
    }
  }
}

TEST(TraceTopic, BasisTopicIsRegisteredAtFatal) {
  EXPECT_STREQ(TRACE_BASIS.getName(), "BasisClient");
  EXPECT_STREQ(TRACE_BASIS.getDescription(), "BasisClient operations");
  EXPECT_TRUE(TRACE_BASIS.isInitialized());
  EXPECT_TRUE(impl::isRegisteredTopic(TRACE_BASIS));
  EXPECT_EQ(TRACE_BASIS.getLevel(), TraceTopic::Fatal);
}

TEST(TraceTopic, SetLevelInitialisesAndReturnsThePreviousLevel) {
  TraceTopic topic("LocalTopic", "a topic of this test", TraceTopic::Info);
  EXPECT_FALSE(topic.isInitialized());
  EXPECT_EQ(topic.setLevel(TraceTopic::DebugFull), TraceTopic::Info);
  EXPECT_TRUE(topic.isInitialized());
  EXPECT_TRUE(impl::isRegisteredTopic(topic));
  EXPECT_EQ(topic.setLevel(TraceTopic::None), TraceTopic::DebugFull);
  EXPECT_EQ(topic.getLevel(), TraceTopic::None);
  topic.destroy();
}

// The level is compared as a signed byte: 257 is level 1.
TEST(TraceTopic, TracedLevelsAreThoseUpToTheTopicLevel) {
  TraceTopic topic("LocalTopic", "", TraceTopic::Error);
  EXPECT_TRUE(topic.isTraced(TraceTopic::Fatal));
  EXPECT_TRUE(topic.isTraced(TraceTopic::Error));
  EXPECT_FALSE(topic.isTraced(TraceTopic::Warning));
  EXPECT_TRUE(topic.isTraced(257));
  EXPECT_TRUE(topic.isTraced(-3));
  topic.setLevel(TraceTopic::None);
  EXPECT_FALSE(topic.isTraced(TraceTopic::Fatal));
  EXPECT_TRUE(topic.isTraced(TraceTopic::Default));
  topic.destroy();
}

TEST(TraceTopic, DestroyedTopicWritesNothingButKeepsItsLevel) {
  const ScopedRecordingHandler recorder;
  TraceTopic topic("LocalTopic", "", TraceTopic::DebugFull);
  topic.init();
  ASSERT_TRUE(impl::isRegisteredTopic(topic));
  { TraceStream(topic, TraceTopic::Fatal, "a.cpp", 1) << "before"; }
  topic.destroy();
  EXPECT_EQ(topic.getName(), nullptr);
  EXPECT_FALSE(topic.isInitialized());
  EXPECT_FALSE(impl::isRegisteredTopic(topic));
  EXPECT_EQ(topic.getLevel(), TraceTopic::DebugFull);
  EXPECT_FALSE(topic.isTraced(TraceTopic::Fatal));
  {
    TraceStream entry(topic, TraceTopic::Fatal, "a.cpp", 2);
    EXPECT_FALSE(entry.isActive());
    entry << "after";
  }
  topic.destroy();  // again: nothing happens
  // A later setLevel initialises it once more, without joining the registry.
  EXPECT_EQ(topic.setLevel(TraceTopic::Info), TraceTopic::DebugFull);
  EXPECT_TRUE(topic.isInitialized());
  EXPECT_FALSE(impl::isRegisteredTopic(topic));
  topic.destroy();
  EXPECT_EQ(recorder->text(), "before\n");
}

}  // namespace
}  // namespace Diagnose
