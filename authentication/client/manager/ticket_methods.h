// The three ticket logon methods (method_external_base.h), one row each:
//
//   | class                        | type | wire name     | ticket prefix |
//   |------------------------------|------|---------------|---------------|
//   | MethodJWT::Initiator         | 7    | "JWT"         | "ey"          |
//   | MethodSAML::Initiator        | 3    | "SAML"        | "<"           |
//   | MethodTessanLogon::Initiator | 4    | "TessanLogon" | "LT"          |
//
// A JSON web token begins with the base64 of '{"', a SAML assertion with
// its XML element; logon tickets of this system begin with "LT".
#pragma once

#include <cstddef>
#include <cstdint>

#include "authentication/client/manager/method_external_base.h"

namespace Authentication::Client {

// A ticket kind: its type, wire name and ticket prefix.
struct TicketKind {
  std::int32_t type;
  const char* name;
  const char* prefix;
};

inline constexpr TicketKind kJWTTicket{MethodType::JWT, "JWT", "ey"};
inline constexpr TicketKind kSAMLTicket{MethodType::SAML, "SAML", "<"};
inline constexpr TicketKind kTessanLogonTicket{MethodType::TessanLogon, "TessanLogon", "LT"};

// The method object of one ticket kind, as the factory builds it. The
// logon name is never passed: the server reports the user.
template <const TicketKind& Kind>
class TicketInitiator final : public MethodExternalBase, public InitiatorExternalBase {
 public:
  TicketInitiator(zqtc::allocator& a, const void* /*logonName*/, std::size_t /*length*/)
      : MethodExternalBase(a, Kind.type, Kind.name, Kind.prefix),
        InitiatorExternalBase(a, static_cast<MethodExternalBase&>(*this)) {}

  bool evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                EvalStatus& status) override {
    return InitiatorExternalBase::evaluate(parameters, output, status);
  }
};

struct MethodJWT {
  using Initiator = TicketInitiator<kJWTTicket>;
};
struct MethodSAML {
  using Initiator = TicketInitiator<kSAMLTicket>;
};
struct MethodTessanLogon {
  using Initiator = TicketInitiator<kTessanLogonTicket>;
};

}  // namespace Authentication::Client
