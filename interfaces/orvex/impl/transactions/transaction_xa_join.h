// The XA join: a physical connection joins the distributed transaction of
// its logical connection before a write command is sent on it
// (TransactionJoinServices::joinDistributedTransaction of
// transaction_joins.h).
//
// Two ways:
// * Implicit, while a prepared statement runs in implicit XA mode: the id
//   becomes an XA join candidate and the statement's own request carries
//   the transaction id; nothing is sent here.
// * Explicit: one XA JOIN request on the physical connection, at most
//   three attempts. A request that lost its connection opens a new
//   physical connection to the same volume (on the anchor's site type),
//   hands its id back to the caller and tries again.
//
// XA JOIN request (request flags 0xC2: not allowed while a reconnect runs,
// fallback allowed):
//
// | field                       | value                                    |
// |-----------------------------|------------------------------------------|
// | segment message type        | 6 XA JOIN                                |
// | segment commit flag         | the connection's auto-commit             |
// | segment command options     | 0                                        |
// | session parts               | as ORVEX::RequestPacket::addSegment adds |
// | part kind                   | 11 TRANSACTION ID                        |
// | part argument count         | 1                                        |
// | part buffer length and data | the transaction id's bytes, as they are  |
//
// Results (ORVEX_Retcode) and the runtime errors set on the error object:
//
// | case                                            | result | error       |
// |-------------------------------------------------|--------|-------------|
// | implicit join recorded                          | 0      |             |
// | joined; the error object holds no error         | 0      |             |
// | joined; the error object holds an error         | 1      |             |
// | no request buffer                               | its code | the buffer's |
// | no segment, or no TRANSACTION ID part           | 1      | 77          |
// | no distributed transaction open                 | 1      | 158         |
// | the transaction id does not fit                 | 1      | 67          |
// | failed, connection not lost                     | its code | the request's |
// | lost, volume unknown or reconnect failed        | its code | the request's |
// | lost on the third attempt                       | 1      | the request's |
// | the transaction record raised                   | 1      | 159         |
//
// Runs under the connection's API mutex; the connection's internal mutex
// is held while a request is built and sent.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/routing/site_volume_id.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class ConnectionItem;
class Error;
class PacketConnection;
class RequestPacket;
class Transaction;

inline constexpr std::uint32_t XA_JOIN_REQUEST_FLAGS = 0xC2;
inline constexpr int XA_JOIN_ATTEMPTS = 3;

// What the XA join needs of its logical connection. Every operation is
// called under the connection's API mutex; only openConnection and
// sqlaexecute may raise.
class XAJoinServices {
 public:
  virtual ~XAJoinServices() = default;

  virtual Transaction& getTransaction() noexcept = 0;
  // A prepared-statement execution in implicit XA mode is running.
  virtual bool isImplicitXAActive() const noexcept = 0;
  // The physical connection set holds physical connection `id`.
  virtual bool hasPhysicalConnection(std::int32_t id) const noexcept = 0;

  // ---- The request ----

  // The connection as the request builder sees it (its request buffers,
  // session parts and packet trace) and the allocator of its packets.
  virtual PacketConnection& packetConnection() noexcept = 0;
  virtual zqtc::allocator& allocator() noexcept = 0;
  virtual bool isAutoCommit() const noexcept = 0;
  // The connection's internal mutex.
  virtual void lockInternal() noexcept = 0;
  virtual void unlockInternal() noexcept = 0;
  // Connection::sqlaexecute of `request` on `id` with `requestFlags`; 0 on
  // success, else non-zero with the reason in `error`.
  virtual std::int32_t sqlaexecute(std::int32_t id, RequestPacket& request,
                                   std::uint32_t requestFlags, bool allowedWhileReconnecting,
                                   bool fallbackAllowed, Error& error) = 0;

  // ---- The reconnect after a lost connection ----

  // The volume id (low 24 bits) of physical connection `id`'s location,
  // 0xFFFFFF when unknown.
  virtual std::uint32_t volumeIdOfConnection(std::int32_t id) const noexcept = 0;
  // Removes `id` from the physical connection set.
  virtual void forgetConnection(std::int32_t id) noexcept = 0;
  // Connection::openConnection: the id of a new physical connection for
  // `location`, 0 with the reason in `error`.
  virtual std::int32_t openConnection(SiteTypeVolumeId location, Error& error,
                                      bool forceRouted) = 0;
  virtual SiteType anchorSiteType() const noexcept = 0;

  // ---- Errors and trace ----

  virtual const ConnectionItem& item() const noexcept = 0;
  virtual ConnectionTrace trace() const noexcept = 0;

 protected:
  XAJoinServices() = default;
  XAJoinServices(const XAJoinServices&) = default;
  XAJoinServices& operator=(const XAJoinServices&) = default;
};

// Joins physical connection `id` to the open distributed transaction (see
// the file comment); a reconnect replaces `id` by the new connection's.
// Returns an ORVEX_Retcode.
std::int32_t joinDistributedTransaction(XAJoinServices& connection, std::int32_t& id, Error& error);

}  // namespace ORVEX
