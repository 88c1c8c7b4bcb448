#include "crypto/shared/ssl/server_identity.h"

#include "crypto/shared/configuration/configuration.h"

namespace Crypto::SSL {

bool certificateVerificationRequired(const Configuration& configuration,
                                     ContextType type) noexcept {
  switch (type) {
    case ContextType::EXTERNAL:
    case ContextType::DATABASE_REPLICATION:
    case ContextType::HTTPS:
      return configuration.getExternalCertificateVerificationRequired();
    default:
      return configuration.getInternalCertificateVerificationRequired();
  }
}

const zqtc::string& hostNameToCheck(const Configuration& configuration) noexcept {
  const zqtc::string& target = configuration.getTargetPrincipalName();
  return target.empty() ? configuration.getHostname() : target;
}

bool verifiesServerIdentity(const Configuration& configuration, ContextType type) noexcept {
  return certificateVerificationRequired(configuration, type) &&
         hostNameToCheck(configuration) != "*";
}

}  // namespace Crypto::SSL
