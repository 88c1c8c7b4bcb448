// The XA join of the logical connection (transactions/transaction_xa_join.h):
// XAJoinSide lends the connection's transaction, its implicit XA state, its
// physical connection set, its request path and its trace to the join, one
// side per call. The join's errors go to the connection's own list, as the
// other joins' do.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/transactions/transaction_xa_join.h"

namespace ORVEX::Session {

// Holds nothing of its own: the connection lends it the parts below.
class XAJoinSide final : public XAJoinServices {
 public:
  XAJoinSide(Connection& c, PhysicalConnectionSet& set,
             Synchronization::AnnotatedMutex& internalMutex) noexcept
      : c_(c), set_(set), internalMutex_(internalMutex) {}

  Transaction& getTransaction() noexcept override { return c_.transaction(); }
  // Only while the execution is armed: one that is already joining sends
  // the transaction id for its own connection alone.
  bool isImplicitXAActive() const noexcept override {
    return c_.implicitXAState() == StatementConnection::IMPLICIT_XA_ACTIVE;
  }
  bool hasPhysicalConnection(std::int32_t id) const noexcept override {
    return static_cast<bool>(set_.findConnection(id));
  }

  PacketConnection& packetConnection() noexcept override { return c_; }
  zqtc::allocator& allocator() noexcept override { return c_.getAllocator(); }
  bool isAutoCommit() const noexcept override { return c_.fields().autoCommit; }
  // The join takes the internal mutex in one call and gives it back in a
  // later one, which the analysis cannot follow.
  void lockInternal() noexcept override CALDER_NO_THREAD_SAFETY_ANALYSIS { internalMutex_.lock(); }
  void unlockInternal() noexcept override CALDER_NO_THREAD_SAFETY_ANALYSIS {
    internalMutex_.unlock();
  }
  std::int32_t sqlaexecute(std::int32_t id, RequestPacket& request, std::uint32_t requestFlags,
                           bool allowedWhileReconnecting, bool fallbackAllowed,
                           Error& error) override {
    // The join reads nothing of the reply but what reply processing takes.
    ReplyPacket reply;
    return c_.sqlaexecute(id, request, reply, requestFlags, error, allowedWhileReconnecting,
                          fallbackAllowed);
  }

  std::uint32_t volumeIdOfConnection(std::int32_t id) const noexcept override {
    return set_.getVolumeIdOfConnection(id);
  }
  void forgetConnection(std::int32_t id) noexcept override { set_.removeConnection(id); }
  std::int32_t openConnection(SiteTypeVolumeId location, Error& error, bool forceRouted) override {
    return c_.openConnection(location, error, forceRouted);
  }
  SiteType anchorSiteType() const noexcept override { return set_.getAnchorSiteType(); }

  const ConnectionItem& item() const noexcept override { return c_.asItem(); }
  ConnectionTrace trace() const noexcept override { return c_.connectionTrace(); }

 private:
  Connection& c_;
  PhysicalConnectionSet& set_;
  Synchronization::AnnotatedMutex& internalMutex_;
};

bool Connection::JoinServices::joinDistributedTransaction(std::int32_t& id) {
  XAJoinSide side(c_, c_.set_, c_.internalMutex_);
  return ORVEX::joinDistributedTransaction(side, id, c_.itemErrors()) == ORVEX_OK;
}

}  // namespace ORVEX::Session
