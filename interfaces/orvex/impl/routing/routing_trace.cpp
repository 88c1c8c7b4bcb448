#include "interfaces/orvex/impl/routing/routing_trace.h"

#include "interfaces/orvex/impl/trace/trace_context.h"
#include "interfaces/orvex/impl/trace/trace_level_word.h"
#include "zqt/base/ostream.h"

namespace ORVEX {

zqtc::ostream* beginRoutingTraceLine(TraceRuntime* runtime, std::uint32_t shift,
                                     std::uint32_t level) noexcept {
  if (runtime == nullptr) return nullptr;
  const bool external = shift == TRACE_SHIFT_DISTRIBUTION && level == TRACE_LEVEL_ERROR &&
                        runtime->hasExternalTraceWriter();
  const TraceLevelWord word = runtime->getTraceFlags();
  if (traceLevelOf(word, shift) < level && !external) return nullptr;
  // Lines of the DEBUG category belong to the method trace.
  if (shift == TRACE_SHIFT_DEBUG && traceLevelOf(word, TRACE_SHIFT_METHOD) < TRACE_LEVEL_INFO) {
    return nullptr;
  }
  TraceContext* writer = runtime->getTraceWriter();
  if (writer == nullptr) return nullptr;
  return writer->getStream(traceLevelBits(shift, 15));
}

void endRoutingTraceLine(zqtc::ostream& out) noexcept {
  try {
    out << '\n';
    out.flush();
  } catch (...) {
  }
}

}  // namespace ORVEX
