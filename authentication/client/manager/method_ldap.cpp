#include "authentication/client/manager/method_ldap.h"

#include <utility>

#include "authentication/client/manager/ldap_credential_encryption.h"
#include "authentication/shared/manager/codec_parameter_reader.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {
namespace {

constexpr const char* kLdapName = "LDAP";
constexpr std::uint8_t kLdapCapability[8] = {1, 0, 0, 0, 0, 0, 0, 0};
// The sub-parameters of the server's challenge, in token order.
enum LdapChallengeField : std::size_t {
  kEchoedClientNonce = 0,
  kServerNonce = 1,
  kPublicKey = 2,
  kCapabilityResult = 3,
  kChallengeFields = 4,
};

}  // namespace

const char* MethodLDAP::stateName(std::int32_t state) noexcept {
  static constexpr const char* kNames[] = {"INITIALIZED",
                                           "REQUEST VERIFIED",
                                           "CLIENT NONCE SENT",
                                           "SERVER NONCE SENT",
                                           "COMPLETED",
                                           "AUTHENTICATED",
                                           "ERROR"};
  return state >= 0 && state <= Failed ? kNames[state] : "UNKNOWN";
}

MethodLDAP::MethodLDAP(zqtc::allocator& a, const void* logonName, std::size_t logonNameLength)
    : Method(a, MethodType::LDAP, kLdapName, logonName, logonNameLength) {}

bool MethodLDAP::isApplicable(const CodecParameterList& parameters) const {
  return isReplyOfThisMethod(parameters, false);
}

MethodLDAP::Initiator::Initiator(zqtc::allocator& a, const void* logonName,
                                 std::size_t logonNameLength)
    : MethodLDAP(a, logonName, logonNameLength), clientNonce_(a) {}

bool MethodLDAP::Initiator::setPlainVerifier(const void* data, std::size_t length) {
  return storePlainVerifier(data, length);
}

bool MethodLDAP::Initiator::usableProvider() {
  if (provider_ == nullptr) provider_ = Crypto::Provider::Provider::getConfiguredInstance();
  if (provider_ != nullptr && provider_->getType() == Crypto::Provider::Type::Vaultcore &&
      provider_->isAvailable())
    return true;
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
      << "Crypto provider not available, could not use LDAP authentication";
  return false;
}

bool MethodLDAP::Initiator::evaluate(const CodecParameterList& parameters,
                                     Crypto::ReferenceBuffer& output, EvalStatus& status) {
  output.assign(Crypto::ReferenceBuffer());
  if (!usableProvider()) return fail(status);
  switch (state_) {
    case Initialized:
      return firstRequest(output, status);
    case RequestVerified:
    case ClientNonceSent:
      if (hasVerifier()) return challenge(parameters, output, status);
      if (state_ == RequestVerified) return fail(status);
      state_ = RequestVerified;
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
          << "status=" << stateName(state_);
      status = EvalStatus::CredentialMissing;
      return true;
    case Completed:
      return finalReply(parameters, status);
    default:
      return fail(status);
  }
}

bool MethodLDAP::Initiator::firstRequest(Crypto::ReferenceBuffer& output, EvalStatus& status) {
  clientNonce_.resize(kClientNonceSize, false, true);
  clientNonce_.randomFill();
  CodecParameterCollection token(getAllocator());
  token.addParameter(kLdapName);
  CodecParameterCollection& nested = token.addCollection();
  nested.addParameter(clientNonce_);
  nested.addParameter(kLdapCapability, sizeof kLdapCapability);
  if (!writeToken(token, output)) return fail(status);
  state_ = ClientNonceSent;
  status = EvalStatus::Continue;
  return true;
}

bool MethodLDAP::Initiator::challenge(const CodecParameterList& parameters,
                                      Crypto::ReferenceBuffer& output, EvalStatus& status) {
  if (!isReplyOfThisMethod(parameters, true)) return fail(status);
  CodecParameterList fields(getAllocator());
  if (!CodecParameterReader::read(std::as_const(parameters[1]).data(), parameters[1].size(),
                                  fields))
    return fail(status, "Could not read subParameters");
  if (fields.size() != kChallengeFields)
    return fail(status, "Wrong count of subParameters (", fields.size(), ")");
  const CodecParameterReference& echoed = fields[kEchoedClientNonce];
  if (!clientNonce_.isEqual(echoed)) return fail(status, "clientNonceResp not equal m_clientNonce");
  const CodecParameterReference& publicKey = fields[kPublicKey];
  if (publicKey.size() > kMaxPublicKeySize)
    return fail(status, "publicKey.size_used() has wrong length: ", publicKey.size());

  LdapCredentialEncryption encryption(*provider_);
  LdapRefusal refusal;
  if (!encryption.importServerKey(publicKey, refusal))
    return fail(status, refusal.text, refusal.value);
  const CodecParameterReference& capability = fields[kCapabilityResult];
  if (capability.size() != 1)
    return fail(status, "capabilityResult has wrong size: ", capability.size());
  if (*capability.at(0) != 1)
    return fail(status, "capabilityResult has wrong content: ", *capability.at(0));
  if (!encryption.encrypt(fields[kServerNonce], verifier(), refusal)) {
    return refusal.hasValue ? fail(status, refusal.text, refusal.value)
                            : fail(status, refusal.text);
  }

  CodecParameterCollection token(getAllocator());
  token.addParameter(kLdapName);
  CodecParameterCollection& nested = token.addCollection();
  nested.addParameter(encryption.encryptedSessionKey());
  nested.addParameter(encryption.encryptedPassword());
  if (!writeToken(token, output)) return fail(status);
  state_ = Completed;
  status = EvalStatus::Completed;
  return true;
}

bool MethodLDAP::Initiator::finalReply(const CodecParameterList& parameters, EvalStatus& status) {
  if (!isReplyOfThisMethod(parameters, true)) return fail(status);
  state_ = Authenticated;
  status = EvalStatus::Authenticated;
  return true;
}

bool MethodLDAP::Initiator::fail(EvalStatus& status, const char* text) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << text;
  return fail(status);
}

bool MethodLDAP::Initiator::fail(EvalStatus& status, const char* text, std::uint64_t value,
                                 const char* tail) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << text << value << tail;
  return fail(status);
}

bool MethodLDAP::Initiator::fail(EvalStatus& status) {
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
      << "status=" << stateName(state_);
  state_ = Failed;
  status = EvalStatus::Error;
  return false;
}

}  // namespace Authentication::Client
