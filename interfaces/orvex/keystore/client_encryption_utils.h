// ORVEX::ClientEncryptionUtils::getCryptoProvider: the crypto provider of
// client-side encryption and of the key store, which is always the one on
// the outside cryptographic library (provider type 2). It needs KRYFORDIR
// set and the library loaded; otherwise it raises
// ERR_ORVEX_CSE_CRYPTO_PROVIDER_NOT_INITIALIZED (200602). The provider is
// process-wide and never freed; any thread may call.
#pragma once

#include "zqt/base/allocator.h"

namespace Crypto::Provider {
class Provider;
}

namespace ORVEX::ClientEncryptionUtils {

// `allocator` and `unused` are not used: the provider lives on the crypto
// allocator.
Crypto::Provider::Provider* getCryptoProvider(zqtc::allocator& allocator, bool unused = false);

}  // namespace ORVEX::ClientEncryptionUtils
