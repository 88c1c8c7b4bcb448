#include "authentication/client/manager/method_external_base.h"

#include <cstring>
#include <utility>

#include "basisclient/diagnose/trace_entry_exit.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {

const char* MethodExternalBase::stateName(std::int32_t state) noexcept {
  static constexpr const char* kNames[] = {"INITIALIZED", "COMPLETED", "AUTHENTICATED", "ERROR"};
  return state >= 0 && state <= Failed ? kNames[state] : "UNKNOWN";
}

MethodExternalBase::MethodExternalBase(zqtc::allocator& a, std::int32_t type, const char* name,
                                       const char* prefix)
    : Method(a, type, name), prefix_(prefix), sessionCookie_(a) {}

bool MethodExternalBase::isApplicable(const CodecParameterList& parameters) const {
  return isReplyOfThisMethod(parameters, false);
}

bool MethodExternalBase::setPlainVerifier(const void* data, std::size_t length) {
  return storePlainVerifier(data, length);
}

bool MethodExternalBase::checkTicketPrefix() const {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "Expecting prefix '" << prefix_ << "' for method " << getName();
  const std::size_t prefixSize = std::strlen(prefix_);
  const Crypto::Buffer& ticket = verifier();
  if (ticket.size() < prefixSize) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
        << "Ticket size too small: " << ticket.size();
    return false;
  }
  return std::memcmp(ticket.data(), prefix_, prefixSize) == 0;
}

const char* MethodExternalBase::getSessionCookie() const noexcept {
  if (sessionCookie_.size() == 0) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "Get session cookie: No session cookie";
    return nullptr;
  }
  // The cookie is a credential of its own: its length only.
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "Get session cookie: " << (sessionCookie_.size() - 1) << " bytes";
  return reinterpret_cast<const char*>(sessionCookie_.data());
}

bool InitiatorExternalBase::evaluate(const CodecParameterList& parameters,
                                     Crypto::ReferenceBuffer& output, EvalStatus& status) {
  Diagnose::TraceEntryExit scope(
      TRACE_AUTHENTICATION, Diagnose::TraceTopic::Interface,
      "bool Authentication::Client::InitiatorExternalBase::evaluate(const "
      "Authentication::CodecParameterList&, Crypto::ReferenceBuffer&, "
      "Authentication::Client::EvalStatus&)",
      __FILE__, __LINE__);
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "status=" << MethodExternalBase::stateName(method_.state_);
  if (!step(parameters, output, status)) return fail(status);
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "status after evaluate=" << MethodExternalBase::stateName(method_.state_);
  return true;
}

bool InitiatorExternalBase::step(const CodecParameterList& parameters,
                                 Crypto::ReferenceBuffer& output, EvalStatus& status) {
  // With a user name the ticket methods do not apply: the user comes from
  // the server's reply.
  if (method_.state_ == MethodExternalBase::Initialized && !method_.getLogonName().empty())
    return false;
  output.assign(Crypto::ReferenceBuffer());
  switch (method_.state_) {
    case MethodExternalBase::Initialized:
      if (method_.verifier().size() == 0 || !writeReply(output, true)) return false;
      method_.state_ = MethodExternalBase::Completed;
      status = EvalStatus::Continue;
      return true;
    case MethodExternalBase::Completed:
      if (!method_.isReplyOfThisMethod(parameters, true)) return false;
      // The database user the ticket maps to; the driver takes it over.
      method_.setLogonName(std::as_const(parameters[1]).data(), parameters[1].size());
      if (!writeReply(output, false)) return false;
      method_.state_ = MethodExternalBase::Authenticated;
      status = EvalStatus::Completed;
      return true;
    case MethodExternalBase::Authenticated:
      if (!method_.isReplyOfThisMethod(parameters, true)) return false;
      keepSessionCookie(parameters[1]);
      status = EvalStatus::Completed;
      return true;
    default:
      return false;
  }
}

bool InitiatorExternalBase::writeReply(Crypto::ReferenceBuffer& output, bool withTicket) {
  CodecParameterCollection token(allocator_);
  token.addParameter(method_.getName());
  if (withTicket) {
    token.addParameter(method_.verifier());
  } else {
    token.addEmptyParameter();
  }
  return method_.writeToken(token, output);
}

void InitiatorExternalBase::keepSessionCookie(const CodecParameterReference& cookie) {
  if (cookie.size() == 0) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << "Empty session cookie";
    return;
  }
  if (cookie.size() > MethodExternalBase::kMaxSessionCookieSize) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
        << "Session cookie with length " << cookie.size() << " ignored";
    return;
  }
  Crypto::DynamicBuffer& kept = method_.sessionCookie_;
  kept.assign(cookie);
  const std::uint8_t terminator = 0;
  kept.append(&terminator, 1);
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "Set session cookie: " << cookie.size() << " bytes";
}

bool InitiatorExternalBase::fail(EvalStatus& status) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
      << "status=" << MethodExternalBase::stateName(method_.state_);
  method_.state_ = MethodExternalBase::Failed;
  status = EvalStatus::Error;
  return false;
}

}  // namespace Authentication::Client
