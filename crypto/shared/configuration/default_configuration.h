// Crypto::DefaultConfiguration: the process crypto configuration, and the
// process-wide slot that holds it.
//
// The first Configuration::getConfiguration of a process builds it on the
// crypto allocator, installs it in the slot and gives it the outside
// library's defaults (provider type Vaultcore, the key-file stores, FIPS
// off) and the key-file directory DIR_GLOBAL/wyd/security/kvlt (DIR_GLOBAL
// when set and not empty, else TESSAN_DIR_GLOBAL). Once installed it is
// never replaced by that path. It caches one EXTERNAL and one INTERNAL TLS
// context, created by the first request for each; a reset drops the caches
// (contexts still in use stay valid) and the provider's certificate store.
//
// Locks, process-wide, taken only in this order: Reconfigure, then
// ExternalSSLContext or InternalSSLContext, then Init, then Config. Context
// creation under a cache lock may reach getConfiguration (Init, Config);
// nothing takes Reconfigure or a cache lock while it holds Init or Config.
// A reset and the HTTPS context creation hold Reconfigure exclusively, so
// they never run beside a context creation or cache read.
#pragma once

#include "crypto/shared/configuration/configuration.h"
#include "zqt/base/vector.h"

namespace Crypto {

class DefaultConfiguration final : public Configuration {
 public:
  // A configuration with the base defaults and empty caches; the process
  // configuration is made by getConfiguration.
  explicit DefaultConfiguration(zqtc::allocator& a);
  // Every setting of `other`, empty caches and an empty keep list.
  DefaultConfiguration(const DefaultConfiguration& other, zqtc::allocator& a);
  // Empties the keep list, then releases the INTERNAL and the EXTERNAL
  // context.
  ~DefaultConfiguration() override;

  // The process configuration (getConfiguration with FIPS as requested):
  // built, installed and given its defaults exactly once per process even
  // when several threads ask at the same time.
  static Handle getOrCreate(bool fipsRequested);

  Handle clone(zqtc::allocator& a) const override;
  // clone.
  Handle cloneForVirtualHost(zqtc::allocator& a) const override;
  // resetSSLContexts, in a traced scope.
  void reconfigure() override;
  // doResetSSLContexts under the Reconfigure lock held exclusively.
  void resetSSLContexts() override;
  // The cached context, created on the first request after a reset.
  ContextHandle getExternalSSLContext() override;
  ContextHandle getInternalSSLContext() override;
  // Never asked of the process configuration: an error trace and an empty
  // handle.
  ContextHandle getDatabaseReplicationSSLContext() override;
  // A new context on every call: HTTPS under the Reconfigure lock held
  // exclusively, SYSTEMPKI under it held shared.
  ContextHandle getHttpsSSLContext() override;
  ContextHandle getSystemPKISSLContext() override;
  // Keeps both until the next reset. Takes no lock: it must not run beside
  // another keepSSLContext or a reset (nothing in the library calls it).
  void keepSSLContext(const ContextHandle& context, const Handle& configuration) override;

 private:
  struct KeptContext {
    ContextHandle context;
    Handle configuration;
  };

  // Drops both caches (EXTERNAL first), the keep list (each configuration
  // before its context) and the configured provider's certificate store;
  // the caller holds Reconfigure exclusively.
  void doResetSSLContexts();
  // Installs and fills the process configuration; the caller holds Init
  // exclusively.
  static Handle createDefault(bool fipsRequested);

  ContextHandle external_;  // cached EXTERNAL context
  ContextHandle internal_;  // cached INTERNAL context
  zqtc::vector<KeptContext> kept_;
};

}  // namespace Crypto
