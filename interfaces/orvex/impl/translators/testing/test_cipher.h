// A small column cipher for tests: the cipher text is the IV type byte
// followed by the plaintext with every byte XOR 0x5A, so that a test can
// read back what was handed to the cipher. It can be told to fail or to
// answer with no cipher text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interfaces/orvex/impl/translators/column_cipher.h"

namespace ORVEX::Conversion::testing {

class TestCipher : public ClientEncryption::Cipher {
 public:
  explicit TestCipher(std::int32_t ivType, bool asymmetric = false, bool iv = true)
      : ivType_(ivType), asymmetric_(asymmetric), iv_(iv) {}

  bool isAsymmetric() const noexcept override { return asymmetric_; }
  bool hasIV() const noexcept override { return iv_; }
  std::int32_t getIVType() const noexcept override { return ivType_; }
  std::uint64_t getCipherTextLength(std::uint64_t length) const noexcept override {
    return empty ? 0 : length + 1;
  }
  std::int64_t encrypt(const std::uint8_t* plaintext, std::uint64_t length, std::uint8_t* out,
                       const char*& failureText) const noexcept override {
    lastPlaintext.assign(plaintext, plaintext + length);
    if (fail) {
      failureText = failureMessage;
      return -1;
    }
    out[0] = static_cast<std::uint8_t>(ivType_);
    for (std::uint64_t i = 0; i < length; ++i) out[i + 1] = plaintext[i] ^ 0x5A;
    return static_cast<std::int64_t>(length + 1);
  }

  bool fail = false;
  bool empty = false;
  const char* failureMessage = nullptr;
  mutable std::vector<std::uint8_t> lastPlaintext;

 private:
  std::int32_t ivType_;
  bool asymmetric_;
  bool iv_;
};

}  // namespace ORVEX::Conversion::testing
