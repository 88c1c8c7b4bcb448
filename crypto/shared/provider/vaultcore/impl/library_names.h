// The outside library's names of the provider interface's hash types.
#pragma once

#include "crypto/shared/provider/provider_types.h"

namespace Crypto::Provider::impl {

// "MD5", "SHA1", "SHA256", "SHA384" or "SHA512"; null for a type without one.
inline const char* libraryHashName(HashType type) noexcept {
  switch (type) {
    case HashType::MD5:
      return "MD5";
    case HashType::SHA1:
      return "SHA1";
    case HashType::SHA256:
      return "SHA256";
    case HashType::SHA384:
      return "SHA384";
    case HashType::SHA512:
      return "SHA512";
  }
  return nullptr;
}

}  // namespace Crypto::Provider::impl
