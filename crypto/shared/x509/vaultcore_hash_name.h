// The outside library's name of a hash type ("SHA256", ...); the value 3,
// which older callers pass for SHA-1, reads as SHA-1. Null for a value
// that names no hash.
#pragma once

#include "crypto/shared/provider/provider_types.h"

namespace Crypto::X509::Vaultcore {

constexpr const char* libraryHashName(Provider::HashType hash) noexcept {
  switch (static_cast<std::int32_t>(hash)) {
    case 0:
      return "MD5";
    case 1:
    case 3:
      return "SHA1";
    case 2:
      return "SHA256";
    case 4:
      return "SHA384";
    case 5:
      return "SHA512";
    default:
      return nullptr;
  }
}

}  // namespace Crypto::X509::Vaultcore
