// ORVEX::ResultSetPrefetch: the one FETCHNEXT a forward-only result set
// may send ahead of need, so that the next chunk's reply is waiting when
// the current chunk is used up. Every result set embeds one.
//
// States (a disabled prefetch stays idle):
//   idle         nothing outstanding, no reply or error cached
//   outstanding  a FETCHNEXT sent, its reply still on the physical
//                connection; the connection points at this prefetch
//   cached reply the reply received on behalf of another request
//   cached error its failure received on behalf of another request
// sendPrefetchRequest leaves idle; getPrefetchReply and
// discardPrefetchReply come back to it; receiveAndCachePrefetchReply goes
// from outstanding to a cached reply (result 0 or 4) or a cached error.
//
// Rules this class keeps:
// * Enabled exactly for a forward-only result set with fetch information
//   and no LOB columns on a connection with PREFETCH on.
// * The connection's outstanding-prefetch pointer never outlives the
//   prefetch: it is cleared when the reply is received for the result set,
//   and at the latest when the prefetch ends.
// * It takes no lock; m_receiving keeps a reply from being received twice
//   when the reply processing reaches the connection's transaction joins.
#pragma once

#include <cstdint>
#include <limits>

#include "interfaces/orvex/impl/connection/outstanding_prefetch.h"
#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/protocol/reply_packet.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {

class FetchChunk;
class FetchInfo;
class ResultSetOwner;

class ResultSetPrefetch final : public Session::OutstandingPrefetch {
 public:
  // A chunk of fewer rows sets no prefetch point.
  static constexpr std::int64_t MIN_PREFETCH_CHUNK = 50;
  static constexpr std::int64_t NO_PREFETCH_POINT = std::numeric_limits<std::int64_t>::max();

  // Idle, the prefetch point NO_PREFETCH_POINT, both counters 0.
  ResultSetPrefetch(ResultSetOwner& owner, FetchInfo* fetchInfo,
                    std::int32_t resultSetType) noexcept;
  ResultSetPrefetch(const ResultSetPrefetch&) = delete;
  ResultSetPrefetch& operator=(const ResultSetPrefetch&) = delete;
  // Gives a cached reply back and unregisters the prefetch from the
  // connection; an outstanding reply is not received (the result set
  // discards it before it ends).
  ~ResultSetPrefetch() override;

  // ---- State ----

  bool isEnabled() const noexcept { return m_prefetchEnabled; }
  bool isOutstanding() const noexcept { return m_prefetchOutstanding; }
  bool hasCachedReply() const noexcept;
  // The cached error holds an error (not only warnings).
  bool hasCachedError() const noexcept { return m_cachedError.hasError(); }
  // Outstanding, or a reply or error cached.
  bool isPending() const noexcept {
    return isOutstanding() || hasCachedReply() || hasCachedError();
  }
  std::int64_t getNextPosToPrefetch() const noexcept { return m_nextPosToPrefetch; }
  std::int32_t getPrefetchCount() const noexcept { return m_prefetchCount; }
  std::int32_t getCachedReceiveCount() const noexcept { return m_cachedReceiveCount; }
  // The result set drops its fetch information: nothing is prefetched after.
  void forgetFetchInfo() noexcept;

  // ---- Operations ----

  // With prefetch enabled: `chunk` (the new current chunk) sets the point
  // from which the next prefetch may be sent: NO_PREFETCH_POINT for fewer
  // than 50 rows, for the last rows of the result and for a chunk the
  // server closed the cursor with, else its start + its row count / 2.
  void setNextPosToPrefetch(const FetchChunk& chunk) noexcept;
  // Counts the call; refused with runtime error 155 "cannot send prefetch
  // when a prefetch is already outstanding" unless idle; else the point
  // becomes NO_PREFETCH_POINT and FetchInfo::sendPrefetchNext(fetchSize)
  // runs: on 0 the prefetch is outstanding and registered with the
  // connection, else the fetch information's errors go to `error`.
  ORVEX_Retcode sendPrefetchRequest(std::int64_t fetchSize, Error& error) noexcept;
  // Receives the outstanding reply into `reply` (errors to `error`): then
  // not outstanding, and with `clearRegistration` unregistered. Runtime
  // error 155 "receive prefetch reply with no prefetch outstanding" when
  // nothing is outstanding. An error makes a result of 0 into 1.
  ORVEX_Retcode receivePrefetchReply(ReplyPacket& reply, Error& error,
                                     bool clearRegistration) noexcept;
  // The next chunk's reply for the result set: received now when
  // outstanding; a cached reply handed over (0); a cached error moved to
  // `error` (1); else runtime error 155 "get prefetch reply with no
  // prefetch outstanding" (1).
  ORVEX_Retcode getPrefetchReply(ReplyPacket& reply, Error& error) noexcept;
  // Receives an outstanding reply into the cache on behalf of another
  // request (a failed reply's buffer is released, its errors kept); with
  // `reportCancel` a cancelled prefetch adds its entries to `error` and
  // gives 1.
  ORVEX_Retcode receiveAndCachePrefetchReply(Error& error, bool reportCancel) noexcept;
  // Session::OutstandingPrefetch.
  ORVEX_Retcode cacheOutstandingReplyForRequest(Error& error) noexcept override;
  void cacheOutstandingReply() noexcept override;
  // Receives and drops an outstanding reply, or drops a cached reply or a
  // cached error.
  void discardPrefetchReply() noexcept;

 private:
  // Unregisters this prefetch when the connection points at it.
  void unregister() noexcept;

  ResultSetOwner* m_owner;  // not owned
  FetchInfo* m_fetchInfo;   // the result set's; null once it is dropped
  bool m_prefetchEnabled;
  bool m_prefetchOutstanding = false;
  bool m_receiving = false;
  std::int64_t m_nextPosToPrefetch = NO_PREFETCH_POINT;
  std::int32_t m_prefetchCount = 0;
  std::int32_t m_cachedReceiveCount = 0;
  ReplyPacket m_cachedReply;
  Error m_cachedError;
};

}  // namespace ORVEX
