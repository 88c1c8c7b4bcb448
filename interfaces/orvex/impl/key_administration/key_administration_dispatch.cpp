// The key operation a reply's options ask for, by its action; the
// operations not built here answer runtime error 4 naming themselves.
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::KeyAdministration {

using Session::KeyAdministration;

ORVEX_Retcode KeyOperations::administer(const Session::KeyAdministrationRequest& r) noexcept {
  try {
    switch (r.action) {
      case KeyAdministration::CreateClientKeypair:
        return createClientKeypair(r.keyPairName, r.algorithm);
      case KeyAdministration::CreateColumnEncryptionKey:
        return createColumnEncryptionKey(r.schemaName, r.keyName, r.keyId, r.keyPairName, r.keyPairId,
                                         r.algorithm, r.newVersion);
      case KeyAdministration::GrantAccessColumnEncryptionKey:
        return grantAccessColumnEncryptionKey(r.keyPairName, r.keyId, r.schemaName, r.keyName,
                                              r.publicKey, r.algorithm);
      case KeyAdministration::DropClientKeypair:
        return dropClientKeypair(r.keyPairId);
      case KeyAdministration::DropClientKeypairMultiple:
        return dropClientKeypairMultiple(r.keyPairName);
      case KeyAdministration::DropColumnEncryptionKey:
        return dropColumnEncryptionKey(r.keyId);
      case KeyAdministration::DropColumnEncryptionKeyMultiple:
        return dropColumnEncryptionKeyMultiple(r.keyName);
      default:
        setRuntimeError(RuntimeError::FEATURE_NOT_IMPLEMENTED, Session::keyAdministrationName(r.action),
                        "connection", static_cast<std::int32_t>(0));
        return ORVEX_NOT_OK;
    }
  } catch (const zqtc::bad_alloc&) {
    error().addMemoryAllocationFailed(1);
  } catch (const zqtc::exception& e) {
    error().setFromException(call_.item, e, RuntimeError::UNHANDLED_EXCEPTION);
  }
  return ORVEX_NOT_OK;
}

}  // namespace ORVEX::KeyAdministration
