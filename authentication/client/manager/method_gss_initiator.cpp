#include <cstdio>
#include <utility>

#include "authentication/client/manager/method_gss.h"
#include "authentication/shared/gss/manager.h"
#include "basisclient/diagnose/trace_entry_exit.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/primitive/sha256.h"
#include "zqt/base/ostream.h"

namespace Authentication::Client {

namespace {

#define GSS_TRACE(level) DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::level)

// A one-element list of `mechanism`; empty when memory ran out.
GSS::OidListHandle listOf(const GSS::Oid& mechanism, zqtc::allocator& a) {
  GSS::OidListHandle list = GSS::createOidList(a);
  if (list) list->oids().push_back(mechanism);
  return list;
}

}  // namespace

bool MethodGSS::AbstractGSSInitiator::createContext(const GSS::Oid& nameType,
                                                    const zqtc::string& servicePrincipal) {
  if (context_) return true;
  GSS::Manager& manager = GSS::Manager::getInstance();
  GSS::NameHandle name = manager.createNameFromServicePrincipalName(servicePrincipal, nameType,
                                                                    getMechanism(), error());
  if (!name) {
    GSS_TRACE(Error) << "Could not create name from service principal type";
    return false;
  }
  GSS::ContextHandle context = manager.createInitiatorContext(name, getMechanism(), 0, error());
  if (!context) {
    GSS_TRACE(Error) << "Could not create initiator context";
    return false;
  }
  std::uint32_t flags = GSS::ContextFlag::Confidentiality | GSS::ContextFlag::Integrity |
                        GSS::ContextFlag::ReplayDetection | GSS::ContextFlag::MutualAuthentication;
  if (getMechanism().equalsDotted(GSS::kKerberos5Text)) flags |= GSS::ContextFlag::Delegation;
  context->setFlags(flags);
  context_ = std::move(context);
  targetName_ = std::move(name);
  return true;
}

MethodGSS::Initiator::Initiator(zqtc::allocator& a, const void* logonName, std::size_t length)
    : AbstractGSSInitiator(a, logonName, length), sessionCookie_(a), plainVerifier_(a) {}

MethodGSS::Initiator::~Initiator() = default;  // the buffers wipe themselves

bool MethodGSS::Initiator::setPlainVerifier(const void* data, std::size_t length) {
  GSS_TRACE(Debug) << "GSS setPlainVerifier with size " << (data == nullptr ? 0 : length);
  if (data == nullptr || length == 0) {
    plainVerifier_.clear(true);
  } else {
    plainVerifier_.assign(data, length);
  }
  return true;
}

const char* MethodGSS::Initiator::getSessionCookie() const noexcept {
  if (sessionCookie_.size() == 0) {
    GSS_TRACE(Debug) << "Get session cookie: No Session cookie";
    return nullptr;
  }
  GSS_TRACE(Debug) << "Get session cookie: " << (sessionCookie_.size() - 1) << " bytes";
  return reinterpret_cast<const char*>(sessionCookie_.data());
}

void MethodGSS::Initiator::keepSessionCookie(const CodecParameterReference& cookie) {
  sessionCookie_.clear(true);
  if (cookie.size() != 0) {
    sessionCookie_.assign(cookie);
    const std::uint8_t terminator = 0;
    sessionCookie_.append(&terminator, 1);
  }
  GSS_TRACE(Debug) << "evaluate: session cookie assigned (" << cookie.size() << " bytes)";
  if (!TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::DebugFull)) return;
  if (cookie.size() == 0) {
    GSS_TRACE(DebugFull) << "evaluate: no sessionCookie received";
    return;
  }
  Crypto::Primitive::SHA256 hash;
  hash.init();
  hash.update(std::as_const(cookie).data(), cookie.size());
  std::uint8_t digest[32];
  hash.final(digest, sizeof digest);
  char hex[65];
  for (std::size_t i = 0; i < sizeof digest; ++i)
    std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned>(digest[i]));
  GSS_TRACE(DebugFull) << "evaluate: sessionCookieHashed=" << hex;
}

bool MethodGSS::Initiator::getClientName(zqtc::string& name, GSS::Oid& nameType) {
  Diagnose::TraceEntryExit scope(
      TRACE_AUTHENTICATION, Diagnose::TraceTopic::Interface,
      "bool Authentication::Client::MethodGSS::Initiator::getClientName(string&, Oid&)", __FILE__,
      __LINE__);
  GSS::OidListHandle mechanisms = listOf(getMechanism(), getAllocator());
  if (delegated_ && delegated_->getCredential()) {
    GSS_TRACE(Debug) << "Got a delegated credential";
    GSS::NameHandle found = delegated_->getCredential()->getName(error());
    if (found) {
      found->getNameString(name);
      found->getNameType(nameType);
    }
  } else {
    GSS_TRACE(Debug) << "Using default credential";
    GSS::Manager::getInstance().getNameAndTypeFromCanonicalHostname(
        mechanisms.get(), GSS::kUsageInitiate, error(), name, nameType);
  }
  GSS_TRACE(Debug) << "Principal name: " << name.c_str();
  if (name.empty() || nameType.empty()) {
    error().traceError(Diagnose::TraceTopic::Warning,
                       "Kerberos error during ClientName retrieval: ", __FILE__, __LINE__);
  }
  return !name.empty() && !nameType.empty();
}

bool MethodGSS::Initiator::initTokenCredential() {
  Diagnose::TraceEntryExit scope(
      TRACE_AUTHENTICATION, Diagnose::TraceTopic::Interface,
      "bool Authentication::Client::MethodGSS::Initiator::initTokenCredential()", __FILE__,
      __LINE__);
  GSS::Manager& manager = GSS::Manager::getInstance();
  if (plainVerifier_.size() == 0) {
    manager.resetDelegatedCredential();
    return true;
  }
  GSS::OidListHandle mechanisms = listOf(getMechanism(), getAllocator());
  delegated_ = manager.createCredentialFromToken(mechanisms.get(), GSS::kUsageInitiate, error(),
                                                 plainVerifier_);
  if (!delegated_ || !delegated_->getCredential()) {
    GSS_TRACE(Error) << "No user credential";
    return false;
  }
  GSS_TRACE(Debug) << "Got a credential as input token";
  return true;
}

}  // namespace Authentication::Client
