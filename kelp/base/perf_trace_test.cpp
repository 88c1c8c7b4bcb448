#include "kelp/base/perf_trace.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "zqt/base/sstream.h"

namespace {

using PerfTrace::Event;

// A closed event from theStart to theEnd milliseconds under theParent.
Event& closedChild(Event& theParent, const char* theName, double theStart, double theEnd) {
  RCP<Event> anEvent(new Event(zqtc::string(theName), &theParent, theStart));
  anEvent->close(theEnd);
  theParent.getChildren().push_back(anEvent);
  return *anEvent;
}

// How often theName ran below the summarised event (-1: never).
std::int32_t runs(const PerfTrace::Summary& theSummary, const char* theName) {
  const auto aFound = theSummary.itsMap.find(zqtc::string(theName));
  return aFound == theSummary.itsMap.end() ? -1 : aFound->second.first;
}

std::string xmlOf(const Event& theEvent) {
  zqtc_adp::stringstream aStream;
  PerfTrace::writeEvent(aStream, theEvent);
  const zqtc::string aText = aStream.str();
  return std::string(aText.data(), aText.size());
}

TEST(PerfTrace, EventsNestAndSummariseEverythingBelowThem) {
  Event aTop(zqtc::string("Top"), nullptr, 1000);
  aTop.close(3000);
  Event& aFirst = closedChild(aTop, "sys::readFile()", 1000, 2000);
  // Within one tick: left out of the XML, still counted above it.
  closedChild(aFirst, "hash::calc()", 1500, 1500);
  closedChild(aTop, "sys::readFile()", 2000, 2500);
  closedChild(aTop, "Status::initShared()", 2500, 2512.5);
  EXPECT_EQ(xmlOf(aTop),
            "<event duration=\"2\" Status_3A_3AinitShared_28_29=\"(1 / 0.0125)\""
            " hash_3A_3Acalc_28_29=\"(1 / 0)\" sys_3A_3AreadFile_28_29=\"(2 / 1.5)\">\n"
            "Top\n"
            "<event duration=\"1\" hash_3A_3Acalc_28_29=\"(1 / 0)\">\nsys::readFile()\n</event>\n"
            "<event duration=\"0.5\">\nsys::readFile()\n</event>\n"
            "<event duration=\"0.0125\">\nStatus::initShared()\n</event>\n"
            "</event>\n");
  // An event of no duration is left out with everything below it.
  Event anInstant(zqtc::string("Instant"), nullptr, 5);
  anInstant.close(5);
  closedChild(anInstant, "sys::listDir()", 5, 9);
  EXPECT_EQ(xmlOf(anInstant), "");
}

TEST(PerfTrace, AttributeNamesAreValidAndKeepNamesApart) {
  const struct {
    const char* itsScope;
    const char* itsName;
  } aCases[] = {
      {"Connection::callRepo()", "Connection_3A_3AcallRepo_28_29"},
      {"Ignore::collect()-cache hit", "Ignore_3A_3Acollect_28_29-cache_20hit"},
      {"isSubDirRecursiveCache hit", "isSubDirRecursiveCache_20hit"},
      {"a_b", "a_5Fb"},
      {"a_5Fb", "a_5F5Fb"},
      {"1st", "_31st"},
      {"-x.y", "_2Dx.y"},
      {"", "_"},
      {"\xC3\xA9t\xC3\xA9", "_C3_A9t_C3_A9"},
  };
  for (const auto& aCase : aCases) {
    EXPECT_EQ(PerfTrace::attributeName(zqtc::string(aCase.itsScope)), aCase.itsName)
        << aCase.itsScope;
  }
}

TEST(PerfTrace, ScopesCloseInReverseOrderAlsoWhenUnwinding) {
  Event* const aBefore = PerfTrace::current();
  const auto aChildrenBefore = aBefore->getChildren().size();
  try {
    const PerfTrace::Scope anOuter("outer");
    EXPECT_EQ(PerfTrace::current()->getDescription(), "outer");
    EXPECT_EQ(PerfTrace::current()->getParent(), aBefore);
    const PerfTrace::Scope anInner("inner");
    EXPECT_EQ(PerfTrace::current()->getParent()->getDescription(), "outer");
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(PerfTrace::current(), aBefore);
  // Both scopes are below the root once each: as events when they took a
  // tick, else as its instants.
  const RCP<PerfTrace::Summary> aSummary = PerfTrace::summarizeChildren(*aBefore);
  EXPECT_EQ(runs(*aSummary, "outer"), 1);
  EXPECT_EQ(runs(*aSummary, "inner"), 1);
  if (aBefore->getChildren().size() == aChildrenBefore + 1) {
    const Event& anOuter = *aBefore->getChildren().back();
    EXPECT_EQ(anOuter.getDescription(), "outer");
    const bool anInnerInstant = anOuter.getChildren().empty();
    EXPECT_EQ(anInnerInstant ? anOuter.getInstants().find(zqtc::string("inner"))->second
                             : static_cast<std::int32_t>(anOuter.getChildren().size()),
              1);
  } else {
    EXPECT_EQ(aBefore->getChildren().size(), aChildrenBefore);
  }
  // The whole trace renders with the root at its top.
  zqtc::string anXml;
  PerfTrace::writeXml(anXml);
  EXPECT_EQ(anXml.substr(0, 39), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

// A loop of short scopes, one per file of a big workspace: only those that
// took a tick stay events, the rest are counted, and the rendering counts
// them all as before.
TEST(PerfTrace, ScopesWithinOneTickAreCountedNotKept) {
  constexpr int kFiles = 20000;
  Event* aLoop = nullptr;
  double aStart = 0;
  double anEnd = 0;
  {
    const PerfTrace::Scope aScope("Status::initShared()");
    aLoop = PerfTrace::current();
    aStart = PerfTrace::tickCount();
    for (int i = 0; i < kFiles; ++i) {
      const PerfTrace::Scope aFile("is_file_modified::operator()");
      const PerfTrace::Scope aStat("sys::getts()");
    }
    anEnd = PerfTrace::tickCount();
    // A file's scopes stay an event only when a tick falls within them.
    EXPECT_LE(aLoop->getChildren().size(), static_cast<std::size_t>(anEnd - aStart) + 1);
  }
  const RCP<PerfTrace::Summary> aSummary = PerfTrace::summarizeChildren(*aLoop);
  EXPECT_EQ(runs(*aSummary, "is_file_modified::operator()"), kFiles);
  EXPECT_EQ(runs(*aSummary, "sys::getts()"), kFiles);
}

// Counted steps go where a scope of no tick would go, as the current
// event's instants beside those of closed scopes of the same name, and
// leave no event behind.
TEST(PerfTrace, CountedStepsAreInstantsOfTheCurrentEvent) {
  constexpr int kSteps = 3000;
  Event* anOuter = nullptr;
  {
    const PerfTrace::Scope aScope("sys::file_to_dir()");
    anOuter = PerfTrace::current();
    for (int i = 0; i < kSteps - 10; ++i) PerfTrace::countInstant("sys::getDirPart()");
    // Counted at once as often as one at a time; none counts nothing.
    PerfTrace::countInstants("sys::getDirPart()", 10);
    PerfTrace::countInstants("sys::getParentDir()", 0);
    {
      const PerfTrace::Scope anInner("Ignore::isIgnored()");
      PerfTrace::countInstant("sys::getDirPart()");
    }
    EXPECT_EQ(PerfTrace::current(), anOuter);
  }
  const Event::Instants& anInstants = anOuter->getInstants();
  const auto aCounted = anInstants.find(zqtc::string("sys::getDirPart()"));
  ASSERT_NE(aCounted, anInstants.end());
  // The inner scope's step counts there only when the scope took no tick.
  const bool anInnerKept = !anOuter->getChildren().empty();
  EXPECT_EQ(aCounted->second, anInnerKept ? kSteps : kSteps + 1);
  EXPECT_EQ(anInstants.count(zqtc::string("sys::getParentDir()")), 0u);
  const RCP<PerfTrace::Summary> aSummary = PerfTrace::summarizeChildren(*anOuter);
  EXPECT_EQ(runs(*aSummary, "sys::getDirPart()"), kSteps + 1);
}

// Instants count in every attribute above them, where they add no time,
// and render no element.
TEST(PerfTrace, InstantsCountAboveThemWithoutTime) {
  Event aTop(zqtc::string("Top"), nullptr, 1000);
  aTop.close(3000);
  Event& aRead = closedChild(aTop, "sys::readFile()", 1000, 2000);
  Event anInstant(zqtc::string("hash::calc()"), &aRead, 1500);
  anInstant.close(1500);
  Event aNested(zqtc::string("sys::getts()"), &anInstant, 1500);
  aNested.close(1500);
  anInstant.addInstant(aNested);
  aRead.addInstant(anInstant);
  aRead.addInstant(anInstant);
  EXPECT_EQ(xmlOf(aTop),
            "<event duration=\"2\" hash_3A_3Acalc_28_29=\"(2 / 0)\""
            " sys_3A_3Agetts_28_29=\"(2 / 0)\" sys_3A_3AreadFile_28_29=\"(1 / 1)\">\n"
            "Top\n"
            "<event duration=\"1\" hash_3A_3Acalc_28_29=\"(2 / 0)\" sys_3A_3Agetts_28_29=\"(2 / "
            "0)\">\nsys::readFile()\n</event>\n"
            "</event>\n");
}

// Turned off inside an open scope: what opens or counts afterwards leaves
// the trace as it stands, and the scope opened before still closes its own
// event, the current one again its parent. Turned on again, scopes record.
TEST(PerfTrace, ScopesOpenedWhileNotRecordingLeaveTheTraceAlone) {
  Event* const aBefore = PerfTrace::current();
  {
    const PerfTrace::Scope aScope("recorded");
    Event* const anOuter = PerfTrace::current();
    PerfTrace::setRecording(false);
    EXPECT_FALSE(PerfTrace::isRecording());
    for (int i = 0; i < 3; ++i) {
      const PerfTrace::Scope anUnrecorded("not recorded");
      EXPECT_EQ(PerfTrace::current(), anOuter);
      PerfTrace::countInstant("sys::getDirPart()");
      PerfTrace::countInstants("sys::getDirPart()", 5);
    }
    EXPECT_TRUE(anOuter->getChildren().empty());
    EXPECT_TRUE(anOuter->getInstants().empty());
    PerfTrace::setRecording(true);
    {
      const PerfTrace::Scope aRecordedAgain("recorded again");
      EXPECT_EQ(PerfTrace::current()->getParent(), anOuter);
    }
    EXPECT_EQ(PerfTrace::current(), anOuter);
    const RCP<PerfTrace::Summary> aSummary = PerfTrace::summarizeChildren(*anOuter);
    EXPECT_EQ(runs(*aSummary, "not recorded"), -1);
    EXPECT_EQ(runs(*aSummary, "sys::getDirPart()"), -1);
    EXPECT_EQ(runs(*aSummary, "recorded again"), 1);
  }
  EXPECT_EQ(PerfTrace::current(), aBefore);
}

}  // namespace
