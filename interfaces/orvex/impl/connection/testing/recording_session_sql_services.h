// SessionSqlServices for tests: a set of physical connection ids with a
// primary and routed ones, each call recorded as one line ("exec 2 SET ...",
// "join 3"), and the connection ids whose join or execution fails.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/sql_on_all_sessions.h"

namespace ORVEX::testing {

class RecordingSessionSqlServices : public SessionSqlServices {
 public:
  void collectConnectionIds(IdSet& out) const override {
    for (const std::int32_t id : ids) out.insert(id);
  }
  std::int32_t getPrimaryConnection() override { return primary; }
  bool isRoutedConnection(std::int32_t id) const noexcept override { return routed.count(id) != 0; }
  std::int32_t joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand) override {
    calls.push_back("join " + std::to_string(id) + (isForWriteCommand ? " write" : " read"));
    return failingJoins.count(id) != 0 ? 0 : id;
  }
  ORVEX_Retcode executeSqlInternal(const char* sql, std::int32_t id, bool allowedWhileReconnecting,
                                   bool fallbackAllowed) override {
    calls.push_back("exec " + std::to_string(id) + " " + sql);
    lastAllowedWhileReconnecting = allowedWhileReconnecting;
    lastFallbackAllowed = fallbackAllowed;
    return failingExecutions.count(id) != 0 ? ORVEX_NOT_OK : ORVEX_OK;
  }

  // Only the executions, in order.
  std::vector<std::string> executions() const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
      if (call.rfind("exec ", 0) == 0) out.push_back(call);
    }
    return out;
  }

  std::set<std::int32_t> ids;
  std::int32_t primary = 0;
  std::set<std::int32_t> routed;
  std::set<std::int32_t> failingJoins;
  std::set<std::int32_t> failingExecutions;
  std::vector<std::string> calls;
  bool lastAllowedWhileReconnecting = false;
  bool lastFallbackAllowed = false;
};

}  // namespace ORVEX::testing
