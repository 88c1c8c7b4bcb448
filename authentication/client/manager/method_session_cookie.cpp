#include "authentication/client/manager/method_session_cookie.h"

#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Authentication::Client::MethodSessionCookie {

Initiator::Initiator(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength)
    : VerifierMethod(a, MethodType::SessionCookie, kName, logonName, logonNameLength) {}

const char* Initiator::stateName(State state) noexcept {
  static const char* const names[] = {"INITIALIZED", "COMPLETED", "AUTHENTICATED", "ERROR"};
  return state >= INITIALIZED && state <= ERROR ? names[state] : "UNKNOWN";
}

bool Initiator::isCompleted() const noexcept { return state_ != INITIALIZED; }

bool Initiator::evaluate(const CodecParameterList&, Crypto::ReferenceBuffer& output,
                         EvalStatus& status) {
  output.assign(Crypto::ReferenceBuffer());
  if (state_ == INITIALIZED && getLogonName().empty()) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Empty logon name";
    return fail(status);
  }
  CodecParameterCollection token(getAllocator());
  token.addParameter(getName());
  State next = state_;
  EvalStatus reported = EvalStatus::Error;
  switch (state_) {
    case INITIALIZED:
      token.addParameter(verifier());
      next = COMPLETED;
      reported = EvalStatus::Continue;
      break;
    case COMPLETED:
    case AUTHENTICATED:
      token.addEmptyParameter();
      next = AUTHENTICATED;
      reported = EvalStatus::Completed;
      break;
    case ERROR:
      return fail(status);
  }
  if (!writeToken(token, output)) return fail(status);
  state_ = next;
  status = reported;
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "status=" << stateName(state_);
  return true;
}

bool Initiator::fail(EvalStatus& status) {
  const char* name = stateName(state_);
  state_ = ERROR;
  return reportFailure(name, status);
}

}  // namespace Authentication::Client::MethodSessionCookie
