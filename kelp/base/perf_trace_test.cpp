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
  ASSERT_EQ(aBefore->getChildren().size(), aChildrenBefore + 1);
  const Event& anOuter = *aBefore->getChildren().back();
  ASSERT_EQ(anOuter.getChildren().size(), 1U);
  EXPECT_EQ(anOuter.getChildren()[0]->getDescription(), "inner");
  // The whole trace renders with the root at its top.
  zqtc::string anXml;
  PerfTrace::writeXml(anXml);
  EXPECT_EQ(anXml.substr(0, 39), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

}  // namespace
