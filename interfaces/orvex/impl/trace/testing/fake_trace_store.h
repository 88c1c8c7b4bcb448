// Test support: a double of the secure store's records for the trace
// settings (trace_store_records.h): records by name, with failures on
// demand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/trace/trace_store_records.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX::testing {

// A secure store double: records by key, with failures on demand.
class FakeStore : public TraceStoreRecords {
 public:
  void selectUserProfile() override {
    ++selects;
    if (failProfile) {
      zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_TRACESHM_CANNOT_OPEN_FILE());
      e << zqtc::msgarg_text("file", "/home/u/.calder");
      zqtc::raise_exception(e);
    }
    if (failWithoutMessage) throw 5;
  }
  std::int32_t getRecord(const char* name, char* value, std::size_t size) override {
    if (onRead) std::exchange(onRead, nullptr)();
    if (readResult != FOUND) return readResult;
    const auto found = records.find(name);
    if (found == records.end()) return NOT_FOUND;
    std::snprintf(value, size, "%s", found->second.c_str());
    return FOUND;
  }
  std::int32_t putRecord(const char* name, const char* value) override {
    if (refusePut) return 3;
    records[name] = value;
    return 0;
  }

  std::map<std::string, std::string> records;
  std::function<void()> onRead;  // runs once, at the next read
  std::int32_t readResult = FOUND;
  bool refusePut = false;
  bool failProfile = false;
  bool failWithoutMessage = false;
  int selects = 0;
};

}  // namespace ORVEX::testing
