#include "authentication/shared/gss/manager.h"

#include "authentication/shared/gss/authentication_allocator.h"
#include "basisclient/diagnose/trace_stream.h"
#include "crypto/shared/common/crypto_trace.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/ostream.h"

namespace Authentication::GSS {

Manager::Manager() {
  // The allocator is made first, so that it outlives the manager at exit.
  authenticationAllocator();
}

Manager::~Manager() = default;

Manager& Manager::getInstance() {
  static Manager instance;  // made once, also when threads arrive together
  instance.initialize();
  return instance;
}

void Manager::initialize() {
  mutex_.lock();
  if (!initialized_) {
    Error error(authenticationAllocator());
    error.setSecurityStatus(0);
    provider_ = Provider::create(Oid(authenticationAllocator(), kKerberos5Text), error);
    if (!provider_) {
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error)
          << "Failed to initialize Kerberos!";
    }
    initialized_ = true;
  }
  mutex_.unlock();
}

void Manager::reinitialize() {
  mutex_.lock();
  provider_ = ProviderHandle();
  initialized_ = false;
  mutex_.unlock();
  initialize();
}

bool Manager::serves(const Oid& mechanism) const noexcept {
  return provider_ && isInList(mechanism, provider_->getSupportedMechs());
}

const Oid* Manager::firstServed(const OidList* mechanisms) const noexcept {
  if (mechanisms == nullptr) return nullptr;
  for (const Oid& listed : mechanisms->oids()) {
    if (serves(listed)) return &listed;
  }
  return nullptr;
}

OidListHandle Manager::getMechs(zqtc::allocator& a) const {
  if (!provider_ || provider_->getSupportedMechs() == nullptr) return {};
  OidListHandle copy = createOidList(a);
  if (!copy) return {};
  for (const Oid& mechanism : provider_->getSupportedMechs()->oids()) {
    copy->oids().push_back(Oid(a, mechanism.bytes(), mechanism.length()));
    if (TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::DebugFull)) {
      zqtc::string text(a);
      mechanism.getDisplayText(text);
      DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::DebugFull)
          << "getMechs: provided mechanism=" << text.c_str();
    }
  }
  return copy;
}

NameHandle Manager::createNameFromServicePrincipalName(const zqtc::string& spn, const Oid& nameType,
                                                       const Oid& mechanism, Error& error) {
  if (!serves(mechanism)) return {};
  return provider_->createNameFromServicePrincipalName(spn, nameType, mechanism, error);
}

void Manager::getNameAndTypeFromCanonicalHostname(const OidList* mechanisms, std::int32_t usage,
                                                  Error& error, zqtc::string& name, Oid& nameType) {
  name.clear();
  nameType = Oid(name.get_allocator());
  if (!provider_ || mechanisms == nullptr) return;
  for (const Oid& listed : mechanisms->oids()) {
    if (!serves(listed)) continue;
    provider_->getNameAndTypeFromCanonicalHostname(mechanisms, usage, error, name, nameType);
  }
  if (TRACE_AUTHENTICATION.isTraced(Diagnose::TraceTopic::Info)) {
    zqtc::string type(name.get_allocator());
    nameType.getDisplayText(type);
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Info)
        << "Kerberos: Using Service Principal Name " << name.c_str()
        << " with name type: " << type.c_str();
  }
}

CredentialHandle Manager::createCredential(const Name* name, std::uint32_t lifetime,
                                           const OidList* mechanisms, std::int32_t usage,
                                           Error& error) {
  if (!provider_) {
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Debug) << "no provider!";
    return {};
  }
  if (firstServed(mechanisms) == nullptr) return {};
  return provider_->createCredential(name, lifetime, mechanisms, usage, error);
}

ContextHandle Manager::createInitiatorContext(const NameHandle& name, const Oid& mechanism,
                                              std::uint32_t lifetime, Error& error) {
  if (!serves(mechanism)) return {};
  return provider_->createInitiatorContext(name, mechanism, lifetime, error);
}

DelegatedCredential Manager::createCredentialFromToken(const OidList* mechanisms,
                                                       std::int32_t usage, Error& error,
                                                       const Crypto::Buffer& token) {
  if (!provider_) {
    error.setErrorText(nullptr, "No GSS Provider.");
    setDelegatedCredentialSlot(nullptr);
    return {};
  }
  if (firstServed(mechanisms) == nullptr) {
    setDelegatedCredentialSlot(nullptr);
    return {};
  }
  CredentialHandle credential =
      provider_->createCredentialFromToken(token, mechanisms, usage, error);
  if (!credential) {
    setDelegatedCredentialSlot(nullptr);
    return {};
  }
  try {
    zqtc::allocator& a = authenticationAllocator();
    DelegatedCredential handle =
        DelegatedCredential::adopt(zqtc::new_object<DelegatedCredentialHandle>(a, a, credential));
    setDelegatedCredentialSlot(handle.get());
    return handle;
  } catch (const zqtc::bad_alloc& e) {
    e.caught();
    DIAGNOSE_TRACE(TRACE_AUTHENTICATION, Diagnose::TraceTopic::Error) << "Out of memory: " << e;
    setDelegatedCredentialSlot(nullptr);
    return {};
  }
}

void Manager::resetDelegatedCredential() noexcept { setDelegatedCredentialSlot(nullptr); }

}  // namespace Authentication::GSS
