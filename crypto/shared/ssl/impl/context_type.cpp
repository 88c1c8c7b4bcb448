#include "crypto/shared/ssl/context_type.h"

namespace Crypto::SSL {

const char* contextTypeToString(ContextType type) noexcept {
  switch (type) {
    case ContextType::EXTERNAL:
      return "EXTERNAL";
    case ContextType::INTERNAL:
      return "INTERNAL";
    case ContextType::SYSTEMPKI:
      return "SYSTEMPKI";
    case ContextType::DATABASE_REPLICATION:
      return "DATABASE_REPLICATION";
    case ContextType::HTTPS:
      return "HTTPS";
  }
  return "INVALID";
}

}  // namespace Crypto::SSL
