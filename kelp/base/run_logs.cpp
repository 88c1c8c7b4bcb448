#include "kelp/base/run_logs.h"

std::uint8_t exitCode = 0;

zqtc_adp::stringstream& commandLog() {
  static zqtc_adp::stringstream aLog;
  return aLog;
}

zqtc_adp::stringstream& traceLog() {
  static zqtc_adp::stringstream aLog;
  return aLog;
}
