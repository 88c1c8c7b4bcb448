#include "authentication/client/manager/manager_initiator.h"

#include <cstring>
#include <utility>

#include "authentication/client/manager/method_gss.h"
#include "authentication/client/manager/token_writing.h"
#include "authentication/shared/manager/codec_parameter_reader.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {

namespace {

constexpr const char* kCouldNotParseInput = "Could not parse input parameters";
constexpr const char* kCouldNotParseOutput = "Could not parse output parameters";
constexpr const char* kErrorWriting = "Error writing outputParameters";
constexpr const char* kNoToken = "Could not add a token for any method";
constexpr const char* kNoMethodTakesTheReply = "No authentication method takes the server's reply";
constexpr const char* kChoseNotOffered = "The server chose the authentication method ";
constexpr const char* kWhichWasNotOffered = ", which was not offered";
constexpr const char* kChoseAnotherMethod =
    "The server chose an authentication method that was not offered";
constexpr std::size_t kLongestShownName = 32;

// A method name as the server sent it may go into the error text only when
// it looks like one: 1 to 32 ASCII letters, digits, '_' or '-'.
bool isShowableName(const CodecParameterReference& name) noexcept {
  if (name.size() == 0 || name.size() > kLongestShownName) return false;
  const std::uint8_t* bytes = std::as_const(name).data();
  for (std::size_t i = 0; i < name.size(); ++i) {
    const std::uint8_t c = bytes[i];
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

Manager::Manager(zqtc::allocator& a) : allocator_(a), methods_(a), request_(a), logonName_(a) {}

Manager::~Manager() = default;  // methods wipe their buffers; request_ wipes itself

zqtc::allocated_ptr<Manager::Initiator> Manager::Initiator::create(zqtc::allocator& a,
                                                                   MethodFactory factory) {
  return zqtc::allocated_ptr<Initiator>(zqtc::new_object<Initiator>(a, a, factory), a);
}

Manager::Initiator::Initiator(zqtc::allocator& a, MethodFactory factory)
    : Manager(a), factory_(factory), offered_(a), errorTexts_(a) {}

Manager::Initiator::~Initiator() = default;

bool Manager::Initiator::setLogonName(const void* data, std::size_t length) {
  if (data == nullptr || length == 0) {
    logonName_.clear();
  } else {
    logonName_.assign(static_cast<const char*>(data), length);
  }
  return true;
}

bool Manager::Initiator::getLogonName(const std::uint8_t*& data, std::size_t& length) const {
  if (logonName_.empty()) return false;
  data = reinterpret_cast<const std::uint8_t*>(logonName_.data());
  length = logonName_.size();
  return true;
}

bool Manager::Initiator::addMethod(std::int32_t type, const char* traceText) {
  try {
    zqtc::allocated_ptr<Method> method = factory_(
        type, logonName_.empty() ? nullptr : logonName_.data(), logonName_.size(), allocator_);
    if (!method) return true;
    if (hasIterationLimit_) method->setIterationLimit(iterationLimit_);
    const char* name = method->getName();
    methods_.push_back(std::move(method));
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << traceText << name;
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    return false;
  }
  return true;
}

bool Manager::Initiator::prepare(bool hasPassword) {
  if (state_ != STATE_NEW) return false;
  if (offerMode_ == OfferMode::SessionCookie && logonName_.empty()) return false;
  if (offerMode_ == OfferMode::Password && (logonName_.empty() || !hasPassword)) {
    offerMode_ = OfferMode::External;
  }
  for (const OfferedMethod& offered : offeredMethods(offerMode_)) {
    // Kerberos only where the platform provides Kerberos 5.
    if (offered.type == MethodType::GSS && !MethodGSS::isKerberosProvided()) continue;
    // The password itself goes only to a server whose identity is proved.
    if (offered.sendsThePassword && !serverAuthenticated_) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
          << "Prepare authentication: left out method type " << offered.type
          << ", which sends the password, since the server is not authenticated";
      continue;
    }
    if (!addMethod(offered.type, "Prepare authentication: added method ")) return false;
  }
  if (methods_.empty()) return false;
  state_ = STATE_PREPARED;
  return true;
}

bool Manager::Initiator::prepareSingleMethod(std::int32_t type) {
  if (state_ != STATE_NEW) return false;
  const std::size_t before = methods_.size();
  if (!addMethod(type, "Prepare authentication: added single method ")) return false;
  if (methods_.size() == before) return false;
  state_ = STATE_PREPARED;
  return true;
}

bool Manager::Initiator::setPlainVerifier(const void* data, std::size_t length) {
  if (state_ == STATE_NEW || state_ == 1) return true;
  for (const zqtc::allocated_ptr<Method>& method : methods_) {
    if (!logonName_.empty() && !method->setLogonName(logonName_.c_str())) return false;
    if (!method->setPlainVerifier(data, length)) return false;
  }
  return true;
}

bool Manager::Initiator::setPlainVerifier(const char* text) {
  if (state_ == STATE_NEW || state_ == 1) return true;
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  for (const zqtc::allocated_ptr<Method>& method : methods_) {
    if (!method->setPlainVerifier(text, length)) return false;
  }
  return true;
}

bool Manager::Initiator::evaluate(const void* reply, std::size_t replyLength,
                                  const std::uint8_t*& token, std::size_t& tokenLength,
                                  EvalStatus& status) {
  switch (state_) {
    case STATE_NEW:
    case 1:
      return false;
    case STATE_PREPARED:
      return firstRequest(token, tokenLength, status);
    case 3:
    case STATE_EXCHANGING:
      return evaluateReply(reply, replyLength, token, tokenLength, status);
    default:
      status = EvalStatus::Error;
      return false;
  }
}

void Manager::Initiator::startRequest(CodecParameterCollection& token) const {
  if (logonName_.empty()) {
    token.addEmptyParameter();
  } else {
    token.addParameter(logonName_);
  }
}

void Manager::Initiator::addErrorText(const zqtc::string& text) {
  if (!text.empty()) errorTexts_.push_back(text);
}

bool Manager::Initiator::failWith(const char* text, EvalStatus& status) {
  addErrorText(zqtc::string(text, allocator_));
  status = EvalStatus::Error;
  return false;
}

bool Manager::Initiator::handOut(const CodecParameterCollection& token, const std::uint8_t*& data,
                                 std::size_t& length, EvalStatus& status) {
  if (!writeTokenOrTrace(token, request_)) return failWith(kErrorWriting, status);
  data = std::as_const(request_).data();
  length = request_.size();
  return true;
}

bool Manager::Initiator::firstRequest(const std::uint8_t*& token, std::size_t& tokenLength,
                                      EvalStatus& status) {
  CodecParameterCollection request(allocator_);
  startRequest(request);
  // Each method's output lives in the method until its next evaluate, so
  // the views stay valid until the request is written.
  for (const zqtc::allocated_ptr<Method>& method : methods_) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "Checking ticket with type " << method->getName();
    if (!method->checkTicketPrefix()) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
          << "Invalid ticket prefix for method " << method->getName();
      continue;
    }
    // A status of its own per method: one method's failure is not the
    // status of the request the others fill.
    EvalStatus own = EvalStatus::Initial;
    Crypto::ReferenceBuffer output;
    if (!method->evaluate(CodecParameterList(allocator_), output, own)) {
      zqtc::string text(allocator_);
      method->getErrorText(text);
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Warning)
          << "evaluate() returned with error: " << text.c_str();
      addErrorText(text);
      continue;
    }
    CodecParameterList parameters(allocator_);
    if (!CodecParameterReader::read(std::as_const(output).data(), output.size(), parameters)) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
          << "Could not read output parameters of method: " << method->getName();
      continue;
    }
    request.addParameters(parameters);
    offered_.push_back(method.get());
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "evaluate() was successful for method: " << method->getName();
  }
  if (request.getParameterCount() == 1) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << kNoToken;
    // The failure carries a text: the methods' own, else this one.
    if (errorTexts_.empty()) return failWith(kNoToken, status);
    status = EvalStatus::Error;
    return false;
  }
  if (!handOut(request, token, tokenLength, status)) return false;
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << "Follow up request needed";
  status = EvalStatus::Continue;
  state_ = STATE_EXCHANGING;
  return true;
}

bool Manager::Initiator::evaluateReply(const void* reply, std::size_t replyLength,
                                       const std::uint8_t*& token, std::size_t& tokenLength,
                                       EvalStatus& status) {
  CodecParameterList parameters(allocator_);
  if (!CodecParameterReader::read(reply, replyLength, parameters)) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << kCouldNotParseInput;
    return failWith(kCouldNotParseInput, status);
  }
  for (Method* method : offered_) {
    if (!method->isApplicable(parameters)) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
          << "Method is not applicable: " << method->getName();
      continue;
    }
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "Method is applicable: " << method->getName();
    Crypto::ReferenceBuffer output;
    if (!method->evaluate(parameters, output, status)) {
      zqtc::string text(allocator_);
      method->getErrorText(text);
      if (text.empty()) {
        text = "Authentication method ";
        text += method->getName();
        text += " failed on the server's reply";
      }
      addErrorText(text);
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
          << "evaluate() returned with error: " << text.c_str();
      status = EvalStatus::Error;
      return false;
    }
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
        << "evaluate was successful for method: " << method->getName();
    if (status == EvalStatus::Completed && logonName_.empty() && !method->getLogonName().empty()) {
      logonName_ = method->getLogonName();
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug)
          << "got logon name from server: " << logonName_.c_str();
    }
    if ((status == EvalStatus::Continue || status == EvalStatus::Completed) && output.size() != 0) {
      CodecParameterCollection request(allocator_);
      startRequest(request);
      CodecParameterList produced(allocator_);
      if (!CodecParameterReader::read(std::as_const(output).data(), output.size(), produced)) {
        DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << kCouldNotParseOutput;
        return failWith(kCouldNotParseOutput, status);
      }
      request.addParameters(produced);
      if (!handOut(request, token, tokenLength, status)) return false;
    }
    selected_ = method;
    return true;
  }
  // No method takes the reply: the exchange cannot go on, whatever the
  // status of the step before said.
  return refuseReply(parameters, status);
}

bool Manager::Initiator::refuseReply(const CodecParameterList& parameters, EvalStatus& status) {
  if (parameters.empty() || parameters[0].size() == 0)
    return failWith(kNoMethodTakesTheReply, status);
  const CodecParameterReference& name = parameters[0];
  for (const Method* method : offered_) {
    // An offered method's reply of another shape.
    if (name.equals(method->getName())) return failWith(kNoMethodTakesTheReply, status);
  }
  // The server chose a method of its own: never one the client left out.
  if (!isShowableName(name)) return failWith(kChoseAnotherMethod, status);
  zqtc::string text(kChoseNotOffered, allocator_);
  text.append(reinterpret_cast<const char*>(std::as_const(name).data()), name.size());
  text += kWhichWasNotOffered;
  DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << text.c_str();
  addErrorText(text);
  status = EvalStatus::Error;
  return false;
}

void Manager::Initiator::getErrorMessages(zqtc::string& out) const {
  out.clear();
  for (std::size_t i = 0; i < errorTexts_.size(); ++i) {
    if (i != 0) out += "\n";
    out += errorTexts_[i];
  }
}

const char* Manager::Initiator::getSessionCookie() const {
  return selected_ == nullptr ? nullptr : selected_->getSessionCookie();
}

}  // namespace Authentication::Client
