// The logon step of a logical connection: logs one freshly opened physical
// connection on to the server (user and password, or the connection's
// session cookie), checks the CONNECT reply for errors and applies it to
// the logical connection (DBSID, topology, the server's connect options).
//
// Results of doConnection:
//
//   authenticate | entries the reply adds  | result
//   -------------+-------------------------+--------------------------------
//   non-zero     | (not read)              | 1, failure path
//   0            | none                    | 0
//   0            | warnings (level 0) only | 4, the warnings stay readable
//   0            | any error               | 1, failure path
//
// An entry already on the error list before the logon never decides the
// result: only what authenticate and the reply add is looked at. After the
// reply checks, a failed topology update (runtime error 51) or a failed
// options evaluation (its own error) also gives 1. Every failure releases
// the connection without keeping the session cookie, so that the next
// attempt logs on with user and password again; the error entries stay.
//
// The trace never shows the password or the session cookie.
#pragma once

#include <cstdint>

#include "interfaces/orvex/retcode.h"

namespace Communication::Protocol {
class ConnectOptionsPart;
}

namespace ORVEX {

class ConnectionLogonContext;
class EncodedString;

class PhysicalConnectionLogon {
 public:
  // Connection::doConnection for the physical connection bound to
  // `context`. `reconnectRequired` is only ever set to true (by the options
  // evaluation). Memory running out while the connect properties or the
  // DBSID are written counts the memory-allocation error and fails.
  static ORVEX_Retcode doConnection(ConnectionLogonContext& context, bool isReconnect,
                                    bool& reconnectRequired) noexcept;

  // The DBSID: the DatabaseName option immediately followed by the SystemID
  // option, stored as CESU-8; unchanged when either is missing. Raises
  // zqtc::bad_alloc when memory runs out (`dbsid` is then unchanged).
  static void setDBSIDFromConnectOptions(
      ConnectionLogonContext& context, EncodedString& dbsid,
      const Communication::Protocol::ConnectOptionsPart& options);

  // Writes the decimal text of the anchor site type into the connect
  // property SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE. Raises zqtc::bad_alloc
  // when memory runs out.
  static void updateSystemReplicationAnchorSystemType(ConnectionLogonContext& context);
};

}  // namespace ORVEX
