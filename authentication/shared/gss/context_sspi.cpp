#include "authentication/shared/gss/context_sspi.h"

#include "authentication/shared/gss/credential_sspi.h"
#include "authentication/shared/gss/provider_sspi.h"
#include "authentication/shared/gss/sspi_trace.h"
#include "basisclient/diagnose/trace_stream.h"
#include "zqt/base/bad_alloc.h"

namespace Authentication::GSS {

namespace {

void traceStatus(const char* text, Security::Status status) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
      << text << static_cast<std::int32_t>(status);
}

}  // namespace

std::uint32_t ContextSSPI::requestFlags(std::uint32_t flags) noexcept {
  std::uint32_t out = Security::request::connection;
  if (flags & ContextFlag::Delegation) out |= Security::request::delegate;
  if (flags & ContextFlag::MutualAuthentication) out |= Security::request::mutual_auth;
  if (flags & ContextFlag::ReplayDetection) out |= Security::request::replay_detect;
  if (flags & ContextFlag::SequenceDetection) out |= Security::request::sequence_detect;
  if (flags & ContextFlag::Confidentiality) out |= Security::request::confidentiality;
  if (flags & ContextFlag::Integrity) out |= Security::request::integrity;
  return out;
}

ContextSSPI::ContextSSPI(zqtc::allocator& a, const NameHandle& name, const Oid& mechanism,
                         std::uint32_t lifetime, Error& error)
    : Context(a, mechanism, name) {
  SspiScope scope(
      "Authentication::GSS::ContextSSPI::ContextSSPI(const NameHandle&, const Oid&, "
      "unsigned int, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("lifetime", lifetime);
  const Security::FunctionTable* functions = sspiFunctions();
  if (functions == nullptr) {
    credentialStatus_ = Security::status::internal_error;
    error.setSecurityStatus(credentialStatus_);
    return;
  }
  Security::Handle handle;
  std::uint64_t expiry = 0;
  const Security::Status status = functions->acquire_credentials(
      nullptr, Security::kKerberosPackage, Security::kCredentialOutbound, &handle, &expiry);
  if (status != Security::status::ok) {
    traceStatus("Error in AcquireCredentialsHandle: ", status);
    credentialStatus_ = status;
    error.setSecurityStatus(status);
    return;
  }
  try {
    credential_ = CredentialHandle::adopt(zqtc::new_object<CredentialSSPI>(a, a, handle));
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    functions->free_credentials(&handle);
    credentialStatus_ = Security::status::internal_error;
    error.setSecurityStatus(credentialStatus_);
    return;
  }
  error.setSecurityStatus(0);
}

ContextSSPI::~ContextSSPI() {
  if (context_.empty()) return;
  if (const Security::FunctionTable* functions = sspiFunctions())
    functions->delete_context(&context_);
}

bool ContextSSPI::initSecContext(const void* input, std::uint64_t inputLength,
                                 Crypto::DynamicBuffer& output, Error& error) {
  SspiScope scope(
      "bool Authentication::GSS::ContextSSPI::initSecContext(const void*, unsigned "
      "long, DynamicBuffer&, Error&)",
      __FILE__, __LINE__);
  scope.arg("this", this);
  scope.arg("InputLength", inputLength);
  output.clear(false);
  const Security::FunctionTable* functions = sspiFunctions();
  if (functions == nullptr) {
    error.setSecurityStatus(Security::status::internal_error);
    return false;
  }
  Security::PackageInfo* info = nullptr;
  Security::Status status = functions->query_package_info(Security::kKerberosPackage, &info);
  if (status != Security::status::ok || info == nullptr) {
    traceStatus("Error in QuerySecurityPackageInfo: ", status);
    error.setSecurityStatus(Security::status::internal_error);
    return false;
  }
  const std::uint32_t maxToken = info->maxToken;
  functions->free_buffer(info);
  const NameHandle& target = getTargetName();
  if (!target || target->isEmpty()) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Error initiating security context: name empty";
    error.setSecurityStatus(Security::status::target_unknown);
    return false;
  }
  // Without a credential the package is not asked: the reason the
  // credential could not be acquired is the failure.
  if (!credential_) {
    error.setSecurityStatus(credentialStatus_ != Security::status::ok
                                ? credentialStatus_
                                : Security::status::no_credentials);
    return false;
  }
  if (inputLength > UINT32_MAX) {
    error.setSecurityStatus(Security::status::invalid_token);
    return false;
  }
  Security::TokenBuffer in{const_cast<void*>(input), static_cast<std::uint32_t>(inputLength)};
  const bool withInput = input != nullptr && inputLength != 0;
  try {
    output.resize(maxToken, false, true);
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    error.setSecurityStatus(Security::status::internal_error);
    return false;
  }
  Security::TokenBuffer out{output.data(), maxToken};
  std::uint32_t attributes = 0;
  std::uint64_t expiry = 0;
  status = functions->initialize_context(
      &static_cast<CredentialSSPI&>(*credential_).handle(), context_.empty() ? nullptr : &context_,
      target->characters().c_str(), requestFlags(getFlags()), withInput ? &in : nullptr, &context_,
      &out, &attributes, &expiry);
  if (status != Security::status::ok && status != Security::status::continue_needed) {
    output.clear(false);
    traceStatus("Error in InitializeSecurityContext: ", status);
    error.setSecurityStatus(status);
    return false;
  }
  if (status == Security::status::ok) established_ = true;
  output.setSizeUsed(out.size <= maxToken ? out.size : 0);
  return true;
}

bool ContextSSPI::isEstablished(Error& error) {
  const Security::FunctionTable* functions = sspiFunctions();
  if (functions == nullptr) return false;
  if (context_.empty()) {
    error.setSecurityStatus(Security::status::invalid_handle);
    return false;
  }
  std::uint32_t flags = 0;
  const Security::Status status =
      functions->query_context_attributes(&context_, Security::kContextAttributeFlags, &flags);
  if (status != Security::status::ok) {
    traceStatus("Error in QueryContextAttributes: ", status);
    error.setSecurityStatus(status);
    return false;
  }
  return established_;
}

}  // namespace Authentication::GSS
