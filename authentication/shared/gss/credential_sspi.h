// Authentication::GSS::CredentialSSPI: an outbound Kerberos credential of
// the security package, held from construction to destruction (released
// then through the manager's provider).
#pragma once

#include <cstdint>

#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/objects.h"
#include "authentication/shared/security_interface/security_interface.h"

namespace Authentication::GSS {

class CredentialSSPI : public Credential {
 public:
  // The credential of `name` (null: the logged-on user's default) when
  // `mechanisms` holds Kerberos 5; the error tells the outcome (cleared on
  // success). Lifetime and usage are only traced.
  CredentialSSPI(zqtc::allocator& a, const Name* name, std::uint32_t lifetime,
                 const OidList* mechanisms, std::int32_t usage, Error& error);
  // Takes over `handle`.
  CredentialSSPI(zqtc::allocator& a, const Security::Handle& handle) noexcept
      : Credential(a), handle_(handle) {}
  ~CredentialSSPI() override;

  NameHandle getName(Error& error) override;
  Security::Handle& handle() noexcept { return handle_; }

 private:
  Security::Handle handle_;  // empty when none is held
};

}  // namespace Authentication::GSS
