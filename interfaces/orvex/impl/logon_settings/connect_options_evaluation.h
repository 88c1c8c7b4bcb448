// ORVEX::ConnectOptionsEvaluation: turns the connect options of the
// server's CONNECT reply (the server's identity and what it supports) into
// the logical connection's capability flags and limits
// (connection_fields.h), and decides the server version, the distribution
// mode and the client-side encryption protocol version.
//
// Rules this evaluation keeps:
// * The anchor logon (primary) evaluates every option and the tail steps;
//   a further physical connection only takes its server connection id and
//   the compression switch.
// * Options are read through the part's typed getters: an absent option
//   reads as its absent value, a value cut short as 0 or false.
// * reconnectRequired is set by two decisions only: a change of
//   connection-level distribution with more than one index server, and the
//   downgrade of client-side encryption on older servers.
// * Failures are recorded in the connection's error list: a data format
//   the engine cannot give fails the evaluation (runtime error 49).
//   Exhausted memory records the shared memory-allocation error and gives
//   1. A server without complete array execution is only noted in the SQL
//   trace (at warning level): the evaluation succeeds, so it leaves no
//   entry that the application would read as the connect's outcome.
// * All on the caller's thread under the connection's API mutex; the
//   physical connection is not shared yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/retcode.h"

namespace Communication::Protocol {
class ConnectOptionsPart;
}

namespace ORVEX {

class ClientInfo;
class ConnectProperties;
class ConnectionItem;
class Error;
struct ConnectionFields;
struct ConnectionScalarFields;

// What the evaluation needs of the physical connection the reply came on.
// The physical connection implements it; tests supply a double
// (testing/recording_connect_reply_connection.h).
class ConnectReplyConnection {
 public:
  virtual ~ConnectReplyConnection() = default;
  virtual std::int32_t clientConnectionId() const noexcept = 0;
  virtual void setServerConnectionId(std::int32_t id) noexcept = 0;
  // Switches packet compression on for the connection's packets.
  virtual void enableCompression() noexcept = 0;
  // Writes the physical connection's trace block (its lines end in line
  // breaks).
  virtual void traceBlock(zqtc::ostream& out) const = 0;

 protected:
  ConnectReplyConnection() = default;
  ConnectReplyConnection(const ConnectReplyConnection&) = default;
  ConnectReplyConnection& operator=(const ConnectReplyConnection&) = default;
};

// What the evaluation reads and writes; all not owned and outliving it.
struct ConnectOptionsContext {
  ConnectProperties& properties;
  ClientInfo& clientInfo;
  ConnectionFields& fields;
  Error& error;                // the connection's error list
  const ConnectionItem& item;  // the connection, for the error trace
  ConnectionTrace trace;
};

// The message types that isSecondarySessionFallbackAllowed tells apart.
inline constexpr std::int32_t MESSAGE_EXECUTEDIRECT = 2;
inline constexpr std::int32_t MESSAGE_PREPARE = 3;
inline constexpr std::int32_t MESSAGE_EXECUTE = 13;
inline constexpr std::int32_t MESSAGE_CLOSERESULTSET = 69;
inline constexpr std::int32_t MESSAGE_DROPSTATEMENTID = 70;
// The request flag that lets an EXECUTE be repeated although it was sent.
inline constexpr std::uint32_t REQUEST_FLAG_REPEATABLE_EXECUTE = 0x4000;

// A capability the server states as a BOOLEAN option: the option's getter,
// the field it sets, whether it only ever sets the field (else the field
// takes the value), and the trace lines for true and false (null: none).
struct CapabilityOption {
  bool (Communication::Protocol::ConnectOptionsPart::*get)() noexcept;
  bool ConnectionScalarFields::*field;
  bool onlySets;
  const char* yes;
  const char* no;
};

class ConnectOptionsEvaluation {
 public:
  using ConnectOptionsPart = Communication::Protocol::ConnectOptionsPart;

  explicit ConnectOptionsEvaluation(const ConnectOptionsContext& context) noexcept : c_(context) {}

  // Evaluates the options of the CONNECT reply received on `physical`: 0,
  // or 1 with the error recorded (a further connection without options:
  // 1 with nothing recorded). `indexServerCount` is the number of index
  // servers of the topology.
  ORVEX_Retcode evaluateConnectOption(ConnectReplyConnection& physical, ConnectOptionsPart& options,
                                      std::int32_t indexServerCount, bool& reconnectRequired,
                                      bool primary) noexcept;

  // Takes the negotiated distribution `mode`: a change of connection-level
  // distribution with an index server count other than 1 requires a
  // reconnect; a changed mode is written into DISTRIBUTION.
  void updateDistributionMode(std::int32_t mode, std::int32_t indexServerCount,
                              bool& reconnectRequired);
  // The four server version fields from FullVersionString (all 0 when it is
  // absent, empty or malformed).
  void getServerVersion(ConnectOptionsPart& options);
  // The server's ClientSideColumnEncryptionVersion, downgraded (property
  // CLIENTSIDE_ENCRYPTION_PROTOCOL_VERSION "0", a reconnect required, the
  // field unchanged) for major-2 servers of revision 10 to 29.
  void updateClientsideEncryptionVersion(ConnectOptionsPart& options, bool& reconnectRequired);

  // Parses "major.minor.revision.patch.build" (major 0 to 2 digits, minor
  // 2, revision 3, patch 2, build 10, nothing else): true with the fields
  // set (revision 5000 for minor 50 or 91, 4500 for minor 90); false with
  // all four 0 for anything else, a null text and length 0.
  static bool parseServerFullVersionString(const char* text, std::size_t length,
                                           std::uint32_t& major, std::uint32_t& revision,
                                           std::uint32_t& patch, std::uint64_t& buildEpoch);

  // Whether a request that failed on a secondary session may be sent again
  // on the anchor: only with secondarySessionFallback on, the session not a
  // write member of the transaction as of the last reply
  // (`writeMemberAsOfLastReply`) and isolation level 1; then PREPARE,
  // CLOSERESULTSET and DROPSTATEMENTID always, EXECUTEDIRECT when no
  // request went out unanswered, EXECUTE also when the request flags carry
  // REQUEST_FLAG_REPEATABLE_EXECUTE.
  bool isSecondarySessionFallbackAllowed(bool writeMemberAsOfLastReply,
                                         std::uint32_t isolationLevel, std::int32_t messageType,
                                         bool sentWithoutReply,
                                         std::uint32_t requestFlags) const noexcept;

  // The communication time-out that a QUILMPingTime of `seconds` asks for
  // (seconds times 4000 milliseconds, at most 4294967295), combined with
  // the current one: the current one stays when it is not 0 and already
  // below. A ping time of 0 or below changes nothing.
  static std::uint32_t communicationTimeoutForPingTime(std::int32_t seconds,
                                                       std::uint32_t current) noexcept;

 private:
  void evaluatePrimaryOptions(ConnectOptionsPart& options, std::int32_t indexServerCount,
                              bool& reconnectRequired);
  ORVEX_Retcode evaluateTail(ConnectOptionsPart& options, std::int32_t engineDataFormat,
                             bool& reconnectRequired);
  void evaluateFlagSet1(ConnectOptionsPart& options);
  template <std::size_t N>
  void evaluateBooleans(ConnectOptionsPart& options, const CapabilityOption (&rows)[N]);

  ConnectOptionsContext c_;
};

}  // namespace ORVEX
