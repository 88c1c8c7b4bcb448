#include "authentication/shared/gss/credential_sspi.h"

#include "authentication/shared/gss/name_sspi.h"
#include "authentication/shared/gss/provider_sspi.h"
#include "authentication/shared/gss/sspi_trace.h"
#include "basisclient/diagnose/trace_stream.h"
#include "zqt/base/bad_alloc.h"

namespace Authentication::GSS {

CredentialSSPI::CredentialSSPI(zqtc::allocator& a, const Name* name, std::uint32_t lifetime,
                               const OidList* mechanisms, std::int32_t usage, Error& error)
    : Credential(a) {
  SspiScope scope(
      "Authentication::GSS::CredentialSSPI::CredentialSSPI(const Name*, unsigned "
      "int, const OidList*, int, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("lifetime", lifetime);
  scope.arg("usage", static_cast<std::uint32_t>(usage));
  const Security::FunctionTable* functions = sspiFunctions();
  if (mechanisms == nullptr || mechanisms->oids().empty() ||
      !mechanisms->contains(Oid(a, kKerberos5Text)) || functions == nullptr) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error creating credential: invalid input";
    error.setSecurityStatus(Security::status::package_not_found);
    return;
  }
  const char* principal = nullptr;
  if (name != nullptr) {
    principal = name->characters().c_str();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "target name: " << principal;
  }
  std::uint64_t expiry = 0;
  const Security::Status status = functions->acquire_credentials(
      principal, Security::kKerberosPackage, Security::kCredentialOutbound, &handle_, &expiry);
  if (status != Security::status::ok) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error in AcquireCredentialsHandle: " << static_cast<std::int32_t>(status);
    handle_ = Security::Handle{};
    error.setSecurityStatus(status);
    return;
  }
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << "acquired credentials";
  error.setSecurityStatus(0);
}

CredentialSSPI::~CredentialSSPI() {
  if (handle_.empty()) return;
  if (const Security::FunctionTable* functions = sspiFunctions())
    functions->free_credentials(&handle_);
}

NameHandle CredentialSSPI::getName(Error& error) {
  SspiScope scope("NameHandle Authentication::GSS::CredentialSSPI::getName(Error&)", __FILE__,
                  __LINE__);
  scope.arg("this", this);
  if (sspiFunctions() == nullptr) return {};
  try {
    zqtc::allocator& a = get_allocator();
    auto name = zqtc::smartptr_handle<NameSSPI>::adopt(zqtc::new_object<NameSSPI>(a, a));
    if (!name->initializeFromCredential(handle_, error)) return {};
    return name;
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    return {};
  }
}

}  // namespace Authentication::GSS
