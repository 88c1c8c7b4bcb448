// What a provider context of the CryptoAPI-like layer holds, for the
// layer's own files (aes_keys.cpp makes and frees it; the keys and hashes
// check the context they are made on).
#pragma once

#include <cstdint>

#include "crypto/shared/cryptoapi/aes_keys.h"

namespace Crypto::CryptoApi {

inline constexpr std::uint32_t kProviderMarker = 0x43415050u;

struct ProviderData {
  std::uint32_t marker;  // kProviderMarker while the context lives
  ProviderKind kind;
};

// Whether `provider` is a live context.
inline bool isProvider(ProviderHandle provider) noexcept {
  return provider != nullptr && provider->marker == kProviderMarker;
}

}  // namespace Crypto::CryptoApi
