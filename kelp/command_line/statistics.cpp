#include "kelp/command_line/statistics.h"

namespace statistics {

#define KELP_DEFINE_COUNTER(counter, label) std::uint64_t counter = 0;
KELP_STATISTICS(KELP_DEFINE_COUNTER)
#undef KELP_DEFINE_COUNTER

#define KELP_DEFINE_INCREMENT(Counter, counter) \
  void inc##Counter() { ++counter; }
KELP_STATISTICS_INCREMENTS(KELP_DEFINE_INCREMENT)
#undef KELP_DEFINE_INCREMENT

namespace {

struct Line {
  const char* itsLabel;
  std::uint64_t* itsCounter;
};

#define KELP_LINE(counter, label) {label, &counter},
const Line kLines[] = {KELP_STATISTICS(KELP_LINE)};
#undef KELP_LINE

}  // namespace

void reset() {
  for (const Line& aLine : kLines) *aLine.itsCounter = 0;
}

void print(zqtc::ostream& theStream) {
  for (const Line& aLine : kLines) {
    if (*aLine.itsCounter != 0) theStream << aLine.itsLabel << *aLine.itsCounter << "\n";
  }
  theStream.flush();
}

}  // namespace statistics
