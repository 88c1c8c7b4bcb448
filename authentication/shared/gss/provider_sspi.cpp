#include "authentication/shared/gss/provider_sspi.h"

#include <cstring>
#include <utility>

#include "authentication/shared/gss/context_sspi.h"
#include "authentication/shared/gss/credential_sspi.h"
#include "authentication/shared/gss/manager.h"
#include "authentication/shared/gss/name_sspi.h"
#include "authentication/shared/gss/sspi_trace.h"
#include "authentication/shared/security_interface/security_interface_source.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"
#include "zqt/base/stdexcept.h"

namespace Authentication::GSS {

namespace {

[[noreturn]] void notImplemented() {
  throw zqtc::runtime_error(__FILE__, __LINE__, "Not implemented for SSPI");
}

void traceOutOfMemory(const zqtc::bad_alloc& e) {
  e.caught();
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
}

// A new T on `a` from (a, arguments...) in a handle of H; empty, with the
// trace, when memory runs out.
template <class H, class T, class... Args>
H made(zqtc::allocator& a, Args&&... arguments) {
  try {
    return H::adopt(zqtc::new_object<T>(a, a, std::forward<Args>(arguments)...));
  } catch (const zqtc::bad_alloc& e) {
    traceOutOfMemory(e);
    return {};
  }
}

}  // namespace

const Security::FunctionTable* sspiFunctions() {
  const Provider* provider = Manager::getInstance().getProviderPointer();
  return provider == nullptr ? nullptr : static_cast<const ProviderSSPI*>(provider)->functions();
}

ProviderSSPI::ProviderSSPI(zqtc::allocator& a, const Oid& mechanism, Error& error) : Provider(a) {
  SspiScope scope("Authentication::GSS::ProviderSSPI::ProviderSSPI(const Oid&, Error&)", __FILE__,
                  __LINE__);
  scope.arg("this", this);
  if (!loadLibrary(error)) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning) << "Error loading library";
    return;
  }
  OidListHandle listed = getMechs(error);
  if (!listed || listed->oids().empty()) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error creating provider: No mechanism";
    releaseLibrary(error);
    return;
  }
  if (!listed->contains(mechanism)) {
    zqtc::string text(a);
    mechanism.getDisplayText(text);
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error creating provider: wrong mechanism " << text.c_str();
    releaseLibrary(error);
    return;
  }
  OidListHandle own = createOidList(a);
  if (!own) return;
  own->oids().push_back(mechanism);
  mechanisms_ = own;
}

ProviderSSPI::~ProviderSSPI() {
  if (loaded_ != nullptr) {
    Error ignored(get_allocator());
    releaseLibrary(ignored);
  }
}

bool ProviderSSPI::loadLibrary(Error& /*error*/) {
  const Security::FunctionTable* table = Security::loadInterface();
  if (table == nullptr) return false;
  loaded_ = table;
  try {
    table_ = zqtc::new_object<Security::FunctionTable>(get_allocator(), *table);
  } catch (const zqtc::bad_alloc& e) {
    traceOutOfMemory(e);
    return false;
  }
  return true;
}

bool ProviderSSPI::releaseLibrary(Error& /*error*/) {
  if (table_ != nullptr) {
    table_->~FunctionTable();
    zqtc::allocator::deallocate(get_allocator(), table_);
    table_ = nullptr;
  }
  Security::unloadInterface(loaded_);
  loaded_ = nullptr;
  return true;
}

OidListHandle ProviderSSPI::getMechs(Error& error) {
  OidListHandle list = createOidList(get_allocator());
  if (!list || table_ == nullptr) return list;
  std::uint32_t count = 0;
  Security::PackageInfo* packages = nullptr;
  const Security::Status status = table_->enumerate_packages(&count, &packages);
  if (status != Security::status::ok) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error in EnumerateSecurityPackages: " << static_cast<std::int32_t>(status);
    error.setSecurityStatus(status);
    return list;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = packages[i].name;
    if (name == nullptr || std::strcmp(name, Security::kKerberosPackage) != 0) continue;
    try {
      list->oids().push_back(Oid(get_allocator(), kKerberos5Text));
    } catch (const zqtc::bad_alloc& e) {
      traceOutOfMemory(e);
    }
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << "mechanism: " << name;
    break;
  }
  table_->free_buffer(packages);
  return list;
}

NameHandle ProviderSSPI::createNameFromServicePrincipalName(const zqtc::string& spn,
                                                            const Oid& nameType,
                                                            const Oid& mechanism, Error& error) {
  SspiScope scope(
      "Authentication::GSS::ProviderSSPI::createNameFromServicePrincipalName(const string&, "
      "const Oid&, const Oid&, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("spn", spn.c_str());
  return made<NameHandle, NameSSPI>(get_allocator(), spn.data(), spn.size(), nameType, mechanism,
                                    error);
}

void ProviderSSPI::getNameAndTypeFromCanonicalHostname(const OidList* mechanisms,
                                                       std::int32_t& usage, Error& error,
                                                       zqtc::string& name, Oid& nameType) {
  SspiScope scope(
      "Authentication::GSS::ProviderSSPI::getNameAndTypeFromCanonicalHostname(const OidList*, "
      "int&, Error&, string&, Oid&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("usage", static_cast<std::uint32_t>(usage));
  name.clear();
  CredentialHandle credential = Manager::getInstance().createCredential(
      nullptr, kIndefiniteLifetime, mechanisms, usage, error);
  if (!credential) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "getNameAndTypeFromCanonicalHostname: Empty credential";
    return;
  }
  NameHandle found = credential->getName(error);
  if (!found) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "getNameAndTypeFromCanonicalHostname: Invalid name";
    return;
  }
  found->getNameString(name);
  found->getNameType(nameType);
  if (TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::Debug)) {
    zqtc::string type(name.get_allocator());
    nameType.getDisplayText(type);
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "Created default name " << name.c_str() << " with name type " << type.c_str();
  }
}

CredentialHandle ProviderSSPI::createCredential(const Name* name, std::uint32_t lifetime,
                                                const OidList* mechanisms, std::int32_t& usage,
                                                Error& error) {
  SspiScope scope(
      "Authentication::GSS::ProviderSSPI::createCredential(const Name*, unsigned int, const "
      "OidList*, int&, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("lifetime", lifetime);
  scope.arg("usage", static_cast<std::uint32_t>(usage));
  CredentialHandle credential = made<CredentialHandle, CredentialSSPI>(
      get_allocator(), name, lifetime, mechanisms, usage, error);
  if (error.isError()) return {};
  return credential;
}

CredentialHandle ProviderSSPI::createCredentialFromToken(const Crypto::Buffer& /*token*/,
                                                         const OidList* /*mechanisms*/,
                                                         std::int32_t /*usage*/, Error& /*error*/) {
  return {};
}

ContextHandle ProviderSSPI::createInitiatorContext(const NameHandle& name, const Oid& mechanism,
                                                   std::uint32_t lifetime, Error& error) {
  SspiScope scope(
      "Authentication::GSS::ProviderSSPI::createInitiatorContext(const NameHandle&, const Oid&, "
      "unsigned int, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("lifetime", lifetime);
  return made<ContextHandle, ContextSSPI>(get_allocator(), name, mechanism, lifetime, error);
}

ContextHandle ProviderSSPI::createAcceptorContext(Error& /*error*/) {
  throw zqtc::runtime_error(__FILE__, __LINE__, "Cannot create acceptor context with SSPI");
}

void ProviderSSPI::getMinorStatusText(const Oid&, std::uint32_t, zqtc::string&) {
  notImplemented();
}

void ProviderSSPI::getMajorStatusText(const Oid&, std::uint32_t, zqtc::string&) {
  notImplemented();
}

}  // namespace Authentication::GSS
