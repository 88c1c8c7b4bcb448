// Crypto::Ciphers::Cipher: one symmetric cipher context of a provider
// (crypto/shared/provider/provider.h) wrapped into an object that owns its
// key and IV, checks lengths and output space, and serves one message at a
// time, in one call (processAll) or in pieces (update, then final), and then
// the next message with the same key and IV. Two algorithms, both with
// 256-bit keys in CBC mode over 16-byte blocks: AES-256-CBC for encryption
// only (the provider's AES operations), ARIA-256-CBC both ways (the
// provider's named ciphers, which only the Vaultcore provider offers).
//
// Rules the classes keep:
// * Lengths and states the caller violates are assertion failures (they
//   end the process); provider failures pass through unchanged.
// * Output space is checked before anything is transformed: encryption
//   needs the input length rounded down to whole blocks plus one block with
//   padding (the input length without); decryption needs the input length,
//   which holds every plain text the input can decrypt to.
// * Every message after the first starts again from the stored key and IV
//   (the IV never chains across messages), however the message before it
//   was made.
// * The key buffer wipes itself; the provider context is released with the
//   object. No allocation per message. One thread at a time; objects may
//   share a provider.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/ciphers/impl/cipher_families.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/provider/provider.h"

namespace Crypto::Ciphers {

inline constexpr std::size_t AES_256_KEY_LENGTH_BYTES = 32;
inline constexpr std::size_t AES_256_IV_LENGTH_BYTES = 16;
inline constexpr std::size_t ARIA_256_KEY_LENGTH_BYTES = 32;
inline constexpr std::size_t ARIA_256_IV_LENGTH_BYTES = 16;
inline constexpr std::size_t CIPHER_BLOCK_SIZE = 16;
// The largest piece handed to the provider's 32-bit lengths at once.
inline constexpr std::uint64_t MAX_PIECE_LENGTH = 2147483616;

class Cipher {
 public:
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;
  virtual ~Cipher() = default;

  // "aes-256-cbc" or "aria-256-cbc".
  virtual const char* getName() const = 0;
  virtual bool getUsePadding() const = 0;
  virtual bool isEncrypt() const = 0;
  virtual bool isDecrypt() const = 0;
  virtual std::size_t getKeyLength() const = 0;
  virtual std::size_t getIVLength() const = 0;
  virtual std::size_t getBlockSize() const = 0;
  virtual const Buffer& getKey() const = 0;
  virtual const Buffer& getIV() const = 0;

  // A new key (32 bytes) or IV (16 bytes): the next message starts with it.
  virtual void setKey(const void* key, std::size_t length) = 0;
  virtual void setIV(const void* iv, std::size_t length) = 0;
  // A piece of the message into `output` of `outputSize` bytes; `written`
  // tells how many were written.
  virtual void update(const void* input, std::uint64_t inputLength, void* output,
                      std::uint64_t outputSize, std::uint64_t& written) = 0;
  // Ends the message (padding, or its check and removal); returns the bytes
  // produced over the object's life.
  virtual std::uint64_t final(void* output, std::uint32_t outputSize, std::uint64_t& written) = 0;
  // One whole message.
  virtual void processAll(const void* input, std::uint64_t inputLength, void* output,
                          std::uint64_t outputSize, std::uint64_t& written) = 0;

 protected:
  Cipher() = default;
};

namespace impl {

// What an algorithm's cipher classes share: the fields, the checks and the
// algorithms of setKey, setIV, update, final and processAll, over the
// provider operations of `Family` (impl/cipher_families.h).
template <class Family>
class SymmetricCipher : public Cipher {
 public:
  using Context = typename Family::Context;

  ~SymmetricCipher() override;

  const char* getName() const override { return Family::name; }
  bool getUsePadding() const override { return usePadding_ != 0; }
  bool isEncrypt() const override { return encrypt_; }
  bool isDecrypt() const override { return !encrypt_; }
  std::size_t getKeyLength() const override { return 32; }
  std::size_t getIVLength() const override { return 16; }
  std::size_t getBlockSize() const override { return CIPHER_BLOCK_SIZE; }
  const Buffer& getKey() const override { return key_; }
  const Buffer& getIV() const override { return iv_; }

  void setKey(const void* key, std::size_t length) override;
  void setIV(const void* iv, std::size_t length) override;
  void update(const void* input, std::uint64_t inputLength, void* output, std::uint64_t outputSize,
              std::uint64_t& written) override;
  std::uint64_t final(void* output, std::uint32_t outputSize, std::uint64_t& written) override;
  void processAll(const void* input, std::uint64_t inputLength, void* output,
                  std::uint64_t outputSize, std::uint64_t& written) override;

 protected:
  // Checks the lengths, creates the provider context and stores key and IV;
  // the direction classes then call initialize.
  SymmetricCipher(Provider::Provider& provider, bool encrypt, const void* key,
                  std::size_t keyLength, const void* iv, std::size_t ivLength,
                  std::int32_t usePadding);
  // Initialises the provider context for the direction with key, IV and
  // padding.
  void initialize();

 private:
  void checkOutputSpace(std::uint64_t inputLength, std::uint64_t outputSize) const;
  void restartIfNeeded();
  void requireInitialized() const;

  Context context_ = nullptr;
  Provider::Provider* provider_;  // not owned
  bool m_isInitialized = false;
  bool needsReset_ = false;  // the previous message ended: the next use restarts
  FixedSizeBuffer<32, true> key_;
  FixedSizeBuffer<16, false> iv_;
  std::int32_t usePadding_;
  std::uint64_t inputLengthTotal_ = 0;
  std::uint64_t outputLengthTotal_ = 0;
  bool encrypt_;
};

extern template class SymmetricCipher<AESFamily>;
extern template class SymmetricCipher<ARIAFamily>;

}  // namespace impl

// AES-256-CBC; encryption only.
class CipherAES256 : public impl::SymmetricCipher<impl::AESFamily> {
 protected:
  using SymmetricCipher::SymmetricCipher;
};

class CipherAES256Encrypt final : public CipherAES256 {
 public:
  CipherAES256Encrypt(Provider::Provider& provider, const void* key, std::size_t keyLength,
                      const void* iv, std::size_t ivLength, std::int32_t usePadding)
      : CipherAES256(provider, true, key, keyLength, iv, ivLength, usePadding) {
    initialize();
  }
};

// ARIA-256-CBC.
class CipherARIA256 : public impl::SymmetricCipher<impl::ARIAFamily> {
 protected:
  using SymmetricCipher::SymmetricCipher;
};

class CipherARIA256Encrypt final : public CipherARIA256 {
 public:
  CipherARIA256Encrypt(Provider::Provider& provider, const void* key, std::size_t keyLength,
                       const void* iv, std::size_t ivLength, std::int32_t usePadding)
      : CipherARIA256(provider, true, key, keyLength, iv, ivLength, usePadding) {
    initialize();
  }
};

class CipherARIA256Decrypt final : public CipherARIA256 {
 public:
  CipherARIA256Decrypt(Provider::Provider& provider, const void* key, std::size_t keyLength,
                       const void* iv, std::size_t ivLength, std::int32_t usePadding)
      : CipherARIA256(provider, false, key, keyLength, iv, ivLength, usePadding) {
    initialize();
  }
};

}  // namespace Crypto::Ciphers
