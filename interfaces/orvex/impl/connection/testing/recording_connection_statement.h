// Test double of a statement the application holds: records each rollback
// hook call, with its own name, into a log the test shares between several
// statements, keeps whether it was marked reconnected and profile counters
// the test fills.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "interfaces/orvex/impl/connection/exported_statement_list.h"

namespace ORVEX::Session::testing {

class RecordingConnectionStatement final : public ConnectionStatement {
 public:
  RecordingConnectionStatement(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}

  void onRollback() noexcept override { log_.push_back(name_); }
  void setReconnected() noexcept override { reconnected = true; }
  StatementCounters& profileCounters() noexcept override { return counters; }

  StatementCounters counters{};
  bool reconnected = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

}  // namespace ORVEX::Session::testing
