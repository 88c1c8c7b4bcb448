// ORVEX_Connection: the X/Open XA calls, in the connection frame.
#include "interfaces/orvex/impl/interface/connection_frames.h"

ORVEX_Retcode ORVEX_Connection::xaStart(const ORVEX_Xid* xid, XaTransactionFlags flags) {
  return inConnectionFrame(ORVEX_NOT_OK,
                           [&](ORVEX::Connection& c) { return c.xopenStart(xid, flags); });
}

ORVEX_Retcode ORVEX_Connection::xaEnd(const ORVEX_Xid* xid, XaTransactionFlags flags) {
  return inConnectionFrame(ORVEX_NOT_OK,
                           [&](ORVEX::Connection& c) { return c.xopenEnd(xid, flags); });
}

ORVEX_Retcode ORVEX_Connection::xaPrepare(const ORVEX_Xid* xid) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) { return c.xopenPrepare(xid); });
}

ORVEX_Retcode ORVEX_Connection::xaCommit(const ORVEX_Xid* xid, bool onePhase) {
  return inConnectionFrame(ORVEX_NOT_OK,
                           [&](ORVEX::Connection& c) { return c.xopenCommit(xid, onePhase); });
}

ORVEX_Retcode ORVEX_Connection::xaRollback(const ORVEX_Xid* xid) {
  return inConnectionFrame(ORVEX_NOT_OK,
                           [&](ORVEX::Connection& c) { return c.xopenRollback(xid); });
}

ORVEX_Retcode ORVEX_Connection::xaForget(const ORVEX_Xid* xid) {
  return inConnectionFrame(ORVEX_NOT_OK, [&](ORVEX::Connection& c) { return c.xopenForget(xid); });
}

ORVEX_Retcode ORVEX_Connection::xaRecover(XaTransactionFlags flags, ORVEX_XidList* list) {
  return inConnectionFrame(ORVEX_NOT_OK,
                           [&](ORVEX::Connection& c) { return c.xopenRecover(flags, list); });
}
