#include "interfaces/orvex/keystore/client_encryption_utils.h"

#include "basisclient/environment.h"
#include "crypto/shared/configuration/configuration.h"
#include "crypto/shared/provider/provider.h"
#include "crypto/shared/provider/vaultcore/vaultcore_lib.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "zqt/base/exception.h"

namespace ORVEX::ClientEncryptionUtils {

Crypto::Provider::Provider* getCryptoProvider(zqtc::allocator&, bool) {
  Crypto::Configuration::getConfiguration();
  if (Basis::getenv("KRYFORDIR") == nullptr || !Crypto::Provider::VaultcoreLib::getInstance().isLoaded()) {
    zqtc::raise_exception(
        zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_CSE_CRYPTO_PROVIDER_NOT_INITIALIZED()));
  }
  Crypto::Provider::Provider* provider =
      Crypto::Provider::Provider::getInstance(Crypto::Provider::Type::Vaultcore);
  if (provider == nullptr || !provider->isAvailable()) {
    zqtc::raise_exception(
        zqtc::exception(__FILE__, __LINE__, ERR_ORVEX_CSE_CRYPTO_PROVIDER_NOT_INITIALIZED()));
  }
  return provider;
}

}  // namespace ORVEX::ClientEncryptionUtils
