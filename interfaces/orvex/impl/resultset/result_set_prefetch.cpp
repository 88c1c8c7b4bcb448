// The prefetch's construction, end and state.
#include "interfaces/orvex/impl/resultset/result_set_prefetch.h"

#include "interfaces/orvex/impl/connection/statement_connection.h"
#include "interfaces/orvex/impl/resultset/cursor_attributes.h"
#include "interfaces/orvex/impl/resultset/fetch_info.h"
#include "interfaces/orvex/impl/resultset/result_set_owner.h"

namespace ORVEX {

ResultSetPrefetch::ResultSetPrefetch(ResultSetOwner& owner, FetchInfo* fetchInfo,
                                     std::int32_t resultSetType) noexcept
    : m_owner(&owner),
      m_fetchInfo(fetchInfo),
      m_prefetchEnabled(resultSetType == RESULT_SET_FORWARD_ONLY &&
                        owner.ownerConnection().sessionSettings().prefetch &&
                        fetchInfo != nullptr && !fetchInfo->hasLOBColumns()),
      m_cachedError(owner.ownerConnection().getAllocator()) {}

ResultSetPrefetch::~ResultSetPrefetch() {
  unregister();
  m_cachedReply.release();
}

void ResultSetPrefetch::unregister() noexcept {
  Session::StatementConnection& c = m_owner->ownerConnection();
  if (c.outstandingPrefetch() == this) c.setOutstandingPrefetch(nullptr);
}

bool ResultSetPrefetch::hasCachedReply() const noexcept {
  return m_cachedReply.getBuffer() != nullptr;
}

void ResultSetPrefetch::forgetFetchInfo() noexcept {
  m_fetchInfo = nullptr;
  m_prefetchEnabled = false;
  m_nextPosToPrefetch = NO_PREFETCH_POINT;
}

}  // namespace ORVEX
