#include "kelp/base/progress.h"

#include <cstdio>

#include "kelp/base/interruption.h"
#include "kelp/base/names.h"
#include "kelp/base/parameter_store.h"
#include "platform/standard_handle.h"
#include "platform/terminal.h"

namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);
// Back to the line's start, and the line erased from the cursor on.
constexpr char kErase[] = "\r\033[K";

void writeError(const char* theText, std::size_t theSize) {
  platform::write_standard(platform::standard_handle::error, theText, theSize);
}

}  // namespace

Progress::Progress(const char* theWhat, std::uint64_t theTotal, const char* theUnit)
    : itsWhat(theWhat),
      itsTotal(theTotal),
      itsUnit(theUnit),
      // The report lines of verbose would break into the line.
      itsOnTerminal(platform::is_terminal(platform::standard_handle::error) &&
                    !isParameterSet(parameters::verbose())) {}

Progress::~Progress() { hide(); }

void Progress::hide() {
  if (!itsShown) return;
  writeError(kErase, sizeof kErase - 1);
  itsShown = false;
}

void Progress::start() {
  if (!itsOnTerminal) return;
  itsLastShown = std::chrono::steady_clock::now();
  show();
}

void Progress::step() {
  sys::stopIfInterrupted();
  ++itsDone;
  if (!itsOnTerminal) return;
  const auto aNow = std::chrono::steady_clock::now();
  // The first and the last step always show; between them at most ten a
  // second, counted from the line shown last, also when it was hidden since.
  if (itsDone != 1 && itsDone != itsTotal && aNow - itsLastShown < kInterval) return;
  itsLastShown = aNow;
  show();
}

void Progress::show() {
  char aLine[256];
  const int aLength = std::snprintf(aLine, sizeof aLine, "\r%s: %llu of %llu %s\033[K", itsWhat,
                                    static_cast<unsigned long long>(itsDone),
                                    static_cast<unsigned long long>(itsTotal), itsUnit);
  if (aLength <= 0) return;
  writeError(aLine, static_cast<std::size_t>(aLength) < sizeof aLine ? aLength : sizeof aLine - 1);
  itsShown = true;
}
