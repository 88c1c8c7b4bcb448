#include "authentication/client/manager/method_scram.h"

#include <cstdio>
#include <utility>

#include "authentication/shared/manager/codec_parameter_reader.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"

namespace Authentication::Client {

MethodSCRAM::MethodSCRAM(zqtc::allocator& a, std::int32_t type, const char* name,
                         const void* logonName, std::size_t logonNameLength)
    : VerifierMethod(a, type, name, logonName, logonNameLength),
      clientChallenge_(a),
      expectedServerProof_(a),
      errorText_(a) {}

void MethodSCRAM::getErrorText(zqtc::string& out) const { out += errorText_; }

bool MethodSCRAM::refuse(const char* text, std::int64_t value, const char* tail) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << text << value << tail;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  errorText_.assign(text);
  errorText_ += digits;
  errorText_ += tail;
  return false;
}

bool MethodSCRAM::refuse(const char* text) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << text;
  errorText_.assign(text);
  return false;
}

const char* MethodSCRAM::stateName(State state) noexcept {
  static const char* const names[] = {"INITIALIZED",
                                      "REQUEST VERIFIED",
                                      "CLIENT NONCE SENT",
                                      "SERVER NONCE SENT",
                                      "COMPLETED",
                                      "AUTHENTICATED",
                                      "ERROR"};
  return state >= INITIALIZED && state <= ERROR ? names[state] : "UNKNOWN";
}

bool MethodSCRAM::isCompleted() const noexcept {
  return state_ == COMPLETED || state_ == AUTHENTICATED;
}

bool MethodSCRAM::isAuthenticated() const noexcept { return state_ == AUTHENTICATED; }

bool MethodSCRAM::evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                           EvalStatus& status) {
  output.assign(Crypto::ReferenceBuffer());
  switch (state_) {
    case INITIALIZED:
      return firstRequest(output, status);
    case REQUEST_VERIFIED:
      if (!hasVerifier()) return fail(status);
      return challengeStep(parameters, output, status);
    case CLIENT_NONCE_SENT:
      if (!hasVerifier()) {
        state_ = REQUEST_VERIFIED;
        status = EvalStatus::CredentialMissing;
        return true;
      }
      return challengeStep(parameters, output, status);
    case COMPLETED:
      return finalStep(parameters, status);
    case SERVER_NONCE_SENT:
    case AUTHENTICATED:
    case ERROR:
      break;
  }
  return fail(status);
}

bool MethodSCRAM::firstRequest(Crypto::ReferenceBuffer& output, EvalStatus& status) {
  clientChallenge_.resize(kClientChallengeSize, false, true);
  clientChallenge_.randomFill();
  CodecParameterCollection token(getAllocator());
  token.addParameter(getName());
  token.addParameter(clientChallenge_);
  if (!writeToken(token, output)) return fail(status);
  state_ = CLIENT_NONCE_SENT;
  status = EvalStatus::Continue;
  return true;
}

bool MethodSCRAM::readReplyData(const CodecParameterList& parameters, std::size_t count,
                                CodecParameterList& data) {
  if (!isReplyOfThisMethod(parameters, true)) return false;
  const CodecParameterReference& nested = parameters[1];
  if (!CodecParameterReader::read(std::as_const(nested).data(), nested.size(), data)) {
    return refuse("Could not read subParameters");
  }
  if (data.size() != count) {
    return refuse("Wrong count of subParameters (", static_cast<std::int64_t>(data.size()), ")");
  }
  return true;
}

bool MethodSCRAM::challengeStep(const CodecParameterList& parameters,
                                Crypto::ReferenceBuffer& output, EvalStatus& status) {
  CodecParameterList challenge(getAllocator());
  if (!readReplyData(parameters, challengeParameterCount(), challenge)) return fail(status);
  if (!checkChallenge(challenge)) return fail(status);
  const CodecParameterReference& salt = challenge[0];
  const CodecParameterReference& serverChallenge = challenge[1];

  Crypto::FixedSizeBuffer<kProofSize, true> clientProof;
  expectedServerProof_.resize(kProofSize, false, true);
  const zqtc::allocated_ptr<Crypto::Primitive::SCRAM> proofs = makeProofs();
  const std::int32_t result = proofs->generateClient(
      clientProof.data(), expectedServerProof_.data(), clientChallenge_.data(),
      clientChallenge_.size(), std::as_const(salt).data(), salt.size(),
      std::as_const(serverChallenge).data(), serverChallenge.size(), verifier().data(),
      verifier().size());
  if (result != 0) {
    refuse("generateClient failed with return code ", result);
    return fail(status);
  }
  clientProof.setSizeUsed(kProofSize);
  expectedServerProof_.setSizeUsed(kProofSize);

  CodecParameterCollection token(getAllocator());
  token.addParameter(getName());
  token.addCollection().addParameter(clientProof);
  if (!writeToken(token, output)) return fail(status);
  state_ = COMPLETED;
  status = EvalStatus::Completed;
  return true;
}

bool MethodSCRAM::finalStep(const CodecParameterList& parameters, EvalStatus& status) {
  CodecParameterList data(getAllocator());
  if (!readReplyData(parameters, 1, data)) return fail(status);
  const CodecParameterReference& serverProof = data[0];
  if (!expectedServerProof_.isEqualConstantTime(std::as_const(serverProof).data(),
                                                serverProof.size())) {
    refuse(proofMismatchText());
    return fail(status);
  }
  state_ = AUTHENTICATED;
  status = EvalStatus::Authenticated;
  return true;
}

bool MethodSCRAM::fail(EvalStatus& status) {
  const char* name = stateName(state_);
  state_ = ERROR;
  return reportFailure(name, status);
}

}  // namespace Authentication::Client
