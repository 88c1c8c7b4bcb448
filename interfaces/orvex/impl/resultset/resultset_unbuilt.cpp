// TEMPORARY: the operations of the result set classes that are declared
// but not built yet. Each records runtime error 4 ("Feature (%s) not
// implemented yet in module: %s line: %d") naming itself and fails; those
// without a return code do nothing. An operation leaves this file when its
// body is written in the file its class header names; the file goes once
// it is empty.
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/result_set_prefetch.h"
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

// ---- Prefetch: never sent while these are not built (no prefetch point
// is set, so initiatePrefetch never sends) ----

void ResultSetPrefetch::setNextPosToPrefetch(const FetchChunk&) noexcept {}
ORVEX_Retcode ResultSetPrefetch::sendPrefetchRequest(std::int64_t, Error& error) noexcept {
  error.setRuntimeError(m_owner->ownerItem(), RuntimeError::FEATURE_NOT_IMPLEMENTED,
                        "ResultSetPrefetch::sendPrefetchRequest", "resultset_unbuilt.cpp",
                        static_cast<std::int32_t>(0));
  return ORVEX_NOT_OK;
}
ORVEX_Retcode ResultSetPrefetch::receivePrefetchReply(ReplyPacket&, Error& error, bool) noexcept {
  return sendPrefetchRequest(0, error);
}
ORVEX_Retcode ResultSetPrefetch::getPrefetchReply(ReplyPacket&, Error& error) noexcept {
  return sendPrefetchRequest(0, error);
}
ORVEX_Retcode ResultSetPrefetch::receiveAndCachePrefetchReply(Error&, bool) noexcept {
  return ORVEX_OK;
}
ORVEX_Retcode ResultSetPrefetch::cacheOutstandingReplyForRequest(Error&) noexcept {
  return ORVEX_OK;
}
void ResultSetPrefetch::cacheOutstandingReply() noexcept {}
// No reply is outstanding, none is being received.
void ResultSetPrefetch::discardPrefetchReply() noexcept { m_receiving = false; }

// ---- Moves of one row backwards and to absolute positions ----

ORVEX_Retcode ResultSet::executeFetchFirst() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::executeFetchFirst");
}
ORVEX_Retcode ResultSet::executeFetchAbsolute(std::int64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::executeFetchAbsolute");
}
ORVEX_Retcode ResultSet::executeFetchRelative(std::int64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::executeFetchRelative");
}
ORVEX_Retcode ResultSet::executeFetchPrevious() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::executeFetchPrevious");
}
ORVEX_Retcode ResultSet::fetchAbsoluteForward(std::int64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::fetchAbsoluteForward");
}

// ---- Dynamic fetch size: the fetch size stays as it is ----

void ResultSet::updateDynamicFetchSize() noexcept {}
void ResultSet::setFetchSizeFromRowSize(std::uint64_t) noexcept {}

// ---- Navigation with row sets, next excepted ----

ORVEX_Retcode ResultSet::previous() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::previous");
}
ORVEX_Retcode ResultSet::first() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::first");
}
ORVEX_Retcode ResultSet::last() noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::last");
}
ORVEX_Retcode ResultSet::absolute(std::int64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::absolute");
}
ORVEX_Retcode ResultSet::relative(std::int64_t) noexcept {
  return notBuilt(*this, itemErrors(), "ResultSet::relative");
}
std::int64_t ResultSet::getRowNumber() noexcept {
  notBuilt(*this, itemErrors(), "ResultSet::getRowNumber");
  return 0;
}

}  // namespace ORVEX
