// The connection as its topology component and its transaction joins see
// it.

#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "interfaces/orvex/impl/transactions/transaction_joins.h"

namespace ORVEX::Session {

std::int32_t Connection::takeTopology(PhysicalConnection& physical, const ReplySegment& segment,
                                      std::int32_t& indexServerCount, const EncodedString& dbsid) {
  Synchronization::MutexHold hold(internalMutex_);
  LocationHandle location = physical.getLocation();
  const std::int32_t result = topology_.updateTopology(&segment, location, indexServerCount, dbsid);
  physical.replaceLocation(location);
  return result;
}

SiteType Connection::getSiteTypeOfConnection(std::int32_t id) const noexcept {
  const Handle session = set_.findConnection(id);
  return session ? session->getSiteType() : SITE_TYPE_NONE;
}

std::int32_t Connection::joinToCurrentTransaction(std::int32_t id, bool isForWriteCommand, Error&) {
  return ORVEX::joinToCurrentTransaction(joinServices_, id, isForWriteCommand);
}

// An outstanding result-set prefetch takes its reply in before a physical
// connection is chosen or joined; it stays registered.
void Connection::cachePendingPrefetch() {
  if (outstandingPrefetch_ != nullptr) outstandingPrefetch_->cacheOutstandingReply();
}

void Connection::JoinServices::startTransaction(std::int32_t id, bool isForWriteCommand) {
  MethodTraceScope trace(c_.runtime_, "Connection::startTransaction");
  trace.argument("connectionId", id);
  trace.argument("isForWriteCommand", isForWriteCommand);
  const bool changed = c_.topology_.updatePrimaryConnection(id);
  const ConnectionTrace lines(c_.runtime_, &c_);
  if (zqtc::ostream* out = lines.at(TRACE_SHIFT_SQL, TRACE_LEVEL_INFO)) {
    if (changed) {
      *out << "TRANSACTION: PRIMARY CHANGED\n" << c_.transaction_ << '\n';
    } else {
      *out << "TRANSACTION: NO CHANGE OF PRIMARY SESSION\n";
    }
    out->flush();
  }
}

bool Connection::JoinServices::isRoutedConnection(std::int32_t id) const noexcept {
  const Handle session = c_.set_.findConnection(id);
  return session && session->isHintRouted();
}

// The joins set one runtime error only, the invalid transaction state.
void Connection::JoinServices::setRuntimeError(RuntimeError) noexcept {
  c_.itemErrors().setRuntimeError(c_.asItem(), RuntimeError::INVALID_TRANSACTION_STATE);
}

}  // namespace ORVEX::Session
