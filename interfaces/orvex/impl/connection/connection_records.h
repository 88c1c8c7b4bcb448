// The records a logical connection keeps beside its connection fields: the
// credentials and identity of the session (the password and the session
// cookie are secrets: wiped when cleared and at destruction), the four time
// stamps, and the settings beyond the connection fields with the values of
// a new connection.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/connection/connection_logon_context.h"
#include "interfaces/orvex/impl/text/encoded_string.h"
#include "interfaces/orvex/impl/trace/id_printers.h"

namespace zqtc {
class allocator;
}  // namespace zqtc

namespace ORVEX::Session {

// The credentials and identity of the session (the password and the
// cookie are secrets).
struct ConnectionCredentials {
  explicit ConnectionCredentials(zqtc::allocator& a) noexcept;
  ~ConnectionCredentials();
  ConnectionCredentials(const ConnectionCredentials&) = delete;
  ConnectionCredentials& operator=(const ConnectionCredentials&) = delete;
  // Every text empty (the password wiped), the cookie zeroed.
  void clear() noexcept;
  void clearSessionCookie() noexcept;
  bool hasSessionCookie() const noexcept { return sessionCookie[0] != 0; }

  EncodedString serverNode;  // ASCII
  EncodedString user;        // UTF-8
  EncodedString password;    // UTF-8, secret
  EncodedString anchorDbsid;
  // SESSION_COOKIE_SIZE bytes and a terminating zero; all zero: none.
  std::uint8_t sessionCookie[ConnectionLogonContext::SESSION_COOKIE_SIZE + 1] = {};
};

// The four time stamps of the connection, each invalid until set.
struct ConnectionTimeStamps {
  TraceTimeRecord initialConnect{};
  TraceTimeRecord lastConnect{};
  TraceTimeRecord lastDisconnect{};
  TraceTimeRecord lastCommunicationError{};
};

// Settings of the connection beyond its connection fields, with the values
// of a new connection.
struct ConnectionSettings {
  bool connectToMaster = false;      // copied by the clone
  std::uint32_t systemIndex = 0;     // copied by the clone; 0 unknown
  std::uint16_t isolationLevel = 1;  // 1 read committed
  bool connectPending = true;
  std::int32_t lastAnchorConnectionId = 0;
  std::int32_t lastExecuteConnectionId = 0;
  std::uint32_t cseProtocolVersion = 3;
  std::uint32_t keyLookupRowLimit = 10000;
  std::uint32_t maxLazyDroppedStatements = 50;
  std::uint32_t secondarySiteId = 255;
  bool multiSiteTopology = false;
  bool cloudEditionServer = false;
  bool tableParameterRequested = false;
  bool businessSuiteModeSeen = false;
  std::uint64_t stateResetCount = 0;
  std::uint32_t heartbeatSeconds = 0;
  bool heartbeat = false;
};

}  // namespace ORVEX::Session
