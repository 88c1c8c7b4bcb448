// ORVEX::ConnectionLogonContext: what the logon step of a logical connection
// (physical_connection_logon.h) needs of the connection and of the one
// physical connection it logs on.
//
// The logical connection implements it for the duration of one logon: the
// fields are the connection's own, the steps are the connection's and the
// physical connection's operations, bound to the physical connection, the
// connect time budget, the location list and the index server count of
// that call. Tests supply a scripted double (testing/scripted_logon_context.h).
//
// Rules the implementations keep:
// * Every operation is called on the thread of the connect call, under the
//   connection's API mutex; none raises unless its comment says so.
// * The session cookie buffer is the connection's: SESSION_COOKIE_SIZE
//   characters and a terminating zero, all zero while no cookie is held.
// * Failures of the steps are recorded in error() by the step itself;
//   the logon step only reads the entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/iosfwd.h"

namespace Communication::Protocol {
class ConnectOptionsPart;
}

namespace ORVEX {

class ConnectProperties;
class ConnectionItem;
class EncodedString;
class Error;
class PacketConnection;
class ReplyPacket;
class ReplySegment;

class ConnectionLogonContext {
 public:
  // The characters of a session cookie granted by the server.
  static constexpr std::size_t SESSION_COOKIE_SIZE = 32;

  virtual ~ConnectionLogonContext() = default;

  // ---- Fields of the logical connection ----

  // REPLAYCONTEXTINFO read, SYSTEMREPLICATION_ANCHOR_SYSTEMTYPE written.
  virtual ConnectProperties& connectProperties() noexcept = 0;
  // The connection's error list and the item its runtime errors name.
  virtual Error& error() noexcept = 0;
  virtual const ConnectionItem& item() const noexcept = 0;
  // The user name; after a logon the logon name the exchange reported.
  virtual const EncodedString& userName() const noexcept = 0;
  // SESSION_COOKIE_SIZE + 1 bytes; cleared by release().
  virtual std::uint8_t* sessionCookie() noexcept = 0;
  virtual EncodedString& dbsid() noexcept = 0;
  // Milliseconds, 0 for none.
  virtual std::uint32_t connectTimeout() const noexcept = 0;
  virtual std::uint32_t nodeConnectTimeout() const noexcept = 0;
  // 0 none, 1 PRIMARY, 2 SECONDARY, 3 TERTIARY.
  virtual std::int32_t anchorSiteType() const noexcept = 0;
  // The connection as the reply readers see it (ignored server warnings,
  // CESU8SQL, its trace); null is allowed and reads as none.
  virtual PacketConnection* packetConnection() noexcept = 0;

  // ---- The connect time budget of the connect call ----

  // The wall clock in milliseconds (System::currentTimeMillis).
  virtual std::uint64_t currentTimeMillis() noexcept = 0;
  // Makes the budget run from `startMs` for `lengthMs` (0 unlimited).
  virtual void restartConnectBudget(std::uint64_t startMs, std::uint64_t lengthMs) noexcept = 0;

  // ---- Steps ----

  // PhysicalConnection::authenticate of the bound physical connection with
  // the user name, the password, the first `cookieLength` bytes of the
  // session cookie (0: none offered), the budget, error() and
  // `replayContext` (null: none). 0 on success: `reply` then holds the
  // validated CONNECT reply, userName() the logon name and sessionCookie()
  // a cookie the server granted. Non-zero with the reason in error().
  virtual std::int32_t authenticate(std::uint32_t cookieLength, ReplyPacket& reply,
                                    const char* replayContext) noexcept = 0;
  // ReplySegment::getSQLError into error(): true when the segment reported
  // errors or warnings.
  virtual bool getSQLError(const ReplySegment& segment) noexcept = 0;
  // The session id the server gave the bound physical connection.
  virtual std::int64_t sessionId() const noexcept = 0;
  // Connection::setFlagsFromConnectionProperties.
  virtual void setFlagsFromConnectionProperties(bool isReconnect) noexcept = 0;
  // Connection::updateTopology with the bound physical connection, its
  // location list and index server count: 0, or non-zero on failure.
  virtual std::int32_t updateTopology(const ReplySegment& segment,
                                      const EncodedString& dbsid) noexcept = 0;
  // Connection::evaluateConnectOption of the anchor logon (primary true)
  // with the bound physical connection and index server count: 0, or
  // non-zero with the error recorded.
  virtual std::int32_t evaluateConnectOption(
      const Communication::Protocol::ConnectOptionsPart& options,
      bool& reconnectRequired) noexcept = 0;
  // Connection::release without keeping the session cookie: closes every
  // physical connection and clears sessionCookie().
  virtual void release() noexcept = 0;

  // ---- Trace ----

  // The connection's trace stream for a line of `category` (a
  // TRACE_SHIFT_...) at `level` (2 ERROR, 3 WARNING, 4 INFO, 15 DEBUG), or
  // null when the category is traced below that level. The caller writes
  // one line and ends it with a line end and a flush.
  virtual zqtc::ostream* traceStream(std::uint32_t category, std::uint32_t level) noexcept = 0;

 protected:
  ConnectionLogonContext() = default;
  ConnectionLogonContext(const ConnectionLogonContext&) = default;
  ConnectionLogonContext& operator=(const ConnectionLogonContext&) = default;
};

}  // namespace ORVEX
