// Bench support: a statement (or prepared statement) of a
// ChannelStatementConnection, made in a block of the connection's allocator
// as the connection's own statements are, and given back with its owner;
// and the execution of a benchmark's query, which skips the benchmark with
// the statement's error when it fails.
#pragma once

#include <benchmark/benchmark.h>

#include <new>
#include <string>

#include "bench/testing/channel_statement_connection.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

template <class S>
class ChannelStatement {
 public:
  explicit ChannelStatement(ChannelStatementConnection& connection)
      : connection_(connection),
        statement_(new (zqtc::allocator::allocate(connection.allocator, sizeof(S)))
                       S(connection.roles())) {}
  ~ChannelStatement() {
    statement_->~S();
    zqtc::allocator::deallocate(connection_.allocator, statement_);
  }
  ChannelStatement(const ChannelStatement&) = delete;
  ChannelStatement& operator=(const ChannelStatement&) = delete;

  S* operator->() const noexcept { return statement_; }
  S& operator*() const noexcept { return *statement_; }

 private:
  ChannelStatementConnection& connection_;
  S* statement_;
};

// Executes the ASCII query `sql` on `s`; false, the benchmark skipped with
// the error, when that fails.
inline bool executeQuery(benchmark::State& state, ORVEX::Statement& s, const char* sql) {
  if (s.execute(sql, -3, ORVEX_StringEncodingType::Ascii, true, false) == ORVEX_OK) return true;
  state.SkipWithError(("execute failed: " + std::string(s.error().getErrorText())).c_str());
  return false;
}

}  // namespace ORVEX::testing
