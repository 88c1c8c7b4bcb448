// Installs the key operations of client-side encryption behind every
// connection when the program starts (connection/key_administrator.h). The
// library names the symbol below as undefined on the link line of every
// program that links it (CMakeLists.txt), so the linker always takes this
// file out of the archive, even though no code refers to it.
#include "interfaces/orvex/impl/connection/key_administrator.h"
#include "interfaces/orvex/impl/encryption/key_cache.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"

extern "C" {
// The anchor the link line names; its value is never read.
extern const int orvex_key_administrator_installed;
const int orvex_key_administrator_installed = 1;
}

namespace ORVEX::KeyAdministration {

namespace {

class ProcessKeyAdministrator final : public Session::KeyAdministrator {
 public:
  ORVEX_Retcode administer(const Session::KeyAdministrationCall& call,
                           const Session::KeyAdministrationRequest& request) noexcept override {
    try {
      KeyOperations operations(call, ClientEncryption::ClientEncryptionKeyCache::getInstance());
      return operations.administer(request);
    } catch (...) {
      call.error.addMemoryAllocationFailed(1);
      return ORVEX_NOT_OK;
    }
  }
  ClientEncryption::ColumnCipherRef columnCipher(const Session::KeyAdministrationCall& call,
                                                 const std::uint8_t* keyId, std::uint8_t flag,
                                                 ClientEncryption::CipherUse use) noexcept override {
    try {
      KeyOperations operations(call, ClientEncryption::ClientEncryptionKeyCache::getInstance());
      return operations.columnCipher(keyId, flag, use);
    } catch (...) {
      call.error.addMemoryAllocationFailed(1);
      return nullptr;
    }
  }
};

ProcessKeyAdministrator administrator;

const bool kKeyAdministratorInstalled = [] {
  Session::installKeyAdministrator(&administrator);
  return true;
}();

}  // namespace

}  // namespace ORVEX::KeyAdministration
