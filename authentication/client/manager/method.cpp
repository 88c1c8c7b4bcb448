#include "authentication/client/manager/method.h"

#include <cstring>

#include "authentication/client/manager/token_writing.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {

Method::Method(zqtc::allocator& a, std::int32_t type, const char* name, const void* logonName,
               std::size_t logonNameLength)
    : allocator_(a), type_(type), name_(name), logonName_(a), output_(a), verifier_(a) {
  if (logonName != nullptr) {
    logonName_.assign(static_cast<const char*>(logonName), logonNameLength);
  }
}

Method::~Method() = default;  // the crypto buffers wipe themselves

bool Method::setPlainVerifier(const void*, std::size_t) { return true; }

bool Method::setMechanism(const std::uint8_t*, std::size_t) { return false; }

void Method::getErrorText(zqtc::string&) const {}

const char* Method::getSessionCookie() const noexcept { return nullptr; }

bool Method::checkTicketPrefix() const { return true; }

void Method::setIterationLimit(std::uint32_t) noexcept {}

bool Method::setLogonName(const void* data, std::size_t length) {
  if (data == nullptr || length == 0) return false;
  const auto* name = static_cast<const char*>(data);
  if (logonName_.empty()) {
    logonName_.assign(name, length);
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "set logon name=" << logonName_.c_str();
    return true;
  }
  const zqtc::string other(name, length, allocator_);
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "comparing logon name=" << other.c_str()
      << " with existing logon name=" << logonName_.c_str();
  return other.size() == logonName_.size() &&
         std::memcmp(other.data(), logonName_.data(), length) == 0;
}

bool Method::setLogonName(const char* text) {
  return setLogonName(text, text == nullptr ? 0 : std::strlen(text));
}

bool Method::storePlainVerifier(const void* data, std::size_t length) {
  if (data == nullptr || length == 0) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "No data for plain verifier";
    return false;
  }
  verifier_.assign(data, length);
  return true;
}

bool Method::isReplyOfThisMethod(const CodecParameterList& parameters, bool traceAsError) const {
  const std::int32_t level =
      traceAsError ? Diagnose::TraceTopic::Error : Diagnose::TraceTopic::Debug;
  if (parameters.size() != 2) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, level)
        << "Wrong count of parameters (" << parameters.size() << ")";
    return false;
  }
  if (!parameters[0].equals(name_)) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, level) << "Wrong method name (" << name_ << ")";
    return false;
  }
  return true;
}

bool Method::writeToken(const CodecParameterCollection& token, Crypto::ReferenceBuffer& output) {
  if (!writeTokenOrTrace(token, output_)) return false;
  output.assign(output_);
  return true;
}

bool VerifierMethod::isApplicable(const CodecParameterList& parameters) const {
  return isReplyOfThisMethod(parameters, false);
}

bool VerifierMethod::setPlainVerifier(const void* data, std::size_t length) {
  return storePlainVerifier(data, length);
}

bool VerifierMethod::reportFailure(const char* stateName, EvalStatus& status) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "status=" << stateName;
  status = EvalStatus::Error;
  return false;
}

}  // namespace Authentication::Client
