// Authentication::GSS::NameSSPI: a name of the security package provider.
// A name made from a service principal name has its characters (passed to
// the package exactly as the server sent them) and no name type; a name
// made from a credential has the credential's principal name and the name
// type GSS_KRB5_NT_PRINCIPAL_NAME (1.2.840.113554.1.2.2.1).
#pragma once

#include <cstddef>

#include "authentication/shared/gss/error.h"
#include "authentication/shared/gss/objects.h"
#include "authentication/shared/security_interface/security_interface.h"

namespace Authentication::GSS {

class NameSSPI : public Name {
 public:
  // Empty, to be filled by initializeFromCredential.
  explicit NameSSPI(zqtc::allocator& a) noexcept : Name(a) {}
  // From a service principal name: empty characters, a mechanism other
  // than Kerberos 5 or a name type other than the principal name type
  // leave the name empty with an error; else the error is cleared.
  NameSSPI(zqtc::allocator& a, const char* characters, std::size_t length, const Oid& nameType,
           const Oid& mechanism, Error& error);

  // The principal name of `credential`; false with the error set when the
  // package gives none.
  bool initializeFromCredential(Security::Handle& credential, Error& error);
};

}  // namespace Authentication::GSS
