#include "interfaces/orvex/impl/trace/trace_build_data.h"

#include <array>

namespace ORVEX {

namespace {

// "Jun 12 2020" and "16:18:34" of the compiler into "2020-06-12 16:18:34".
constexpr std::array<char, 20> buildTimeStamp(const char* date, const char* time) {
  constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = 1;
  for (int m = 0; m < 12; ++m) {
    if (date[0] == kMonths[3 * m] && date[1] == kMonths[3 * m + 1] &&
        date[2] == kMonths[3 * m + 2]) {
      month = m + 1;
    }
  }
  std::array<char, 20> out{};
  out[0] = date[7];
  out[1] = date[8];
  out[2] = date[9];
  out[3] = date[10];
  out[4] = '-';
  out[5] = static_cast<char>('0' + month / 10);
  out[6] = static_cast<char>('0' + month % 10);
  out[7] = '-';
  out[8] = date[4] == ' ' ? '0' : date[4];
  out[9] = date[5];
  out[10] = ' ';
  for (int i = 0; i < 8; ++i) out[11 + i] = time[i];
  out[19] = '\0';
  return out;
}

constexpr std::array<char, 20> kBuildTimeStamp = buildTimeStamp(__DATE__, __TIME__);

}  // namespace

const char* traceLibraryBanner() noexcept { return "libORVEXWYD 2.05.086.1591211272"; }

const char* traceBuildTimeStamp() noexcept { return kBuildTimeStamp.data(); }

const char* traceBuildBranch() noexcept { return "unknown"; }

}  // namespace ORVEX
