// Which logon methods the driver offers, and in which order, for each offer
// mode (manager_initiator.h). A type whose method cannot be created (no
// logon name, or a method not built) is skipped by the driver.
//
//   | mode                  | method types, in offer order               |
//   |-----------------------|--------------------------------------------|
//   | 0 Password            | 8 LDAP*, 9 SCRAMPBKDF2SHA256, 1 SCRAMSHA256 |
//   | 2 External            | 2 GSS, 3 SAML, 4 TessanLogon, 7 JWT         |
//   | 3 SessionCookie       | 5 SessionCookie                            |
//
// * LDAP hands the server the password itself (encrypted for a key the
//   server sends, so whoever answers as the server reads it): it is offered
//   only to a server whose identity the channel proved. The SCRAM methods
//   prove the password without sending it.
#pragma once

#include <cstdint>
#include <span>

namespace Authentication::Client {

enum class OfferMode : std::int32_t { Password = 0, External = 2, SessionCookie = 3 };

struct OfferedMethod {
  std::int32_t type;
  // The method hands the server the password itself: offered only to an
  // authenticated server.
  bool sendsThePassword;
};

// The methods of `mode` in offer order; empty for a mode not listed.
std::span<const OfferedMethod> offeredMethods(OfferMode mode) noexcept;

}  // namespace Authentication::Client
