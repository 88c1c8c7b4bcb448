// The statement context on its way through requests and replies: the
// connection keeps the StatementSequenceInfo the server sent last (with a
// set count that grows on every change); a request built earlier is brought
// up to date just before it is sent, and each reply's STATEMENT CONTEXT
// part (39) hands over the server processing time, the current schema, the
// client reconnect wait timeout and the fallback-routing flag, and in the
// same walk the statement's figures (statement_figures.h).
//
// STATEMENT CONTEXT options read or written here:
//   1 BSTRING  StatementSequenceInfo (opaque, sent back with the next request)
//   2 BIGINT   server processing time of the request (microseconds)
//   3 STRING   current schema (CESU-8)
//   4 TINYINT  flags; bit 0: fallback routing happened
//   6 INT      client reconnect wait timeout (seconds)
//   7 BIGINT   server CPU time of the request (microseconds)
//   8 BIGINT   server memory usage of the request (bytes)
//
// Rules: nothing is read or written outside the part's buffer; a request
// whose stamp equals the connection's set count is left untouched; an
// update in place keeps the request's stamp.
#pragma once

#include <cstdint>
#include <string>

#include "interfaces/orvex/impl/protocol/statement_figures.h"
#include "interfaces/orvex/retcode.h"

namespace Communication::Protocol {
class Part;
}

namespace ORVEX {

class Error;
class PacketConnection;
class PhysicalConnection;
class RequestPacket;

// Brings the STATEMENT CONTEXT part of `request`'s first segment up to the
// sequence info of `connection`: overwritten in place (same length),
// removed (the connection has none), or added (after growing the packet
// by 512 bytes when fewer are free). ORVEX_NOT_OK with runtime error 155
// (lengths differ, or a part without sequence info), 67 (the part does not
// fit) or the error of the packet's growth on `error`.
ORVEX_Retcode updateStatementContextInRequest(RequestPacket& request, PacketConnection& connection,
                                              Error& error) noexcept;

// The connection's state that replies change.
struct ReplyContextState {
  std::string currentSchema;    // CESU-8
  bool schemaReported = false;  // the last reply's part named a schema
  std::int32_t initialReconnectWaitTimeout = 0;
  std::int32_t reconnectWaitTimeout = 0;
  bool reconnectAllowed = true;
  // CLIENTRECONNECTWAITTIMEOUT gave the timeout: replies do not change it.
  bool reconnectWaitTimeoutSet = false;
};

// Execution flags of a round trip that the fallback check reads.
inline constexpr std::int32_t EXECUTION_FORCE_ROUTED = 0x400;
inline constexpr std::int32_t EXECUTION_FALLBACK_ALLOWED = 0x200;

// Takes a reply's STATEMENT CONTEXT part (`part` not valid: none) into
// `state` and `physical`'s server processing time. `schemaChanged` tells
// whether the current schema now names another schema (the caller then
// invalidates its parse info cache and stores the schema in the session
// variable cache). Fallback routing on a hint-routed session refuses the
// reply: ORVEX_NOT_OK with runtime error 174 (force-routed), 163
// (fallback allowed) or 155. `figures` become the statement figures of the
// part, read in the same walk (none without a part), whatever the result.
ORVEX_Retcode updateStatementContextFromReply(PhysicalConnection& physical,
                                              const Communication::Protocol::Part& part,
                                              std::int32_t executionFlags, ReplyContextState& state,
                                              bool& schemaChanged, StatementFigures& figures,
                                              PacketConnection& connection, Error& error) noexcept;

}  // namespace ORVEX
