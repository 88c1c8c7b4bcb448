// The provider operations of the two algorithms of the symmetric cipher
// classes (cipher.h), by direction: one struct per algorithm with the
// context type, the names the assertions use, and each step.
#pragma once

#include <cstdint>

#include "crypto/shared/provider/provider.h"

namespace Crypto::Ciphers::impl {

struct AESFamily {
  using Context = Provider::AESContext;
  static constexpr const char* name = "aes-256-cbc";
  static constexpr const char* keyCondition = "keyLen == AES_256_KEY_LENGTH_BYTES";
  static constexpr const char* ivCondition = "ivLen == AES_256_IV_LENGTH_BYTES";

  static void create(Provider::Provider& p, Context& c) { p.createAESContext(c); }
  static void release(Provider::Provider& p, Context& c) { p.releaseAESContext(c); }
  static void init(Provider::Provider& p, Context& c, bool, const std::uint8_t* key,
                   const std::uint8_t* iv, bool padding) {
    p.aesEncryptInit(c, name, key, iv, padding);
  }
  static void reset(Provider::Provider& p, Context& c, bool, const std::uint8_t* key,
                    const std::uint8_t* iv) {
    p.aesEncryptReset(c, key, iv);
  }
  static void newIV(Provider::Provider& p, Context& c, bool, const std::uint8_t* iv) {
    p.setAESEncryptIV(c, iv);
  }
  static void whole(Provider::Provider& p, Context c, bool, const void* in, std::uint32_t length,
                    void* out, std::uint32_t& space) {
    p.aesEncrypt(c, in, length, out, space);
  }
  static void piece(Provider::Provider& p, Context c, bool, const void* in, std::uint32_t length,
                    void* out, std::uint32_t& space) {
    p.aesEncryptUpdate(c, in, length, out, space);
  }
  static void end(Provider::Provider& p, Context& c, bool, void* out, std::uint32_t& space) {
    p.aesEncryptFinal(c, out, space);
  }
};

struct ARIAFamily {
  using Context = Provider::CipherContext;
  static constexpr const char* name = "aria-256-cbc";
  static constexpr const char* keyCondition = "keyLen == ARIA_256_KEY_LENGTH_BYTES";
  static constexpr const char* ivCondition = "ivLen == ARIA_256_IV_LENGTH_BYTES";

  static void create(Provider::Provider& p, Context& c) { p.createCipherContext(c); }
  static void release(Provider::Provider& p, Context& c) { p.cleanupCipher(c); }
  static void init(Provider::Provider& p, Context& c, bool encrypt, const std::uint8_t* key,
                   const std::uint8_t* iv, bool padding) {
    encrypt ? p.encryptInit(c, name, key, iv, padding) : p.decryptInit(c, name, key, iv, padding);
  }
  static void reset(Provider::Provider& p, Context& c, bool encrypt, const std::uint8_t* key,
                    const std::uint8_t* iv) {
    encrypt ? p.encryptReset(c, key, iv) : p.decryptReset(c, key, iv);
  }
  static void newIV(Provider::Provider& p, Context& c, bool encrypt, const std::uint8_t* iv) {
    encrypt ? p.setEncryptIV(c, iv) : p.setDecryptIV(c, iv);
  }
  static void whole(Provider::Provider& p, Context c, bool encrypt, const void* in,
                    std::uint32_t length, void* out, std::uint32_t& space) {
    encrypt ? p.encrypt(c, in, length, out, space) : p.decrypt(c, in, length, out, space);
  }
  static void piece(Provider::Provider& p, Context c, bool encrypt, const void* in,
                    std::uint32_t length, void* out, std::uint32_t& space) {
    encrypt ? p.encryptUpdate(c, in, length, out, space)
            : p.decryptUpdate(c, in, length, out, space);
  }
  static void end(Provider::Provider& p, Context& c, bool encrypt, void* out,
                  std::uint32_t& space) {
    encrypt ? p.encryptFinal(c, out, space) : p.decryptFinal(c, out, space);
  }
};

}  // namespace Crypto::Ciphers::impl
