#include "kelp/base/perf_trace.h"

#include "kelp/base/utils.h"
#include "platform/clock.h"
#include "zqt/base/sstream.h"

namespace PerfTrace {

Event::Event(const zqtc::string& theDescription, Event* theParent, double theStart)
    : itsDescription(theDescription), itsParent(theParent), itsStart(theStart) {}

void Event::close(double theEnd) noexcept {
  itsEnd = theEnd;
  itsDone = true;
}

void Event::addInstant(const Event& theChild) {
  ++itsInstants[theChild.itsDescription];
  for (const auto& anInstant : theChild.itsInstants)
    itsInstants[anInstant.first] += anInstant.second;
}

void Event::addInstant(const char* theDescription, std::int32_t theRuns) {
  if (theRuns == 0) return;
  // Found by the text itself: a string is made only for a new name.
  const auto aFound = itsInstants.find(zqtc::string::view(theDescription));
  if (aFound != itsInstants.end()) {
    aFound->second += theRuns;
    return;
  }
  itsInstants[zqtc::string(theDescription)] += theRuns;
}

void Event::reopen(const char* theDescription, Event* theParent, double theStart) {
  itsDescription.assign(theDescription);
  itsChildren.clear();
  itsInstants.clear();
  itsParent = theParent;
  itsStart = theStart;
  itsEnd = 0;
  itsDone = false;
}

double Event::durationMilliseconds() const { return (itsDone ? itsEnd : tickCount()) - itsStart; }

double tickCount() {
  const std::uint64_t aCounter = platform::monotonic_counter();
  const std::uint64_t aFrequency = platform::counter_frequency();
  // A counter of whole thousands a second (nanoseconds) takes one division.
  if (aFrequency % 1000 == 0) return static_cast<double>(aCounter / (aFrequency / 1000));
  return static_cast<double>(aCounter / aFrequency * 1000 +
                             aCounter % aFrequency * 1000 / aFrequency);
}

Event*& current() {
  // The root lives as long as the process: never closed, never freed.
  static Event* aCurrent = nullptr;
  if (aCurrent == nullptr) aCurrent = new Event(zqtc::string("Root"), nullptr, tickCount());
  return aCurrent;
}

Event* begin(Event* theParent, const zqtc::string& theDescription) {
  Event*& aCurrent = current();
  RCP<Event> anEvent(new Event(theDescription, aCurrent, tickCount()));
  anEvent->setParent(theParent);
  theParent->getChildren().push_back(anEvent);
  aCurrent = anEvent.get();
  return aCurrent;
}

namespace {

// The last event that became an instant, kept for the next scope to reuse,
// so that a loop of short scopes allocates nothing.
RCP<Event>& spare() {
  static RCP<Event>* const aSpare = new RCP<Event>();
  return *aSpare;
}

}  // namespace

Event* begin(Event* theParent, const char* theDescription) {
  RCP<Event>& aSpare = spare();
  if (aSpare.isNull()) return begin(theParent, zqtc::string(theDescription));
  RCP<Event> anEvent = aSpare;
  aSpare = RCP<Event>();
  anEvent->reopen(theDescription, theParent, tickCount());
  theParent->getChildren().push_back(anEvent);
  current() = anEvent.get();
  return anEvent.get();
}

namespace {

// One thread only, as the whole trace.
bool gRecording = true;

}  // namespace

bool isRecording() noexcept { return gRecording; }
void setRecording(bool theRecording) noexcept { gRecording = theRecording; }

void countInstant(const char* theDescription) {
  if (gRecording) current()->addInstant(theDescription);
}

void countInstants(const char* theDescription, std::size_t theRuns) {
  if (gRecording) current()->addInstant(theDescription, static_cast<std::int32_t>(theRuns));
}

Scope::Scope(const char* theDescription) : itsOpened(gRecording) {
  if (itsOpened) begin(current(), theDescription);
}

Scope::~Scope() {
  if (!itsOpened) return;
  Event*& aCurrent = current();
  aCurrent->close(tickCount());
  Event* const aParent = aCurrent->getParent();
  if (aParent == nullptr) return;
  zqtc::vector<RCP<Event>>& aSiblings = aParent->getChildren();
  // The event is its parent's last child: every scope opened after it
  // closed before it did.
  if (aCurrent->durationMilliseconds() == 0 && !aSiblings.empty() &&
      aSiblings.back().get() == aCurrent) {
    aParent->addInstant(*aCurrent);
    spare() = aSiblings.back();
    aSiblings.pop_back();
  }
  aCurrent = aParent;
}

namespace {

void addInstants(const Event& theEvent, Summary& theSummary) {
  for (const auto& anInstant : theEvent.getInstants()) {
    theSummary.itsMap.try_emplace(anInstant.first, 0, 0.0).first->second.first += anInstant.second;
  }
}

}  // namespace

void summarize(zqtc::vector<RCP<Event>>::const_iterator theFirst,
               zqtc::vector<RCP<Event>>::const_iterator theLast, Summary& theSummary) {
  for (; theFirst != theLast; ++theFirst) {
    const Event& anEvent = **theFirst;
    addInstants(anEvent, theSummary);
    const double aSeconds = anEvent.durationSeconds();
    auto aFound = theSummary.itsMap.find(anEvent.getDescription());
    if (aFound != theSummary.itsMap.end()) {
      aFound->second.first += 1;
      aFound->second.second += aSeconds;
    } else {
      const zqtc::pair<std::int32_t, double> aValue(1, aSeconds);
      if (!theSummary.itsMap.try_emplace(anEvent.getDescription(), aValue).second) {
        zqtc_adp::stringstream aMessage;
        aMessage << "Invalid attribute inserted: " << anEvent.getDescription();
        utils::assertionFailed("itsMap.insert(make_pair(theEvent->getDescription(),aValue)).second",
                               "perftrace", __LINE__, aMessage);
      }
    }
    summarize(anEvent.getChildren().begin(), anEvent.getChildren().end(), theSummary);
  }
}

RCP<Summary> summarizeChildren(const Event& theEvent) {
  RCP<Summary> aSummary(new Summary);
  addInstants(theEvent, *aSummary);
  summarize(theEvent.getChildren().begin(), theEvent.getChildren().end(), *aSummary);
  return aSummary;
}

zqtc::string attributeName(const zqtc::string& theDescription) {
  if (theDescription.empty()) return zqtc::string("_");
  static const char aDigits[] = "0123456789ABCDEF";
  zqtc::string aName;
  for (zqtc::string::size_type i = 0; i < theDescription.size(); ++i) {
    const auto aByte = static_cast<unsigned char>(theDescription[i]);
    const bool aLetter = (aByte >= 'A' && aByte <= 'Z') || (aByte >= 'a' && aByte <= 'z');
    const bool aNameByte = (aByte >= '0' && aByte <= '9') || aByte == '.' || aByte == '-';
    if (aLetter || (i > 0 && aNameByte)) {
      aName += static_cast<char>(aByte);
    } else {
      aName += '_';
      aName += aDigits[aByte >> 4];
      aName += aDigits[aByte & 0xF];
    }
  }
  return aName;
}

void writeAttributes(zqtc::ostream& theStream, const Event& theEvent) {
  const RCP<Summary> aSummary = summarizeChildren(theEvent);
  for (const auto& anEntry : aSummary->itsMap) {
    theStream << " " << attributeName(anEntry.first) << "=\"(" << anEntry.second.first << " / "
              << anEntry.second.second << ")\"";
  }
}

void writeEvent(zqtc::ostream& theStream, const Event& theEvent) {
  // An event within one tick is left out with all of its children; they
  // still count in the attributes of its ancestors.
  if (theEvent.durationSeconds() == 0) return;
  theStream << "<event duration=\"" << theEvent.durationSeconds() << "\"";
  writeAttributes(theStream, theEvent);
  theStream << ">\n" << theEvent.getDescription() << "\n";
  for (const RCP<Event>& aChild : theEvent.getChildren()) writeEvent(theStream, *aChild);
  theStream << "</event>\n";
}

void writeXml(zqtc::string& theXml) {
  theXml.clear();
  zqtc_adp::stringstream aStream;
  aStream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  writeEvent(aStream, *current());
  theXml = aStream.str();
}

namespace {

class Access final : public RepositoryAccess::PerfTraceAccess {
 public:
  void writeXml(zqtc::string& theXml) override { PerfTrace::writeXml(theXml); }
};

}  // namespace

RepositoryAccess::PerfTraceAccess& access() {
  static Access anAccess;
  return anAccess;
}

}  // namespace PerfTrace
