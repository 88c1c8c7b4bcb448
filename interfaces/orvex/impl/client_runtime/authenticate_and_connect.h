// The authenticate-and-connect exchange: the logon dialogue that starts
// every database session over a channel just opened. One or more
// AUTHENTICATE (65) request/reply pairs carry the tokens of the
// authentication initiator (authentication_initiator.h); then one CONNECT
// (66) request carries the final token, the connect options
// (connect_options.h) and the client id, and its reply the server's proof,
// which must verify.
//
//   AUTHENTICATE: CLIENT CONTEXT (29) options 1 version, 2 "ORVEX",
//                 3 application; WORKLOAD REPLAY CONTEXT (72) when given;
//                 AUTHENTICATION (33) one argument, the token
//   CONNECT:      SESSION CONTEXT (34) for hint-routed and secondary
//                 connections; CLIENT CONTEXT (29) empty; AUTHENTICATION
//                 (33) the final token; CONNECTOPTIONS (42); CLIENTID (35)
//
// Rules this exchange keeps:
// * It never raises: false with the failure in the error record, true when
//   the caller has a reply to evaluate (the CONNECT reply, or a reply with
//   an ERROR part).
// * A CONNECT reply whose AUTHENTICATION part the initiator rejects (a
//   server proof that does not verify) ends the logon with
//   ERR_ORVEX_PROTOCOL_ERROR_AUTHENTICATION: an unverified server is never
//   accepted.
// * Nothing is written past the request buffer: a token or connect options
//   that do not fit are ERR_ORVEX_INVALID_REQUESTPACKET.
// * The copies of user name, password and verifier it makes are wiped
//   before they are freed; the packet trace never shows the data of the
//   AUTHENTICATION parts (tokens, proofs, cookies).
// * The work a server can ask of the client is bounded: the connect
//   property PBKDF2ITERATIONLIMIT (its row of the connect property table:
//   default 1,000,000) is the largest iteration count the
//   initiator derives a key with. A server that asks for more ends the
//   logon before any derivation, with the initiator's error text.
// * The password goes to no server whose identity is unproved: the
//   initiator learns whether the channel authenticated the server (TLS
//   with its chain and host name verified) and offers the methods that
//   hand the server the password itself (LDAP) only then.
// * Every wait keeps to the time-out: a deadline that has passed is
//   ERR_ORVEX_CONNECT_TIMEOUT, never a send or receive without time-out.
// * One buffer serves the whole exchange. A reply larger than it arrives in
//   a new buffer from the allocator: on success `*reply` points at the
//   buffer that holds the last reply, and when that is not `packet` it is
//   the caller's to free; on failure the exchange frees every buffer it got.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/transport/client_communication.h"
#include "interfaces/orvex/string_encoding_type.h"

namespace zqtc {
class allocator;
}

namespace ORVEX {

class AuthenticationInitiator;
class TraceContext;

struct AuthenticateArguments {
  CommunicationHandle::Handle* channel = nullptr;  // the opened channel
  const void* user = nullptr;
  std::size_t userLength = 0;
  ORVEX_StringEncodingType::Encoding userEncoding = ORVEX_StringEncodingType::Ascii;
  const void* password = nullptr;  // ignored with a session cookie
  std::size_t passwordLength = 0;
  ORVEX_StringEncodingType::Encoding passwordEncoding = ORVEX_StringEncodingType::Ascii;
  // A 32-byte buffer: read when sessionCookieLength is not 0, and given the
  // server's new cookie when it is exactly 32 characters long.
  std::uint8_t* sessionCookie = nullptr;
  std::size_t sessionCookieLength = 0;
  // The request buffer: its header cleared by the caller, its varpart size
  // the buffer's size - 32.
  std::uint8_t* packet = nullptr;
  std::uint8_t** reply = nullptr;  // out: the buffer holding the reply
  std::int32_t timeoutMs = 0;      // -1 or 0: no time-out
  const char* application = "Unknown";
  const char* applicationUser = nullptr;
  zqtc::allocator* allocator = nullptr;
  TraceContext* trace = nullptr;  // target of the packet trace, or null
  const char* workloadReplayContext = nullptr;
  AuthenticationInitiator* initiator = nullptr;  // the logon's initiator
};

}  // namespace ORVEX
