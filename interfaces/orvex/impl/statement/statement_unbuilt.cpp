// TEMPORARY: the operations of the statement classes that are declared
// but not built yet. Each records runtime error 4 ("Feature (%s) not
// implemented yet in module: %s line: %d") naming itself and fails; those
// without an error list to report in do nothing. An operation leaves this
// file when its body is written in the file its class header names; the
// file goes once it is empty.
#include "interfaces/orvex/impl/statement/print_line_queue.h"
#include "interfaces/orvex/impl/statement/statement.h"

namespace ORVEX {

namespace {

ORVEX_Retcode notBuilt(const ConnectionItem& item, Error& error, const char* feature) noexcept {
  error.setRuntimeError(item, RuntimeError::FEATURE_NOT_IMPLEMENTED, feature,
                        "statement_unbuilt.cpp", static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

}  // namespace

// ---- Batches of SQL texts ----

ORVEX_Retcode Statement::addBatch(const char*, std::int64_t, Encoding) noexcept {
  return notBuilt(*this, itemErrors(), "Statement::addBatch");
}
ORVEX_Retcode Statement::executeBatch() noexcept {
  return notBuilt(*this, itemErrors(), "Statement::executeBatch");
}
ORVEX_Retcode Statement::clearBatch() noexcept {
  return notBuilt(*this, itemErrors(), "Statement::clearBatch");
}

// ---- Server print lines: none are taken, so none are handed out ----

void PrintLineQueue::addLines(Communication::Protocol::PrintOptionsPart&) noexcept {}
ORVEX_Retcode PrintLineQueue::fetchLine(std::int32_t, void*, std::int64_t*, std::int64_t,
                                        bool) noexcept {
  return ORVEX_NO_DATA_FOUND;
}
ORVEX_Retcode Statement::getPrintLine(std::int32_t, void*, std::int64_t*, std::int64_t,
                                      bool) noexcept {
  return notBuilt(*this, itemErrors(), "Statement::getPrintLine");
}

// ---- Workload replay: no result hash is known ----

void Statement::retrieveWorkloadReplayResultHash(ResultSetPartMap&, const Session::ResultSetId&,
                                                 bool& hasHash, zqtc::string& hash) noexcept {
  hasHash = false;
  hash.clear();
}

}  // namespace ORVEX
