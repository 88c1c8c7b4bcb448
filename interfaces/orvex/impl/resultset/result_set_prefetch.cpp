// The prefetch: its construction, end and state; where a chunk lets the
// next prefetch start; the FETCHNEXT sent ahead; its reply taken by the
// result set, received on behalf of another request and cached, or
// discarded.
//
// Two choices of this file:
// * A failed reply received on behalf of another request stays cached for
//   the result set; only a cancelled one also fails that request. Any
//   other failure lets the request go out (result 0), so that a COMMIT
//   after a FETCH ahead that failed is still sent, and no request fails
//   without an error of its own.
// * While the prefetch receives its own reply, the connection may send a
//   request from within that reply's processing (the deferred statement
//   drops): the reply is off the wire by then, and the request goes out
//   without a second receive, which would wait for a reply that never
//   comes.
#include "interfaces/orvex/impl/resultset/result_set_prefetch.h"

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/protocol/client_request_packet.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_chunk.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"
#include "interfaces/orvex/impl/resultset/result_set_trace.h"
#include "interfaces/orvex/impl/trace/id_printers.h"
#include "interfaces/orvex/impl/trace/method_trace.h"

namespace ORVEX {

namespace {

// "\n" `opener`, the result set id, " ", the current time, "\n".
void tracePrefetchLine(const Session::ItemRoles& c, const char* opener,
                       const Session::ResultSetId& id) noexcept {
  sqlTrace(c.home, TRACE_LEVEL_INFO, [&](zqtc::ostream& out) {
    printCurrentTime(printResultSetId(out << '\n' << opener, id) << ' ') << '\n';
  });
}

const Session::ResultSetId& idOf(const FetchInfo* fetchInfo) noexcept {
  static const Session::ResultSetId none;
  return fetchInfo != nullptr ? fetchInfo->getResultSetID() : none;
}

}  // namespace

ResultSetPrefetch::ResultSetPrefetch(ResultSetOwner& owner, FetchInfo* fetchInfo,
                                     std::int32_t resultSetType) noexcept
    : m_owner(&owner),
      m_fetchInfo(fetchInfo),
      m_prefetchEnabled(resultSetType == RESULT_SET_FORWARD_ONLY &&
                        owner.ownerConnection().settings.sessionSettings().prefetch &&
                        fetchInfo != nullptr && !fetchInfo->hasLOBColumns()),
      m_cachedError(owner.ownerConnection().home.getAllocator()) {}

ResultSetPrefetch::~ResultSetPrefetch() {
  unregister();
  m_cachedReply.release();
}

void ResultSetPrefetch::unregister() noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  if (c.requests.outstandingPrefetch() == this) c.requests.setOutstandingPrefetch(nullptr);
}

bool ResultSetPrefetch::hasCachedReply() const noexcept {
  return m_cachedReply.getBuffer() != nullptr;
}

void ResultSetPrefetch::forgetFetchInfo() noexcept {
  m_fetchInfo = nullptr;
  m_prefetchEnabled = false;
  m_nextPosToPrefetch = NO_PREFETCH_POINT;
}

void ResultSetPrefetch::setNextPosToPrefetch(const FetchChunk& chunk) noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSetPrefetch::setNextPosToPrefetch");
  if (!m_prefetchEnabled) return;
  // After the last rows, or once the server closed the cursor, there is
  // nothing to prefetch.
  m_nextPosToPrefetch =
      chunk.getChunkSize() < MIN_PREFETCH_CHUNK || chunk.isLast() || chunk.isClosedOnServer()
          ? NO_PREFETCH_POINT
          : chunk.getStartIndex() + chunk.getChunkSize() / 2;
  ConnectionTrace(c.home.traceRuntime(), &c.home)
      .line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "m_nextPosToPrefetch", "=", m_nextPosToPrefetch);
}

ORVEX_Retcode ResultSetPrefetch::sendPrefetchRequest(std::int64_t fetchSize,
                                                     Error& error) noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSetPrefetch::sendPrefetchRequest");
  tracePrefetchLine(c, "::PREFETCH SEND ", idOf(m_fetchInfo));
  ++m_prefetchCount;
  if (isPending()) {
    error.setRuntimeError(m_owner->ownerItem(), RuntimeError::INTERNAL_ERROR,
                          "cannot send prefetch when a prefetch is already outstanding");
    return trace.returns(ORVEX_NOT_OK);
  }
  if (m_fetchInfo == nullptr) {
    error.setRuntimeError(m_owner->ownerItem(), RuntimeError::INTERNAL_ERROR,
                          "cannot send prefetch without a server cursor");
    return trace.returns(ORVEX_NOT_OK);
  }
  m_nextPosToPrefetch = NO_PREFETCH_POINT;
  const ORVEX_Retcode rc = m_fetchInfo->sendPrefetchNext(fetchSize);
  if (rc == ORVEX_OK) {
    m_prefetchOutstanding = true;
    c.requests.setOutstandingPrefetch(this);
  } else {
    error.assign(m_fetchInfo->error());
  }
  return trace.returns(rc);
}

ORVEX_Retcode ResultSetPrefetch::receivePrefetchReply(ReplyPacket& reply, Error& error,
                                                      bool clearRegistration) noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSetPrefetch::receivePrefetchReply");
  m_receiving = true;
  tracePrefetchLine(c, "::PREFETCH RECEIVE ", idOf(m_fetchInfo));
  if (!m_prefetchOutstanding) {
    error.setRuntimeError(m_owner->ownerItem(), RuntimeError::INTERNAL_ERROR,
                          "receive prefetch reply with no prefetch outstanding");
    m_receiving = false;
    return trace.returns(ORVEX_NOT_OK);
  }
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  {
    RequestPacket scratch(c.home.traceRuntime(), c.home.getAllocator());
    rc = c.requests.sqlareceive(idOf(m_fetchInfo).connectionId, scratch, reply,
                                FetchInfo::FETCH_REQUEST_FLAGS, FetchInfo::FETCH_NEXT,
                                c.settings.sessionSettings().autoCommit, error);
  }
  m_prefetchOutstanding = false;
  if (clearRegistration) unregister();
  if (rc == ORVEX_OK && error.hasError()) rc = ORVEX_NOT_OK;
  m_receiving = false;
  return trace.returns(rc);
}

ORVEX_Retcode ResultSetPrefetch::getPrefetchReply(ReplyPacket& reply, Error& error) noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSetPrefetch::getPrefetchReply");
  const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
  if (m_prefetchOutstanding) return trace.returns(receivePrefetchReply(reply, error, true));
  if (hasCachedReply()) {
    lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "GETTING CACHED PREFETCH REPLY");
    m_cachedReply.moveTo(reply);
    unregister();
    return trace.returns(ORVEX_OK);
  }
  if (hasCachedError()) {
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR)) {
      *out << "GETTING CACHED PREFETCH REPLY ERROR ";
      m_cachedError.traceErrors(*out);
    }
    error.assign(m_cachedError);
    m_cachedError.clear();
    unregister();
    return trace.returns(ORVEX_NOT_OK);
  }
  error.setRuntimeError(m_owner->ownerItem(), RuntimeError::INTERNAL_ERROR,
                        "get prefetch reply with no prefetch outstanding");
  return trace.returns(ORVEX_NOT_OK);
}

ORVEX_Retcode ResultSetPrefetch::receiveAndCachePrefetchReply(Error& error,
                                                              bool reportCancel) noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  MethodTraceScope trace(c.home.traceRuntime(), "ResultSetPrefetch::receiveAndCachePrefetchReply");
  ORVEX_Retcode rc = ORVEX_OK;
  if (m_prefetchOutstanding) {
    ++m_cachedReceiveCount;
    rc = receivePrefetchReply(m_cachedReply, m_cachedError, reportCancel);
    if (rc != ORVEX_OK && rc != ORVEX_SUCCESS_WITH_INFO) {
      // A failed reply is never cached; its errors are, for the result set.
      m_cachedReply.release();
      if (reportCancel) rc = ORVEX_OK;
    }
  } else if (reportCancel) {
    unregister();
  } else {
    return trace.returns(ORVEX_OK);
  }
  if (reportCancel && m_cachedError.isExecutionCanceled()) {
    const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
    if (zqtc::ostream* out = lines.at(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR)) {
      *out << "THE PREFETCH REQUEST WAS CANCELLED ";
      m_cachedError.traceErrors(*out);
    }
    error.appendErrors(m_cachedError);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(rc);
}

ORVEX_Retcode ResultSetPrefetch::cacheOutstandingReplyForRequest(Error& error) noexcept {
  if (m_receiving) return ORVEX_OK;
  return receiveAndCachePrefetchReply(error, true);
}

void ResultSetPrefetch::cacheOutstandingReply() noexcept {
  if (m_receiving) return;
  Error local(m_owner->ownerConnection().home.getAllocator());
  static_cast<void>(receiveAndCachePrefetchReply(local, false));
}

void ResultSetPrefetch::discardPrefetchReply() noexcept {
  const Session::ItemRoles& c = m_owner->ownerConnection();
  MethodTraceScope trace([&c] { return c.home.traceRuntime(); },
                         "ResultSetPrefetch::discardPrefetchReply");
  if (m_prefetchOutstanding) {
    ReplyPacket dropped;
    Error ignored(c.home.getAllocator());
    static_cast<void>(getPrefetchReply(dropped, ignored));
    dropped.release();
  } else if (hasCachedReply()) {
    const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
    lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "RELEASING CACHED PREFETCH REPLY");
    m_cachedReply.release();
  } else if (hasCachedError()) {
    const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
    lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_DEBUG, "CLEARING CACHED PREFETCH REPLY ERROR");
    m_cachedError.clear();
  }
  unregister();
}

}  // namespace ORVEX
