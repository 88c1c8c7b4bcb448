// TEMPORARY: the operations of the result set classes that are declared
// but not built yet. Each records runtime error 4 ("Feature (%s) not
// implemented yet in module: %s line: %d") naming itself and fails; those
// without a return code do nothing. An operation leaves this file when its
// body is written in the file its class header names; the file goes once
// it is empty.
#include "interfaces/orvex/impl/resultset/column_binding.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/resultset/workload_replay_context.h"

namespace ORVEX {

namespace {

ORVEX_Retcode notBuilt(const ConnectionItem& item, Error& error, const char* feature) noexcept {
  error.setRuntimeError(item, RuntimeError::FEATURE_NOT_IMPLEMENTED, feature,
                        "resultset_unbuilt.cpp", static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}

}  // namespace

// ---- Workload replay context ----

void WorkloadReplayContext::updateFromReply(const ReplySegment&, bool) noexcept {}

// ---- Column binding and the row set fetch ----

ORVEX_Retcode ResultSet::bindColumn(std::uint32_t, std::int32_t, void*, std::int64_t*,
                                    std::int64_t*, std::int64_t, bool) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::bindColumn");
}
ORVEX_Retcode ResultSet::bindColumn(std::uint32_t, std::int32_t, void*, std::int64_t*, std::int64_t,
                                    bool) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::bindColumn");
}
ORVEX_Retcode ResultSet::setBindingType(std::uint64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::setBindingType");
}
ORVEX_Retcode ResultSet::clearColumns() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::clearColumns");
}
ORVEX_Retcode ResultSet::copyBindInformation(ResultSet&, Error& error) noexcept {
  return notBuilt(*this, error, "ResultSet::copyBindInformation");
}
ORVEX_Retcode ResultSet::fetch() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::fetch");
}
ORVEX_Retcode ResultSet::fillRowsWithData(std::int64_t, std::int32_t, std::uint32_t&) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::fillRowsWithData");
}
ORVEX_Retcode ResultSet::fillRowsWithData(const RowDataCursor&, std::int64_t, std::int32_t,
                                          std::uint32_t&) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::fillRowsWithData");
}
void ResultSet::markRowsNotFetched(std::int32_t) noexcept {}
std::int64_t ColumnBinding::byteLength() noexcept { return -1; }
void* ColumnBinding::dataAddress(std::int64_t, std::uint64_t) noexcept { return nullptr; }
std::int64_t* ColumnBinding::indicatorAddress(std::int64_t, std::uint64_t) const noexcept {
  return nullptr;
}

// ---- The cached-view pseudo columns ----

ORVEX_Retcode ResultSet::getMetaColumnData(std::int32_t, std::int32_t, void*, std::int64_t*,
                                           std::int64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::getMetaColumnData");
}

// ---- Statistics of the fetches ----

std::int64_t ResultSet::getServerProcessingTime() noexcept {
  notBuilt(*this, itemErrors(), "ResultSet::getServerProcessingTime");
  return 0;
}
std::int64_t ResultSet::getServerCPUTime() noexcept {
  notBuilt(*this, itemErrors(), "ResultSet::getServerCPUTime");
  return 0;
}
std::int64_t ResultSet::getServerMemoryUsage() noexcept {
  notBuilt(*this, itemErrors(), "ResultSet::getServerMemoryUsage");
  return 0;
}

// ---- Row set ----

ORVEX_Retcode RowSet::fetch() noexcept { return notBuilt(*this, itemErrors(), "RowSet::fetch"); }
ORVEX_Retcode RowSet::setPos(std::uint32_t) noexcept {
  return notBuilt(*this, itemErrors(), "RowSet::setPos");
}

}  // namespace ORVEX
