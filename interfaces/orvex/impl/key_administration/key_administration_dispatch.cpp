// The key operation a reply's options ask for, by its action.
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
      case KeyAdministration::CreateNewClientKeypairVersion:
        return createNewClientKeypairVersion(r.keyPairName, r.keyPairId, r.algorithm);
      case KeyAdministration::GrantAccessColumnEncryptionKeyMultiple:
        return grantAccessColumnEncryptionKeyMultiple(r.schemaName, r.keyName, r.keyPairName, r.algorithm);
      case KeyAdministration::CreateNewColumnEncryptionKeyVersion:
        return createNewColumnEncryptionKeyVersion(r.schemaName, r.keyName, r.algorithm);
      case KeyAdministration::TransformColumns:
        return transformColumns(r.schemaName, r.tableName, r.columns, r.primaryKeyColumns);
    }
    return ORVEX_NOT_OK;
  } catch (const zqtc::bad_alloc&) {
    error().addMemoryAllocationFailed(1);
  } catch (const zqtc::exception& e) {
    error().setFromException(call_.item, e, RuntimeError::UNHANDLED_EXCEPTION);
  }
  return ORVEX_NOT_OK;
}

}  // namespace ORVEX::KeyAdministration
