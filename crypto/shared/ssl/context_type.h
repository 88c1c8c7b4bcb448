// Crypto::SSL::ContextType: the kinds of TLS context the crypto
// configuration creates, and their names in trace and error texts.
#pragma once

#include <cstdint>

namespace Crypto::SSL {

// Any other value can be formed and is named "INVALID".
enum class ContextType : std::int32_t {
  EXTERNAL = 0,
  INTERNAL = 1,
  SYSTEMPKI = 2,
  DATABASE_REPLICATION = 3,
  HTTPS = 4,
};

// "EXTERNAL", "INTERNAL", "SYSTEMPKI", "DATABASE_REPLICATION", "HTTPS", or
// "INVALID" for any other value. A literal.
const char* contextTypeToString(ContextType type) noexcept;

}  // namespace Crypto::SSL
