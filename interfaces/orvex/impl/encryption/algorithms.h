// The algorithm numbers of client-side encryption and their names:
//   0 none, 1 "AES-256-CBC" (32-byte key), 2 "RSA-OAEP-2048" (256),
//   3 "ARIA-256-CBC" (32).
// The key store numbers its one algorithm differently (1 RSA-OAEP-2048).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORVEX::ClientEncryption {

inline constexpr std::int32_t ALGORITHM_NONE = 0;
inline constexpr std::int32_t ALGORITHM_AES_256_CBC = 1;
inline constexpr std::int32_t ALGORITHM_RSA_OAEP_2048 = 2;
inline constexpr std::int32_t ALGORITHM_ARIA_256_CBC = 3;

// The number of a name (compared without regard to case; the length picks
// the one candidate); 0 for anything else.
std::int32_t getAlgorithmFromName(const char* text, std::size_t length) noexcept;
std::size_t getKeyLength(std::int32_t algorithm) noexcept;
std::int32_t getAlgorithmFromKeyStore(std::int32_t keyStoreAlgorithm) noexcept;
std::int32_t getKeyStoreAlgorithm(std::int32_t algorithm) noexcept;

}  // namespace ORVEX::ClientEncryption
