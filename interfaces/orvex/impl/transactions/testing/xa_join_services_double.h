// XAJoinServices for tests: a real transaction record (primary 1 in a
// write transaction with an XA transaction id), the request side of
// FakePacketConnection, and a script of what each XA JOIN request meets.
// Every request sent is kept as its bytes; the calls are listed as words
// ("lock", "execute 4", "unlock", "forget 4", "open 1/10").
//
// Scripted outcomes: OK; FAILED records FAILED_CODE; LOST records the
// connection-down code -10807 with the text "connection <id> lost". An
// open for a reconnect gives the next id of `reopenIds` (0 or none: it
// fails and records OPEN_FAILURE_CODE).
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "interfaces/orvex/impl/error/error.h"
#include "interfaces/orvex/impl/error/testing/traced_connection_item.h"
#include "interfaces/orvex/impl/protocol/testing/packet_connection_doubles.h"
#include "interfaces/orvex/impl/trace/testing/error_trace_runtime_double.h"
#include "interfaces/orvex/impl/transactions/testing/transaction_owner_double.h"
#include "interfaces/orvex/impl/transactions/transaction_state.h"
#include "interfaces/orvex/impl/transactions/transaction_xa_join.h"
#include "zqt/base/allocator.h"

namespace ORVEX::testing {

class XAJoinServicesDouble : public XAJoinServices {
 public:
  enum class Outcome { OK, FAILED, LOST };
  static constexpr std::int32_t FAILED_CODE = -10001;
  static constexpr std::int32_t LOST_CODE = -10807;
  static constexpr std::int32_t OPEN_FAILURE_CODE = -10709;

  struct Sent {
    std::int32_t id;
    std::uint32_t flags;
    bool allowedWhileReconnecting;
    bool fallbackAllowed;
    std::vector<std::uint8_t> bytes;  // header and varpart
  };

  XAJoinServicesDouble() {
    owner.transaction = &record;
    record.setPrimaryConnectionId(1);
    record.markWriteTransaction(1);
    static constexpr unsigned char XA_ID[] = {0x01, 0xAB, 0x02};
    record.setXATransactionId(1, XA_ID, sizeof XA_ID);
  }

  Transaction& getTransaction() noexcept override { return record; }
  bool isImplicitXAActive() const noexcept override { return implicitXAActive; }
  bool hasPhysicalConnection(std::int32_t id) const noexcept override {
    return physicals.count(id) != 0;
  }

  PacketConnection& packetConnection() noexcept override { return packets; }
  zqtc::allocator& allocator() noexcept override { return zqtc::allocator::get_default(); }
  bool isAutoCommit() const noexcept override { return autoCommit; }
  void lockInternal() noexcept override { calls.push_back("lock"); }
  void unlockInternal() noexcept override { calls.push_back("unlock"); }
  std::int32_t sqlaexecute(std::int32_t id, RequestPacket& request, std::uint32_t flags,
                           bool allowedWhileReconnecting, bool fallbackAllowed, Error& e) override {
    calls.push_back("execute " + std::to_string(id));
    const std::uint8_t* bytes = request.getBuffer();
    sent.push_back({id, flags, allowedWhileReconnecting, fallbackAllowed,
                    std::vector<std::uint8_t>(bytes, bytes + 32 + request.getVarpartLength())});
    const Outcome outcome = outcomes.empty() ? Outcome::OK : outcomes.front();
    if (!outcomes.empty()) outcomes.pop_front();
    if (outcome == Outcome::OK) return 0;
    const std::string text = outcome == Outcome::LOST ? "connection " + std::to_string(id) + " lost"
                                                      : std::string("request failed");
    e.addError(outcome == Outcome::LOST ? LOST_CODE : FAILED_CODE, 1, 0, "", text.data(),
               text.size(), 4);
    return 1;
  }

  std::uint32_t volumeIdOfConnection(std::int32_t) const noexcept override { return volume; }
  void forgetConnection(std::int32_t id) noexcept override {
    calls.push_back("forget " + std::to_string(id));
  }
  std::int32_t openConnection(SiteTypeVolumeId location, Error& e, bool forceRouted) override {
    calls.push_back("open " + std::to_string(location.siteType) + "/" +
                    std::to_string(location.volumeId) + (forceRouted ? " forced" : ""));
    const std::int32_t id = reopenIds.empty() ? 0 : reopenIds.front();
    if (!reopenIds.empty()) reopenIds.pop_front();
    if (id == 0) {
      static constexpr char MESSAGE[] = "cannot open";
      e.addError(OPEN_FAILURE_CODE, 1, 0, "", MESSAGE, sizeof MESSAGE - 1, 4);
    }
    return id;
  }
  SiteType anchorSiteType() const noexcept override { return anchorSite; }

  const ConnectionItem& item() const noexcept override { return item_; }
  ConnectionTrace trace() const noexcept override { return ConnectionTrace(&runtime, this); }

  bool implicitXAActive = false;
  std::set<std::int32_t> physicals = {4};
  bool autoCommit = false;
  std::uint32_t volume = 10;
  SiteType anchorSite = SITE_TYPE_PRIMARY;
  std::deque<Outcome> outcomes;
  std::deque<std::int32_t> reopenIds;
  std::vector<std::string> calls;
  std::vector<Sent> sent;

  mutable FakeErrorTraceRuntime runtime;
  FakePacketConnection packets{zqtc::allocator::get_default()};
  TransactionOwnerDouble owner;
  Transaction record{zqtc::allocator::get_default(), owner};

 private:
  TracedConnectionItem item_{runtime};
};

}  // namespace ORVEX::testing
