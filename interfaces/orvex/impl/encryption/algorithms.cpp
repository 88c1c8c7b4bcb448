#include "interfaces/orvex/impl/encryption/algorithms.h"

#include "basisclient/text.h"

namespace ORVEX::ClientEncryption {

std::int32_t getAlgorithmFromName(const char* text, std::size_t length) noexcept {
  if (text == nullptr) return ALGORITHM_NONE;
  struct Name {
    const char* text;
    std::size_t length;
    std::int32_t algorithm;
  };
  static constexpr Name names[] = {{"AES-256-CBC", 11, ALGORITHM_AES_256_CBC},
                                   {"RSA-OAEP-2048", 13, ALGORITHM_RSA_OAEP_2048},
                                   {"ARIA-256-CBC", 12, ALGORITHM_ARIA_256_CBC}};
  for (const Name& name : names) {
    if (name.length == length && Basis::strncasecmp(text, name.text, length) == 0) return name.algorithm;
  }
  return ALGORITHM_NONE;
}

std::size_t getKeyLength(std::int32_t algorithm) noexcept {
  switch (algorithm) {
    case ALGORITHM_AES_256_CBC:
    case ALGORITHM_ARIA_256_CBC:
      return 32;
    case ALGORITHM_RSA_OAEP_2048:
      return 256;
    default:
      return 0;
  }
}

std::int32_t getAlgorithmFromKeyStore(std::int32_t keyStoreAlgorithm) noexcept {
  return keyStoreAlgorithm == 1 ? ALGORITHM_RSA_OAEP_2048 : ALGORITHM_NONE;
}

std::int32_t getKeyStoreAlgorithm(std::int32_t algorithm) noexcept {
  return algorithm == ALGORITHM_RSA_OAEP_2048 ? 1 : 0;
}

}  // namespace ORVEX::ClientEncryption
