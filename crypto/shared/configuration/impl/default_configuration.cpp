#include "crypto/shared/configuration/default_configuration.h"

#include "basisclient/diagnose/trace_entry_exit.h"
#include "basisclient/environment.h"
#include "basisclient/synchronization/read_write_lock.h"
#include "basisclient/system/path.h"
#include "crypto/shared/common/crypto_allocator.h"
#include "crypto/shared/common/crypto_trace.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/configuration/impl/trace_this_argument.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/ssl/context.h"
#include "zqt/base/never_destroyed.h"

namespace Crypto {
namespace {

using Synchronization::ExclusiveLockHandle;
using Synchronization::ReadWriteLock;
using Synchronization::SharedLockHandle;

// The process configuration slot and the locks of the process
// configuration, built on first use and never destroyed.
struct ProcessState {
  ReadWriteLock init{"Crypto/DefaultConfiguration/Init"};
  ReadWriteLock config{"Crypto/DefaultConfiguration/Config"};
  ReadWriteLock reconfigure{"Crypto/DefaultConfiguration/Reconfigure"};
  ReadWriteLock internalContext{"Crypto/DefaultConfiguration/InternalSSLContext"};
  ReadWriteLock externalContext{"Crypto/DefaultConfiguration/ExternalSSLContext"};
  Configuration* slot = nullptr;  // one reference held; guarded by `config`
};

ProcessState& process() {
  static zqtc::impl::never_destroyed<ProcessState> state;
  return state.get();
}

// DIR_GLOBAL/wyd/security/kvlt; empty (with an error trace) when the path
// would be too long.
void keyFileDirectory(zqtc::string& path) {
  const char* global = System::getGlobalDirectory();
  zqtc::string base(global != nullptr ? global : "", path.get_allocator());
  try {
    System::joinPath(base, "wyd", path);
    System::joinPath(path, "security", base);
    System::joinPath(base, "kvlt", path);
  } catch (const zqtc::exception& e) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
        << "KVLT key-file directory not set: " << e.what();
    path.clear();
  }
}

}  // namespace

// ---- The process configuration ----

Configuration::Handle Configuration::getConfiguration() {
  return DefaultConfiguration::getOrCreate(false);
}

Configuration::Handle Configuration::getInitializedConfiguration() {
  Handle current = getCurrentConfiguration();
  if (!current) {
    InitializationException e("Crypto configuration not initialized", __FILE__, __LINE__);
    e.raise();
  }
  return current;
}

Configuration::Handle Configuration::getCurrentConfiguration() {
  ProcessState& state = process();
  SharedLockHandle hold(state.config);
  return Handle(state.slot);
}

void Configuration::setCurrentConfiguration(const Handle& configuration) {
  ProcessState& state = process();
  Configuration* old = nullptr;
  {
    ExclusiveLockHandle hold(state.config);
    if (configuration.get() == state.slot) return;
    old = state.slot;
    state.slot = configuration.get();
    if (state.slot != nullptr) state.slot->add_ref();
  }
  if (old != nullptr) old->release();
}

Configuration::Handle DefaultConfiguration::getOrCreate(bool fipsRequested) {
  ProcessState& state = process();
  {
    SharedLockHandle hold(state.init);
    Handle current = getCurrentConfiguration();
    if (current && current->getProviderType() != Provider::Type::NotSet) return current;
  }
  ExclusiveLockHandle hold(state.init);
  // Look at the slot again: another thread may have created the
  // configuration between the two holds, and it must not be filled twice
  // while its first users read it.
  Handle current = getCurrentConfiguration();
  if (current && current->getProviderType() != Provider::Type::NotSet) return current;
  return createDefault(fipsRequested);
}

Configuration::Handle DefaultConfiguration::createDefault(bool fipsRequested) {
  Handle current = getCurrentConfiguration();
  const bool created = !current;
  if (created) {
    zqtc::allocator& a = getAllocator();
    current = Handle::adopt(zqtc::new_object<DefaultConfiguration>(a, a));
    current->setVcxFipsEnabled(fipsRequested);
  }
  current->setVaultcoreDefaults();
  zqtc::string directory(current->get_allocator());
  keyFileDirectory(directory);
  current->setPathToKVLTKeyFiles(directory);
  // Installed once filled, so that readers of the slot never see it half
  // made.
  if (created) setCurrentConfiguration(current);
  return current;
}

// ---- The default configuration ----

DefaultConfiguration::DefaultConfiguration(zqtc::allocator& a) : Configuration(a), kept_(a) {}

DefaultConfiguration::DefaultConfiguration(const DefaultConfiguration& other, zqtc::allocator& a)
    : Configuration(other, a), kept_(a) {}

DefaultConfiguration::~DefaultConfiguration() {
  kept_.clear();
  internal_.reset();
  external_.reset();
}

Configuration::Handle DefaultConfiguration::clone(zqtc::allocator& a) const {
  return Handle::adopt(zqtc::new_object<DefaultConfiguration>(a, *this, a));
}

Configuration::Handle DefaultConfiguration::cloneForVirtualHost(zqtc::allocator& a) const {
  return clone(a);
}

void DefaultConfiguration::reconfigure() {
  Diagnose::TraceEntryExit scope(TRACE_CRYPTO, Diagnose::TraceTopic::Interface,
                                 "void __cdecl Crypto::DefaultConfiguration::reconfigure(void)",
                                 __FILE__, __LINE__);
  impl::traceThisArgument(scope, this);
  resetSSLContexts();
}

void DefaultConfiguration::resetSSLContexts() {
  ExclusiveLockHandle hold(process().reconfigure);
  doResetSSLContexts();
}

void DefaultConfiguration::doResetSSLContexts() {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info) << "Resetting SSL contexts";
  external_.reset();
  internal_.reset();
  kept_.clear();  // each pair drops its configuration, then its context
  if (Provider::Provider* provider = Provider::Provider::getConfiguredInstance()) {
    provider->releaseCertificateStore();
  }
}

Configuration::ContextHandle DefaultConfiguration::getExternalSSLContext() {
  ProcessState& state = process();
  SharedLockHandle reconfiguring(state.reconfigure);
  {
    SharedLockHandle reading(state.externalContext);
    if (external_) {
      DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
          << "using cached external SSL context";
      return external_;
    }
  }
  ExclusiveLockHandle creating(state.externalContext);
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Info)
      << "try to create cached external SSL context";
  if (!external_) {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug) << "creating external SSL context";
    external_ = createSSLContext(SSL::ContextType::EXTERNAL, get_allocator());
  } else {
    DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Debug)
        << "cached external SSL context created by other thread";
  }
  return external_;
}

Configuration::ContextHandle DefaultConfiguration::getInternalSSLContext() {
  ProcessState& state = process();
  SharedLockHandle reconfiguring(state.reconfigure);
  {
    SharedLockHandle reading(state.internalContext);
    if (internal_) return internal_;
  }
  ExclusiveLockHandle creating(state.internalContext);
  if (!internal_) internal_ = createSSLContext(SSL::ContextType::INTERNAL, get_allocator());
  return internal_;
}

Configuration::ContextHandle DefaultConfiguration::getDatabaseReplicationSSLContext() {
  DIAGNOSE_TRACE(TRACE_CRYPTO, Diagnose::TraceTopic::Error)
      << "Reach unreachable code: DefaultConfiguration::getDatabaseReplicationSSLContext()";
  return ContextHandle();
}

Configuration::ContextHandle DefaultConfiguration::getHttpsSSLContext() {
  ExclusiveLockHandle hold(process().reconfigure);
  return createSSLContext(SSL::ContextType::HTTPS, get_allocator());
}

Configuration::ContextHandle DefaultConfiguration::getSystemPKISSLContext() {
  SharedLockHandle hold(process().reconfigure);
  return createSSLContext(SSL::ContextType::SYSTEMPKI, get_allocator());
}

void DefaultConfiguration::keepSSLContext(const ContextHandle& context,
                                          const Handle& configuration) {
  kept_.push_back(KeptContext{context, configuration});
}

}  // namespace Crypto
