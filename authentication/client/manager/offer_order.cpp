#include "authentication/client/manager/offer_order.h"

#include "authentication/client/manager/method.h"

namespace Authentication::Client {

namespace {

constexpr std::int32_t kPasswordMethods[] = {MethodType::LDAP, MethodType::SCRAMPBKDF2SHA256,
                                             MethodType::SCRAMSHA256};
constexpr std::int32_t kExternalMethods[] = {MethodType::GSS, MethodType::SAML,
                                             MethodType::TessanLogon, MethodType::JWT};
constexpr std::int32_t kSessionCookieMethods[] = {MethodType::SessionCookie};

}  // namespace

std::span<const std::int32_t> offeredMethodTypes(OfferMode mode) noexcept {
  switch (mode) {
    case OfferMode::Password:
      return kPasswordMethods;
    case OfferMode::External:
      return kExternalMethods;
    case OfferMode::SessionCookie:
      return kSessionCookieMethods;
  }
  return {};
}

}  // namespace Authentication::Client
