// The trace callbacks that the outside library calls, on any of its
// threads: its trace level follows TRACE_VCX, its messages go to TRACE_VCX.
#include <exception>

#include "basisclient/diagnose/assert_error.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"

namespace Crypto::Provider {
namespace {

// An exception must not pass into the library: it ends the process as an
// assertion failure here.
[[noreturn]] void noExceptionsHere(const char* file, std::int32_t line) {
  Diagnose::AssertError e(file, line, "Assertion failed: $condition$",
                          "no exceptions allowed in this scope");
  e.raise();
}

// The topic level at which a library message of `level` is written; -1:
// not written.
std::int32_t topicLevelOf(std::int32_t level) noexcept {
  switch (level) {
    case 1:
      return Diagnose::TraceTopic::Error;
    case 2:
      return Diagnose::TraceTopic::Warning;
    case 3:
      return Diagnose::TraceTopic::Info;
    case 4:
    case 5:
      return Diagnose::TraceTopic::Debug;
    default:
      return -1;
  }
}

}  // namespace

std::int32_t VaultcoreLib::traceLevelCallback() {
  try {
    const std::int32_t level = TRACE_VCX.getLevel();
    if (level >= Diagnose::TraceTopic::Default && level <= Diagnose::TraceTopic::Error) return 1;
    if (level == Diagnose::TraceTopic::Warning) return 2;
    if (level == Diagnose::TraceTopic::Info) return 3;
    if (level >= Diagnose::TraceTopic::Interface && level <= Diagnose::TraceTopic::DebugFull) {
      return 5;
    }
    DIAGNOSE_TRACE(TRACE_VCX, Diagnose::TraceTopic::Error) << "wrong trace level: " << level;
    return 1;
  } catch (...) {
    noExceptionsHere(__FILE__, __LINE__);
  }
}

std::int32_t VaultcoreLib::traceCallback(std::int32_t level, const char* part1, const char* part2,
                                         const char* text) {
  try {
    const std::int32_t topicLevel = topicLevelOf(level);
    if (topicLevel < 0 || !TRACE_VCX.isTraced(topicLevel)) return level;
    Diagnose::TraceStream entry(TRACE_VCX, topicLevel, __FILE__, __LINE__);
    zqtc::ostream& out = entry.stream();
    // A missing part ends the entry's text where it would stand.
    out << "[";
    if (part1 == nullptr) return level;
    out << part1 << "|";
    if (part2 == nullptr) return level;
    out << part2 << "] ";
    if (text == nullptr) return level;
    out << text;
    return level;
  } catch (...) {
    noExceptionsHere(__FILE__, __LINE__);
  }
}

}  // namespace Crypto::Provider
