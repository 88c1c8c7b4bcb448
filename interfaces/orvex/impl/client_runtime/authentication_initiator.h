// ORVEX::AuthenticationInitiator: the client side of one logon, which the
// authenticate-and-connect exchange drives (authenticate_and_connect.h).
// It turns the logon name and a verifier (a password, or a session cookie
// followed by the client id) into the tokens of the AUTHENTICATE and
// CONNECT requests, and evaluates the server's replies, the last of which
// carries the server's proof: a proof that does not verify is a failed
// evaluation.
//
// The logon methods (SCRAM and the session cookie) implement it; tests
// script one. An initiator serves one exchange on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zqt/base/string.h"

namespace ORVEX {

class AuthenticationInitiator {
 public:
  // Method selections.
  static constexpr std::int32_t METHOD_DEFAULT = 0;
  static constexpr std::int32_t METHOD_SESSION_COOKIE = 3;

  // Statuses an evaluation reports.
  static constexpr std::int32_t STATUS_NOTHING = 0;             // nothing produced
  static constexpr std::int32_t STATUS_CREDENTIAL_MISSING = 1;  // a credential is missing
  static constexpr std::int32_t STATUS_TOKEN_READY = 2;         // send the token, more follows
  static constexpr std::int32_t STATUS_COMPLETE = 3;            // done on this side
  static constexpr std::int32_t STATUS_FAILED = 5;              // see getErrorMessages

  virtual ~AuthenticationInitiator() = default;

  virtual void setMethodSelection(std::int32_t method) = 0;
  // The largest iteration count the logon may derive a key with (before
  // prepare); a server that asks for more fails the evaluation at once.
  // An initiator that derives nothing by iterations ignores it.
  virtual void setIterationLimit(std::uint32_t) {}
  // Whether the channel proved who the server is (TLS with its chain and
  // host name verified; before prepare). Only such a server is offered a
  // method that hands it the password itself; an initiator that has none
  // ignores it.
  virtual void setServerAuthenticated(bool) {}
  // The logon name in CESU-8; the initiator keeps its own copy.
  virtual void setLogonName(const std::uint8_t* bytes, std::size_t length) = 0;
  virtual bool prepare(bool passwordGiven) = 0;
  // The verifier; the initiator keeps its own copy (and wipes it).
  virtual bool setPlainVerifier(const std::uint8_t* bytes, std::size_t length) = 0;
  // Evaluates `length` bytes of `data` (null: no input, the first token).
  // The token stays valid until the next call. False when the evaluation
  // failed (a server proof that does not verify included).
  virtual bool evaluate(const std::uint8_t* data, std::size_t length, const std::uint8_t*& token,
                        std::size_t& tokenLength, std::int32_t& status) = 0;
  // The methods' error texts joined by line feeds; empty when there are none.
  virtual void getErrorMessages(zqtc::string& out) = 0;
  // The selected method's session cookie text, or null.
  virtual const char* getSessionCookie() = 0;
  // The logon name the server reported; false when it reported none.
  virtual bool getLogonName(const std::uint8_t*& bytes, std::size_t& length) = 0;

 protected:
  AuthenticationInitiator() = default;
  AuthenticationInitiator(const AuthenticationInitiator&) = default;
  AuthenticationInitiator& operator=(const AuthenticationInitiator&) = default;
};

}  // namespace ORVEX
