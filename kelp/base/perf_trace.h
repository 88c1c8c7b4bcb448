// The performance trace: where a run of the tool spends its time.
//
// Functions open a named, timed scope on entry (PerfTrace::Scope); the
// scopes form a tree of events under the root event "Root", built in every
// run and kept until the process ends. writeXml renders the tree: the XML
// declaration, then one element per event that took at least one tick of
// the millisecond clock, nested as the events were, each with its duration
// in seconds and, as attributes, how often each scope below it ran and how
// long those runs took in total. The root is never closed, so its duration
// runs until the rendering. One thread only.
//
// A scope that closes within the tick it opened in (every scope below it
// then did as well) is kept as a count under its parent's name tally, not
// as an event: it renders no element and adds nothing to a total, only to
// the counts of the attributes above it. So a loop of short scopes, one
// per file of a workspace, costs no memory that grows with the files.
//
// A run that renders no trace turns the recording off (setRecording) as
// soon as it knows: from then on a scope or a counted step costs one test
// and changes nothing, while a scope opened before still closes its event.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelp/base/neighbour_services.h"
#include "kelp/base/rcp.h"
#include "zqt/base/map.h"
#include "zqt/base/ostream.h"
#include "zqt/base/pair.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace PerfTrace {

class Event {
 public:
  Event(const zqtc::string& theDescription, Event* theParent, double theStart);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  const zqtc::string& getDescription() const noexcept { return itsDescription; }
  Event* getParent() const noexcept { return itsParent; }
  zqtc::vector<RCP<Event>>& getChildren() noexcept { return itsChildren; }
  const zqtc::vector<RCP<Event>>& getChildren() const noexcept { return itsChildren; }
  // Per scope name, the scopes below this event that took no tick and are
  // no child events.
  using Instants = zqtc::map<zqtc::string, std::int32_t>;
  const Instants& getInstants() const noexcept { return itsInstants; }
  // Counts theChild, a closed child of no duration, and its own instants
  // here.
  void addInstant(const Event& theChild);
  // Counts theRuns runs of a step named theDescription that took no tick
  // here (nothing for none).
  void addInstant(const char* theDescription, std::int32_t theRuns = 1);
  // Makes this, an event no longer in the tree, a new open event: named
  // theDescription (its text's room kept), below theParent, from theStart.
  void reopen(const char* theDescription, Event* theParent, double theStart);
  void setParent(Event* theParent) noexcept { itsParent = theParent; }
  // Marks the event done at theEnd (milliseconds of the tick counter).
  void close(double theEnd) noexcept;
  // End minus start when done, else the tick counter now minus start.
  double durationMilliseconds() const;
  double durationSeconds() const { return durationMilliseconds() / 1000; }

 private:
  zqtc::string itsDescription;
  zqtc::vector<RCP<Event>> itsChildren;
  Instants itsInstants;
  Event* itsParent;
  double itsStart;
  double itsEnd = 0;
  bool itsDone = false;
};

// Per scope name below an event: how often it ran, and its total seconds.
struct Summary {
  zqtc::map<zqtc::string, zqtc::pair<std::int32_t, double>> itsMap;
};

// The tick counter in milliseconds: whole milliseconds of the monotonic
// clock, so that two readings within the same millisecond are equal.
double tickCount();

// The current event; the first call creates the root and makes it current.
Event*& current();
// Opens a child of theParent named theDescription and makes it current.
Event* begin(Event* theParent, const zqtc::string& theDescription);
Event* begin(Event* theParent, const char* theDescription);

// Whether scopes and counted steps go into the trace: true when a process
// starts.
bool isRecording() noexcept;
void setRecording(bool theRecording) noexcept;
// A scope of the trace: opens an event below the current one; closing
// closes the current event and makes its parent current (the closed event
// becomes one of the parent's instants when it took no tick). Opened while
// the trace is not recording, it does neither.
class Scope {
 public:
  explicit Scope(const char* theDescription);
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope();

 private:
  bool itsOpened;  // whether the scope opened an event, which it closes
};

// A step too short and too frequent (once a file of a workspace) for two
// clock readings: counted as an instant of the current event, as a scope
// that closes within the tick it opened in is, without reading the clock.
void countInstant(const char* theDescription);
// countInstant theRuns times: a loop that would count one instant a name
// counts them at once.
void countInstants(const char* theDescription, std::size_t theRuns);

// Adds the events of [theFirst, theLast) and everything below them, their
// instants included.
void summarize(zqtc::vector<RCP<Event>>::const_iterator theFirst,
               zqtc::vector<RCP<Event>>::const_iterator theLast, Summary& theSummary);
RCP<Summary> summarizeChildren(const Event& theEvent);
// The scope name as an XML attribute name: ASCII letters stay (and digits,
// '.' and '-' after the first byte); every other byte, '_' included,
// becomes '_' and its two hexadecimal digits, so distinct names stay
// distinct; the empty name becomes "_".
zqtc::string attributeName(const zqtc::string& theDescription);
void writeAttributes(zqtc::ostream& theStream, const Event& theEvent);
void writeEvent(zqtc::ostream& theStream, const Event& theEvent);
// Replaces theXml by the XML text of the whole trace.
void writeXml(zqtc::string& theXml);

// The trace as the command line's neighbour service.
RepositoryAccess::PerfTraceAccess& access();

}  // namespace PerfTrace
