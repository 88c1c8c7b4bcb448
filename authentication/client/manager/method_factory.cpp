#include "authentication/client/manager/method_factory.h"

#include "authentication/client/manager/method_gss.h"
#include "authentication/client/manager/method_ldap.h"
#include "authentication/client/manager/method_scram_pbkdf2_sha256.h"
#include "authentication/client/manager/method_scram_sha256.h"
#include "authentication/client/manager/method_session_cookie.h"
#include "authentication/client/manager/ticket_methods.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Authentication::Client {

namespace {

enum class LogonNameUse { Required, Passed, NotPassed };

using MethodMaker = Method* (*)(zqtc::allocator& a, const void* logonName, std::size_t length);

// Every method class is built from (allocator, logon name, length).
template <class M>
Method* makeMethod(zqtc::allocator& a, const void* logonName, std::size_t length) {
  return zqtc::new_object<M>(a, a, logonName, length);
}

// How the method of one type is made; a null maker: the type is not built.
struct MethodRow {
  std::int32_t type;
  LogonNameUse logonName;
  MethodMaker make;
};

// The rows, one per method type.
constexpr MethodRow kMethodRows[] = {
    {MethodType::SCRAMSHA256, LogonNameUse::Required, &makeMethod<MethodSCRAMSHA256::Initiator>},
    {MethodType::GSS, LogonNameUse::Passed, &makeMethod<MethodGSS::Initiator>},
    {MethodType::SAML, LogonNameUse::NotPassed, &makeMethod<MethodSAML::Initiator>},
    {MethodType::TessanLogon, LogonNameUse::NotPassed, &makeMethod<MethodTessanLogon::Initiator>},
    {MethodType::SessionCookie, LogonNameUse::NotPassed,
     &makeMethod<MethodSessionCookie::Initiator>},
    {MethodType::JWT, LogonNameUse::NotPassed, &makeMethod<MethodJWT::Initiator>},
    {MethodType::LDAP, LogonNameUse::Required, &makeMethod<MethodLDAP::Initiator>},
    {MethodType::SCRAMPBKDF2SHA256, LogonNameUse::Required,
     &makeMethod<MethodSCRAMPBKDF2SHA256::Initiator>},
};

}  // namespace

zqtc::allocated_ptr<Method> createMethod(std::int32_t type, const void* logonName,
                                         std::size_t logonNameLength, zqtc::allocator& a) {
  if (type == MethodType::SPNEGO) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "cannot create authentication method: SPNEGO not supported at client";
    return {};
  }
  for (const MethodRow& row : kMethodRows) {
    if (row.type != type) continue;
    if (row.make == nullptr) return {};
    if (row.logonName == LogonNameUse::Required && logonName == nullptr) return {};
    if (row.logonName == LogonNameUse::NotPassed) logonName = nullptr;
    if (logonName == nullptr) logonNameLength = 0;
    return zqtc::allocated_ptr<Method>(row.make(a, logonName, logonNameLength), a);
  }
  return {};
}

}  // namespace Authentication::Client
