// What the request path of a logical connection (request_path.h) works on
// and what it asks of its connection:
// * RequestPathParts: the connection's parts that every round trip reads or
//   updates (the physical connections, the transaction, the fields and
//   settings, the topology, the session side and variables, the server
//   objects, the outstanding prefetch, the profile counters, the trace),
//   handed over once as references;
// * RequestPathHost: the few operations that belong to the connection's
//   lifecycle (connect again, disconnect, release the sessions, take a
//   reply's topology, the implicit XA transaction, the rollback hooks, the
//   connection trace dump).
//
// Rules these keep:
// * Every part and the host outlive the request path; the references are
//   bound when the connection is built and never change, and a part is not
//   touched before the connection's constructor has finished.
// * The host's operations are called only from the thread that holds the
//   connection's API mutex (the request path runs there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "interfaces/orvex/retcode.h"
#include "zqt/base/iosfwd.h"

namespace zqtc {
class allocator;
}  // namespace zqtc

namespace Communication::Protocol {
class Part;
}  // namespace Communication::Protocol

namespace ORVEX {
class ClientInfo;
class ConnectProperties;
class ConnectionItem;
class ConnectionTopology;
class EncodedString;
class Error;
class PacketConnection;
class PhysicalConnection;
class PhysicalConnectionSet;
class ReplySegment;
class StatementSequenceInfo;
class TraceRuntime;
class Transaction;
struct ConnectionFields;
}  // namespace ORVEX

namespace ORVEX::Session {

class ConnectionSessionSide;
class ConnectionSessionVariables;
class OutstandingPrefetch;
class ServerObjectRelease;
struct ConnectionCredentials;
struct ConnectionSettings;

struct RequestPathParts {
  // The connection as its requests and replies see it (the lender of the
  // cached request buffer, what a reply is validated against) and the item
  // its runtime errors name.
  PacketConnection& packets;
  const ConnectionItem& item;
  // The connection's own error list.
  Error& ownErrors;
  zqtc::allocator& allocator;
  // The trace lines go to `runtime` (may be null) and name `identity`.
  TraceRuntime* runtime;
  const void* identity;
  PhysicalConnectionSet& sessions;
  Transaction& transaction;
  ConnectionFields& fields;
  ConnectionSettings& settings;
  ConnectProperties& properties;
  ClientInfo& clientInfo;
  const ConnectionCredentials& credentials;
  ConnectionTopology& topology;
  ConnectionSessionSide& sessionSide;
  ConnectionSessionVariables& sessionVariables;
  ServerObjectRelease& serverObjects;
  StatementSequenceInfo& sequenceInfo;
  // The result set FETCH whose reply is outstanding, as the connection
  // keeps it (null: none); it takes its reply in before the next request
  // is sent.
  OutstandingPrefetch* const& outstandingPrefetch;
  // The connection's profile counters.
  std::span<std::uint64_t> counters;
};

class RequestPathHost {
 public:
  virtual ~RequestPathHost() = default;

  // Connects again with `server`, `user`, `password` and `properties` as a
  // reconnect (the connection's connect, isReconnect set): its result, the
  // new primary's id in `connectionId`, the errors on the connection.
  virtual ORVEX_Retcode connectAgain(const EncodedString& server, const EncodedString& user,
                                     const EncodedString& password,
                                     const ConnectProperties& properties,
                                     std::int32_t& connectionId) noexcept = 0;
  // The connection's close with DISCONNECT (no commit, no rollback sent).
  virtual void disconnect() noexcept = 0;
  // Closes every physical connection, the session cookie kept.
  virtual void releaseSessions() noexcept = 0;
  // The topology a reply of `physical` carries, taken as the connection
  // takes every reply's (under its internal mutex). Raises zqtc::bad_alloc.
  virtual void takeTopology(PhysicalConnection& physical, const ReplySegment& segment) = 0;
  // The implicit distributed transaction a reply of `connectionId`
  // (session `sessionId`) names with its TRANSACTION ID part: 0, or
  // ORVEX_NOT_OK with the error on `error`.
  virtual ORVEX_Retcode processImplicitXASession(
      std::uint8_t messageType, std::int32_t connectionId, std::int64_t sessionId,
      const Communication::Protocol::Part& transactionIdPart, Error& error) noexcept = 0;
  // A rollback a reply reports: counted, and the rollback hooks of the
  // statements the application holds run.
  virtual void noteRollback() noexcept = 0;
  // After a successful reconnect: every exported statement must be
  // prepared or executed anew.
  virtual void markStatementsReconnected() noexcept = 0;
  // The connection trace dump, and the location manager's view of the
  // connection's system.
  virtual void traceConnection(zqtc::ostream& out) noexcept = 0;
  virtual void traceLocations() noexcept = 0;
};

}  // namespace ORVEX::Session
