// The exported XA calls of the connection: each is one XOPEN call of its
// XA side (connection_xa_side.h) with its name, flags and message type.
#include "interfaces/orvex/impl/connection/connection.h"
#include "interfaces/orvex/impl/connection/xa_records.h"
#include "interfaces/orvex/impl/protocol/protocol_vocabulary.h"

namespace ORVEX::Session {

namespace {

namespace P = Communication::Protocol;

}  // namespace

ORVEX_Retcode Connection::xopenStart(const ORVEX_Xid* xid, int flags) {
  return xa_.execute("XOPENSTART", xid, flags, true, !isXaStartFlag(flags), false, false,
                     static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_START));
}
ORVEX_Retcode Connection::xopenEnd(const ORVEX_Xid* xid, int flags) {
  return xa_.execute("XOPENEND", xid, flags, true, !isXaEndFlag(flags), false, false,
                     static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_END));
}
ORVEX_Retcode Connection::xopenPrepare(const ORVEX_Xid* xid) {
  return xa_.execute("XOPENPREPARE", xid, 0, false, false, false, false,
                     static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_PREPARE));
}
ORVEX_Retcode Connection::xopenCommit(const ORVEX_Xid* xid, bool onePhase) {
  return xa_.execute("XOPENCOMMIT", xid, 0, false, false, onePhase, true,
                     static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_COMMIT));
}
ORVEX_Retcode Connection::xopenRollback(const ORVEX_Xid* xid) {
  return xa_.execute("XOPENROLLBACK", xid, 0, false, false, false, false,
                     static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_ROLLBACK));
}
ORVEX_Retcode Connection::xopenForget(const ORVEX_Xid* xid) {
  return xa_.execute("XOPENFORGET", xid, 0, false, false, false, false,
                     static_cast<std::uint8_t>(P::MessageType::XOPEN_XA_FORGET));
}

ORVEX_Retcode Connection::xopenRecover(int flags, ORVEX_XidList* list) {
  return xa_.recover(flags, list);
}

}  // namespace ORVEX::Session
