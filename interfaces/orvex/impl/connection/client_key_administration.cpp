#include "interfaces/orvex/impl/connection/client_key_administration.h"

namespace ORVEX::Session {

const char* keyAdministrationName(KeyAdministration action) noexcept {
  switch (action) {
    case KeyAdministration::CreateColumnEncryptionKey:
      return "createColumnEncryptionKey";
    case KeyAdministration::CreateClientKeypair:
      return "createClientKeypair";
    case KeyAdministration::GrantAccessColumnEncryptionKey:
      return "grantAccessColumnEncryptionKey";
    case KeyAdministration::GrantAccessColumnEncryptionKeyMultiple:
      return "grantAccessColumnEncryptionKeyMultiple";
    case KeyAdministration::CreateNewClientKeypairVersion:
      return "createNewClientKeypairVersion";
    case KeyAdministration::CreateNewColumnEncryptionKeyVersion:
      return "createNewColumnEncryptionKeyVersion";
    case KeyAdministration::DropClientKeypair:
      return "dropClientKeypair";
    case KeyAdministration::DropClientKeypairMultiple:
      return "dropClientKeypairMultiple";
    case KeyAdministration::DropColumnEncryptionKey:
      return "dropColumnEncryptionKey";
    case KeyAdministration::DropColumnEncryptionKeyMultiple:
      return "dropColumnEncryptionKeyMultiple";
    case KeyAdministration::TransformColumns:
      return "transformColumns";
  }
  return "";
}

}  // namespace ORVEX::Session
