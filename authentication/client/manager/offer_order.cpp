#include "authentication/client/manager/offer_order.h"

#include "authentication/client/manager/method.h"

namespace Authentication::Client {

namespace {

constexpr OfferedMethod kPasswordMethods[] = {{MethodType::LDAP, true},
                                              {MethodType::SCRAMPBKDF2SHA256, false},
                                              {MethodType::SCRAMSHA256, false}};
constexpr OfferedMethod kExternalMethods[] = {{MethodType::GSS, false},
                                              {MethodType::SAML, false},
                                              {MethodType::TessanLogon, false},
                                              {MethodType::JWT, false}};
constexpr OfferedMethod kSessionCookieMethods[] = {{MethodType::SessionCookie, false}};

}  // namespace

std::span<const OfferedMethod> offeredMethods(OfferMode mode) noexcept {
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
