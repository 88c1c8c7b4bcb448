#include "authentication/shared/gss/provider.h"

#include "authentication/shared/gss/authentication_allocator.h"
#include "authentication/shared/gss/provider_sspi.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace Authentication::GSS {

ProviderHandle Provider::create(const Oid& mechanism, Error& error) {
  error.setGSSStatus(nullptr, 0, 0);
  ProviderHandle provider;
  try {
    zqtc::allocator& a = authenticationAllocator();
    provider = ProviderHandle::adopt(zqtc::new_object<ProviderSSPI>(a, a, mechanism, error));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    if (error.getMajorStatus() == 0) error.setGSSStatus(nullptr, kGssFailure, 0);
    return {};
  }
  if (error.getMajorStatus() != 0) {
    error.traceError(Diagnose::TraceTopic::Error, "Kerberos: Error during initialization of GSS; ",
                     __FILE__, __LINE__);
  } else {
    const OidList* mechanisms = provider->getSupportedMechs();
    if (mechanisms == nullptr || mechanisms->oids().empty())
      error.setGSSStatus(nullptr, kGssFailure, 0);
  }
  return provider;
}

}  // namespace Authentication::GSS
