#include "basisclient/diagnose/debug_break.h"

#include <atomic>
#include <cstdlib>

#include "platform/debugger.h"

namespace Diagnose {

namespace {

std::atomic<int> g_mode{0};
std::atomic<bool> g_evaluated{false};

[[maybe_unused]] const bool g_startUp = [] {
  if (!g_evaluated.load()) initDebugBreak();
  return true;
}();

}  // namespace

int impl::debugBreakModeFor(const char* value, int current) noexcept {
  if (value == nullptr) return current;
  switch (value[0]) {
    case '0':
    case 'D':
    case 'F':
    case 'd':
    case 'f':
      return 0;
    case '1':
    case 'E':
    case 'T':
    case 'Y':
    case 'e':
    case 't':
    case 'y':
      return 1;
    case 'A':
    case 'a':
      return 2;
    case 'N':
    case 'n':
      return 3;
    default:
      return current;
  }
}

void initDebugBreak() noexcept {
  const char* value = std::getenv("WYD_DEBUG_BREAK");
  if (value == nullptr) value = std::getenv("VEXA_DEBUG_BREAK");
  if (value == nullptr) value = std::getenv("ZANTOR_DEBUG_BREAK");
  const int mode =
      platform::debugger_attached() ? 1 : impl::debugBreakModeFor(value, g_mode.load());
  g_mode.store(mode);
  g_evaluated.store(true);
}

int getDebugBreakMode() noexcept { return g_mode.load(); }

}  // namespace Diagnose
