// Which logon methods the driver offers, and in which order, for each offer
// mode (manager_initiator.h). A type whose method cannot be created (no
// logon name, or a method not built) is skipped by the driver.
//
//   | mode                  | method types, in offer order              |
//   |-----------------------|-------------------------------------------|
//   | 0 Password            | 8 LDAP, 9 SCRAMPBKDF2SHA256, 1 SCRAMSHA256 |
//   | 2 External            | 2 GSS, 3 SAML, 4 TessanLogon, 7 JWT        |
//   | 3 SessionCookie       | 5 SessionCookie                           |
#pragma once

#include <cstdint>
#include <span>

namespace Authentication::Client {

enum class OfferMode : std::int32_t { Password = 0, External = 2, SessionCookie = 3 };

// The method types of `mode` in offer order; empty for a mode not listed.
std::span<const std::int32_t> offeredMethodTypes(OfferMode mode) noexcept;

}  // namespace Authentication::Client
