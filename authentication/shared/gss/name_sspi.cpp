#include "authentication/shared/gss/name_sspi.h"

#include <cstring>

#include "authentication/shared/gss/provider_sspi.h"
#include "authentication/shared/gss/sspi_trace.h"
#include "basisclient/diagnose/trace_stream.h"
#include "zqt/base/bad_alloc.h"

namespace Authentication::GSS {

NameSSPI::NameSSPI(zqtc::allocator& a, const char* characters, std::size_t length,
                   const Oid& nameType, const Oid& mechanism, Error& error)
    : Name(a) {
  SspiScope scope(
      "Authentication::GSS::NameSSPI::NameSSPI(const char*, size_t, const Oid&, "
      "const Oid&, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  if (characters == nullptr || length == 0) {
    error.setSecurityStatus(Security::status::target_unknown);
    return;
  }
  if (!mechanism.equalsDotted(kKerberos5Text)) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error creating Name: wrong mechanism";
    error.setSecurityStatus(Security::status::package_not_found);
    return;
  }
  if (!nameType.equalsDotted(kKerberosPrincipalNameText)) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error creating Name: wrong name type";
    error.setSecurityStatus(Security::status::target_unknown);
    return;
  }
  setCharacters(characters, length);
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << "name length: " << length;
  error.setSecurityStatus(0);
}

bool NameSSPI::initializeFromCredential(Security::Handle& credential, Error& error) {
  SspiScope scope("bool Authentication::GSS::NameSSPI::initializeFromCredential(Handle&, Error&)",
                  __FILE__, __LINE__);
  scope.arg("this", this);
  const Security::FunctionTable* functions = sspiFunctions();
  if (functions == nullptr) {
    error.setSecurityStatus(Security::status::internal_error);
    return false;
  }
  char* names = nullptr;
  const Security::Status status = functions->query_credential_attributes(
      &credential, Security::kCredentialAttributeNames, &names);
  if (status != Security::status::ok) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error in QueryCredentialsAttributes: " << static_cast<std::int32_t>(status);
    error.setSecurityStatus(status);
    return false;
  }
  if (names == nullptr) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error in QueryCredentialsAttributes: user name NULL";
    error.setGSSStatus(nullptr, kGssFailure, 0);
    return false;
  }
  try {
    setCharacters(names, std::strlen(names));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    functions->free_buffer(names);
    error.setSecurityStatus(Security::status::internal_error);
    return false;
  }
  functions->free_buffer(names);
  try {
    setNameType(Oid(get_allocator(), kKerberosPrincipalNameText));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    error.setSecurityStatus(Security::status::internal_error);
    return false;
  }
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "name type OID length: " << 10;
  return true;
}

}  // namespace Authentication::GSS
