// Test double of the statement factory (statement_factory.h): makes
// "statements" that are tokens of its own (never dereferenced), records
// every creation and release with the token and the connection it was
// asked on. Installed for the life of the object, the factory installed
// before put back after it.
#pragma once

#include <string>
#include <vector>

#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"

namespace ORVEX::Session::testing {

class RecordingStatementFactory final : public StatementFactory {
 public:
  struct Call {
    std::string what;  // "create", "createPrepared", "release", "releasePrepared"
    const void* statement;
    ItemHome* connection;  // the home of the roles it was given
  };

  RecordingStatementFactory() noexcept : previous_(installStatementFactory(this)) {}
  ~RecordingStatementFactory() override { installStatementFactory(previous_); }
  RecordingStatementFactory(const RecordingStatementFactory&) = delete;
  RecordingStatementFactory& operator=(const RecordingStatementFactory&) = delete;

  Statement* createStatement(const StatementRoles& connection) noexcept override {
    calls.push_back({"create", &statementToken, &connection.home});
    return static_cast<Statement*>(static_cast<void*>(&statementToken));
  }
  PreparedStatement* createPreparedStatement(const StatementRoles& connection) noexcept override {
    calls.push_back({"createPrepared", &preparedToken, &connection.home});
    return static_cast<PreparedStatement*>(static_cast<void*>(&preparedToken));
  }
  void releaseStatement(ItemHome& home, Statement* statement) noexcept override {
    calls.push_back({"release", statement, &home});
  }
  void releaseStatement(ItemHome& home, PreparedStatement* statement) noexcept override {
    calls.push_back({"releasePrepared", statement, &home});
  }

  // What the two kinds of "statement" point at.
  char statementToken = 's';
  char preparedToken = 'p';
  std::vector<Call> calls;

 private:
  StatementFactory* previous_;
};

}  // namespace ORVEX::Session::testing
