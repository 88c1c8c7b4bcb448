// ORVEX::Session::ConnectionXaSide: the distributed transactions of a
// logical connection: the X/Open XA calls of an outside transaction
// manager, each one XOPEN request with an XA TRANSACTION INFO part on the
// primary physical connection, and the implicit distributed transaction
// the connection opens itself (XA START) when a statement must write on a
// second physical connection.
//
// Rules this class keeps:
// * It works through the connection's own operations (the request path,
//   the transaction, the errors) and holds only whether an XA transaction
//   of the transaction manager is in progress.
// * Every exchange holds the connection's internal mutex from its request
//   packet to the end of its reply; the XA state changes only when the
//   reply carries no error. The errors go to the connection's own list
//   (start: to the caller's).
#pragma once

#include <cstdint>

#include "basisclient/synchronization/annotated_mutex.h"
#include "interfaces/orvex/impl/interface/implementation_objects.h"
#include "interfaces/orvex/retcode.h"

namespace ORVEX {
class Error;
class ReplyPacket;
}  // namespace ORVEX

namespace ORVEX::Session {

class Connection;

class ConnectionXaSide {
 public:
  // The options of one XOPEN request, in the order they are written.
  struct Request {
    const ORVEX_Xid* xid = nullptr;  // null: no XID record (recover)
    bool hasFlags = false;
    int flags = 0;
    bool hasOnePhase = false;
    bool onePhase = false;
  };

  // `connection` and `internalMutex` (the connection's) outlive the side.
  ConnectionXaSide(Connection& connection, Synchronization::AnnotatedMutex& internalMutex) noexcept
      : c_(connection), internalMutex_(internalMutex) {}
  ConnectionXaSide(const ConnectionXaSide&) = delete;
  ConnectionXaSide& operator=(const ConnectionXaSide&) = delete;

  // One XOPEN call: the checks in their order, then the request; the XA
  // transaction in progress follows a successful start and end.
  ORVEX_Retcode execute(const char* name, const ORVEX_Xid* xid, int flags, bool hasFlags,
                        bool invalidFlags, bool onePhase, bool hasOnePhase,
                        std::uint8_t messageType) noexcept;
  // XOPEN RECOVER: the XIDs the server names are added to `list`.
  ORVEX_Retcode recover(int flags, ORVEX_XidList* list);
  // Opens the implicit distributed transaction on the transaction's
  // primary (XA START) and keeps the id the server returns; the errors,
  // the server's included, go to `error`.
  ORVEX_Retcode start(Error& error) noexcept;

  bool inProgress() const noexcept { return inProgress_; }
  void setInProgress(bool on) noexcept { inProgress_ = on; }

 private:
  // The checks of an XOPEN call; false with the runtime error recorded.
  bool check(const ORVEX_Xid* xid, bool hasFlags, bool invalidFlags, bool isStart) noexcept;
  // Sends one XOPEN request to the primary and receives its reply; a reply
  // lost to a reconnect is traced, its error cleared and `reconnectCleared`
  // set (result 0).
  ORVEX_Retcode send(const char* name, std::uint8_t messageType, const Request& options,
                     ReplyPacket& reply, bool& reconnectCleared) noexcept;

  Connection& c_;
  Synchronization::AnnotatedMutex& internalMutex_;
  bool inProgress_ = false;
};

}  // namespace ORVEX::Session
