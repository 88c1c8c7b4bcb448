// The TLS layer's start-up and clean-up. The TLS contexts and connections
// themselves come with the TLS code (stubs.cpp until then).
#include <openssl/ssl.h>

#include "vaultcore/impl/library_state.h"
#include "vaultcore/impl/variant.h"

using namespace vaultcore;
using namespace vaultcore::impl;

VC_EXPORT std::int32_t tessanssl_startup() {
  if (VAULTCORE_TLS_STARTUP_FAILS) {
    fail("tessanssl_startup", VC_E_FAILURE, "the TLS layer cannot be started");
    return 0;
  }
  if (OPENSSL_init_ssl(0, nullptr) != 1) {
    failWithLibrary("tessanssl_startup", VC_E_FAILURE, "OPENSSL_init_ssl");
    return 0;
  }
  return VC_TLS_STARTED;
}

VC_EXPORT std::int32_t tessanssl_cleanup() { return VC_OK; }
