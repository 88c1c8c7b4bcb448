#include "authentication/client/manager/method_gss.h"

#include <utility>

#include "authentication/shared/gss/manager.h"
#include "authentication/shared/manager/codec_parameter_reader.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {

namespace {

constexpr const char* kWrongCount = "Wrong count of token parameters: ";
constexpr const char* kUnexpectedType = "Unexpected request type: ";

#define GSS_TRACE(level) DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::level)

}  // namespace

const char* MethodGSS::statusName(std::int32_t status) noexcept {
  static constexpr const char* kNames[] = {
      "INITIAL",       "REJECTED", "SERVICE_PRINCIPAL_NAME_REQUESTED",
      "CONTINUE",      "COMPLETE", "ESTABLISHED",
      "AUTHENTICATED", "ERROR"};
  return status >= INITIAL && status <= ERROR ? kNames[status] : "UNKNOWN";
}

bool MethodGSS::isKerberosProvided() {
  GSS::Manager& manager = GSS::Manager::getInstance();
  zqtc::allocator& a = zqtc::allocator::get_default();
  GSS::OidListHandle mechanisms = manager.getMechs(a);
  if (!mechanisms || mechanisms->oids().empty()) return false;
  if (mechanisms->contains(GSS::Oid(a, GSS::kKerberos5Text))) return true;
  GSS_TRACE(Error) << "Kerberos initialization failed - Kerberos 5 not provided by the lib!";
  return false;
}

MethodGSS::MethodGSS(zqtc::allocator& a, const void* logonName, std::size_t length)
    : Method(a, MethodType::GSS, "GSS", length != 0 ? logonName : nullptr, length),
      error_(a),
      mechanism_(a, GSS::kKerberos5Text),
      mechanismText_(GSS::kKerberos5Text, a),
      clientName_(a),
      clientNameType_(a),
      token_(a) {}

bool MethodGSS::isCompleted() const noexcept {
  return m_internalStatus == COMPLETE || m_internalStatus == AUTHENTICATED;
}

bool MethodGSS::isAuthenticated() const noexcept { return m_internalStatus == AUTHENTICATED; }

bool MethodGSS::setMechanism(const std::uint8_t* oid, std::size_t length) {
  try {
    mechanism_ = GSS::Oid(getAllocator(), oid, static_cast<std::uint32_t>(length));
    mechanism_.getDottedText(mechanismText_);
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    GSS_TRACE(Error) << "Could not create mechanism: " << e;
    return false;
  }
  if (TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::DebugFull)) {
    zqtc::string text(getAllocator());
    mechanism_.getDisplayText(text);
    GSS_TRACE(DebugFull) << "Kerberos: setting mechanism " << text.c_str();
  }
  return true;
}

void MethodGSS::getErrorText(zqtc::string& out) const {
  if (error_.getMajorStatus() != 0 || error_.getMinorStatus() != 0) error_.getErrorText(out);
}

bool MethodGSS::isApplicable(const CodecParameterList& parameters) const {
  GSS_TRACE(Debug) << "GSS isApplicableToken with input length " << parameters.size();
  if (mechanism_.empty()) {
    GSS_TRACE(Warning) << "No mechanism";
    return false;
  }
  if (parameters.size() < 2) {
    GSS_TRACE(Warning) << "Wrong count of input parameters: " << parameters.size();
    return false;
  }
  if (!parameters[0].equals(getName())) return false;
  CodecParameterList nested(getAllocator());
  if (!CodecParameterReader::read(std::as_const(parameters[1]).data(), parameters[1].size(),
                                  nested)) {
    GSS_TRACE(Error) << "Could not read token";
    return false;
  }
  if (nested.empty()) {
    GSS_TRACE(Error) << kWrongCount << 0;
    return false;
  }
  const zqtc::string dotted(reinterpret_cast<const char*>(std::as_const(nested[0]).data()),
                            nested[0].size(), getAllocator());
  return GSS::Oid(getAllocator(), dotted.data(), dotted.size()) == mechanism_;
}

bool MethodGSS::parseInput(const CodecParameterList& parameters, CodecParameterList& nested,
                           std::uint8_t& requestType) const {
  if (parameters.size() < 2) {
    GSS_TRACE(Error) << "Wrong parameter count: " << parameters.size() << ", expected>=2";
    return false;
  }
  if (!parameters[0].equals(getName())) {
    GSS_TRACE(Error) << "Wrong method name (" << getName() << ")";
    return false;
  }
  if (!CodecParameterReader::read(std::as_const(parameters[1]).data(), parameters[1].size(),
                                  nested)) {
    GSS_TRACE(Error) << "Could not read token";
    return false;
  }
  if (nested.size() < 2) {
    GSS_TRACE(Error) << kWrongCount << nested.size();
    return false;
  }
  if (nested[0].size() == 0) {
    GSS_TRACE(Error) << "Empty token mechanism";
    return false;
  }
  if (TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::DebugFull)) {
    zqtc::string text(getAllocator());
    GSS::Oid(getAllocator(), reinterpret_cast<const char*>(std::as_const(nested[0]).data()),
             nested[0].size())
        .getDisplayText(text);
    GSS_TRACE(DebugFull) << "parseInput: mechanism=" << text.c_str();
  }
  if (nested[1].size() != 1) {
    GSS_TRACE(Error) << "Wrong size of token type";
    return false;
  }
  requestType = std::as_const(nested[1]).data()[0];
  if (requestType >= 8) {
    GSS_TRACE(Error) << "Unknown request type (" << static_cast<std::uint32_t>(requestType) << ")";
    return false;
  }
  return true;
}

CodecParameterCollection& MethodGSS::startRequest(CodecParameterCollection& reply,
                                                  std::uint8_t type) const {
  reply.addParameter(getName());
  CodecParameterCollection& nested = reply.addCollection();
  nested.addParameter(mechanismText_);
  nested.addByte(type);
  return nested;
}

bool MethodGSS::evaluate(const CodecParameterList& parameters, Crypto::ReferenceBuffer& output,
                         EvalStatus& status) {
  GSS_TRACE(Debug) << "ENTER evaluate, evalStatus=" << statusName(m_internalStatus);
  output.assign(Crypto::ReferenceBuffer());
  CodecParameterList nested(getAllocator());
  std::uint8_t requestType = 0;
  if (m_internalStatus != INITIAL && !parseInput(parameters, nested, requestType))
    return fail(status);
  CodecParameterCollection reply(getAllocator());
  bool untouched = false;
  if (!step(nested, requestType, reply, status, untouched)) {
    return untouched ? false : fail(status);
  }
  if (reply.getParameterCount() == 0) return true;
  return writeToken(reply, output) || fail(status);
}

bool MethodGSS::step(const CodecParameterList& nested, std::uint8_t requestType,
                     CodecParameterCollection& reply, EvalStatus& status, bool& untouched) {
  switch (m_internalStatus) {
    case INITIAL:
      if (!initTokenCredential() || !clientNameRequest(reply)) return false;
      m_internalStatus = SERVICE_PRINCIPAL_NAME_REQUESTED;
      status = EvalStatus::Continue;
      return true;
    case SERVICE_PRINCIPAL_NAME_REQUESTED:
      if (requestType != ServicePrincipalNameReply) {
        GSS_TRACE(Error) << kUnexpectedType << static_cast<std::uint32_t>(requestType);
        return false;
      }
      if (!servicePrincipalNameReply(nested)) return false;
      if (!context_ || !context_->initSecContext(nullptr, 0, token_, error_)) {
        GSS_TRACE(Error) << "Could not init sec context";
        m_internalStatus = REJECTED;
        return false;
      }
      startRequest(reply, ContinueRequest).addParameter(token_);
      m_internalStatus = CONTINUE;
      status = EvalStatus::Continue;
      return true;
    case CONTINUE:
      if (requestType != ContinueReply && requestType != FinalReply) {
        GSS_TRACE(Error) << kUnexpectedType << static_cast<std::uint32_t>(requestType);
        return false;
      }
      if (!context_) {
        GSS_TRACE(Error) << "Context is empty";
        return false;
      }
      return continueStep(nested, requestType, reply, status);
    case ESTABLISHED:
      if (!establishedStep(nested, requestType, untouched)) return false;
      startRequest(reply, EstablishedRequest);
      status = EvalStatus::Completed;
      return true;
    default:
      GSS_TRACE(Error) << "status=" << statusName(m_internalStatus);
      return false;
  }
}

bool MethodGSS::clientNameRequest(CodecParameterCollection& reply) {
  zqtc::string& name = clientName_;
  GSS::Oid nameType(getAllocator());
  getClientName(name, nameType);
  if (name.empty()) {
    GSS_TRACE(Error) << "Client name empty";
    return false;
  }
  if (nameType.empty()) {
    GSS_TRACE(Error) << "Name type empty";
    return false;
  }
  nameType.getDottedText(clientNameType_);
  CodecParameterCollection& nested = startRequest(reply, ClientNameRequest);
  nested.addParameter(clientNameType_);
  nested.addParameter(name);
  return true;
}

bool MethodGSS::servicePrincipalNameReply(const CodecParameterList& nested) {
  if (nested.size() < 4) {
    GSS_TRACE(Error) << kWrongCount << nested.size();
    return false;
  }
  const GSS::Oid nameType(getAllocator(),
                          reinterpret_cast<const char*>(std::as_const(nested[2]).data()),
                          nested[2].size());
  if (TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::DebugFull)) {
    zqtc::string text(getAllocator());
    if (nameType.empty()) {
      text.assign("NULL");
    } else {
      nameType.getDisplayText(text);
    }
    GSS_TRACE(DebugFull) << "parseServicePrincipalNameReply nameType=" << text.c_str();
  }
  const zqtc::string spn(reinterpret_cast<const char*>(std::as_const(nested[3]).data()),
                         nested[3].size(), getAllocator());
  if (!nameType.empty() && !spn.empty()) {
    GSS_TRACE(Debug) << "handleServicePrincipalNameRequest servicePrincipalName=" << spn.c_str();
    if (!createContext(nameType, spn)) {
      GSS_TRACE(Error) << "Could not establish context";
      return false;
    }
  }
  if (nested.size() < 5 || nested[4].size() == 0) {
    GSS_TRACE(Debug) << "evaluate: no logonName received";
    return true;
  }
  if (!setLogonName(std::as_const(nested[4]).data(), nested[4].size())) {
    GSS_TRACE(Error) << "Could not set logon name";
    return false;
  }
  return true;
}

bool MethodGSS::continueStep(const CodecParameterList& nested, std::uint8_t requestType,
                             CodecParameterCollection& reply, EvalStatus& status) {
  if (nested.size() < 3) {
    GSS_TRACE(Error) << kWrongCount << nested.size();
    return false;
  }
  if (context_->initSecContext(std::as_const(nested[2]).data(), nested[2].size(), token_, error_)) {
    m_internalStatus = context_->isEstablished(error_) ? ESTABLISHED : CONTINUE;
  } else {
    m_internalStatus = REJECTED;
  }
  if (m_internalStatus == CONTINUE) {
    startRequest(reply, ContinueRequest).addParameter(token_);
    status = EvalStatus::Continue;
    return true;
  }
  if (m_internalStatus == ESTABLISHED) {
    CodecParameterCollection& request = startRequest(reply, EstablishedRequest);
    if (requestType == ContinueReply || token_.size() != 0) request.addParameter(token_);
    status = requestType == FinalReply ? EvalStatus::Completed : EvalStatus::Continue;
    return true;
  }
  GSS_TRACE(Error) << "Unexpected default case ("
                   << "m_internalStatus:" << m_internalStatus << ")";
  return false;
}

bool MethodGSS::establishedStep(const CodecParameterList& nested, std::uint8_t requestType,
                                bool& untouched) {
  if (requestType == EstablishedRequest) {
    GSS_TRACE(Debug) << "evaluate: received requestType EstablishedRequest";
    return true;
  }
  if (requestType != ConnectReply) {
    GSS_TRACE(Error) << kUnexpectedType << static_cast<std::uint32_t>(requestType);
    untouched = true;
    return false;
  }
  if (nested.size() < 3) {
    GSS_TRACE(Error) << kWrongCount << nested.size();
    return false;
  }
  keepSessionCookie(nested[2]);
  GSS_TRACE(Debug) << "evaluate: received requestType ConnectReply";
  return true;
}

bool MethodGSS::fail(EvalStatus& status) {
  GSS_TRACE(Error) << "status=" << statusName(m_internalStatus);
  if (m_internalStatus != REJECTED) m_internalStatus = ERROR;
  status = EvalStatus::Error;
  return false;
}

}  // namespace Authentication::Client
