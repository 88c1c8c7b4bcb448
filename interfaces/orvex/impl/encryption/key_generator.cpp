#include "interfaces/orvex/impl/encryption/key_generator.h"

#include <cstring>
#include <string_view>

#include "crypto/shared/ciphers/cipher_rsa.h"
#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/base64.h"
#include "crypto/shared/provider/provider.h"
#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/keystore/client_encryption_utils.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"

namespace ORVEX::ClientEncryption {
namespace {

constexpr const char* PRIVATE_BEGIN = "-----BEGIN PRIVATE KEY-----";
constexpr const char* PRIVATE_END = "-----END PRIVATE KEY-----";
constexpr const char* PUBLIC_BEGIN = "-----BEGIN PUBLIC KEY-----";
constexpr const char* PUBLIC_END = "-----END PUBLIC KEY-----";

// A text that may hold key material: wiped when it goes.
struct SecretString {
  explicit SecretString(zqtc::allocator& a) : text(a) {}
  ~SecretString() {
    if (!text.empty()) Crypto::wipeMemory(text.begin(), text.size());
  }
  zqtc::string text;
};

// `text` with its zero in a new block of `a`.
Conversion::OwnedBytes ownedText(const zqtc::string& text, zqtc::allocator& a, std::size_t& length) {
  Conversion::OwnedBytes out;
  if (!out.allocate(a, text.size() + 1)) zqtc::raise_exception(zqtc::bad_alloc(__FILE__, __LINE__, false));
  std::memcpy(out.block(), text.c_str(), text.size() + 1);
  length = text.size();
  return out;
}

void armour(const std::uint8_t* der, std::size_t length, std::int32_t part, zqtc::string& pem, zqtc::allocator& a) {
  SecretString base64(a);
  Crypto::Primitive::Base64::encode(der, length, base64.text);
  pem.assign(part == KEY_PART_PRIVATE ? PRIVATE_BEGIN : PUBLIC_BEGIN);
  pem.append("\n");
  pem.append(base64.text);
  pem.append("\n");
  pem.append(part == KEY_PART_PRIVATE ? PRIVATE_END : PUBLIC_END);
  pem.append("\n");
}

// Removes every occurrence of `item`, searching from the start again each
// time.
void removeAll(zqtc::string& text, std::string_view item) {
  for (;;) {
    const std::string_view view(text.data(), text.size());
    const std::size_t at = view.find(item);
    if (at == std::string_view::npos) return;
    text.erase(at, item.size());
  }
}

std::uint8_t* exportKey(Crypto::CipherRSA& rsa, bool privateKey, zqtc::allocator& a, std::size_t& length) {
  Crypto::DynamicBuffer der(a);
  privateKey ? rsa.exportPrivateKey(2, der) : rsa.exportPublicKey(2, der);
  // The export ends in one zero byte that is not part of the DER.
  std::size_t n = der.size();
  if (n > 0 && der.data()[n - 1] == 0) --n;
  length = 0;
  if (n == 0) return nullptr;
  zqtc::string pem(a);
  armour(der.data(), n, privateKey ? KEY_PART_PRIVATE : KEY_PART_PUBLIC, pem, a);
  std::uint8_t* copy = copyBytes(a, pem.data(), pem.size());
  if (!pem.empty()) Crypto::wipeMemory(pem.begin(), pem.size());
  if (copy == nullptr) zqtc::raise_exception(zqtc::bad_alloc(__FILE__, __LINE__, false));
  length = pem.size();
  return copy;
}

}  // namespace

CipherKeyHandle KeyGenerator::generateSymmetricKey(std::int32_t algorithm, zqtc::allocator& a,
                                                   const EncryptionItem& item) {
  try {
    Crypto::Provider::Provider* provider = ClientEncryptionUtils::getCryptoProvider(a);
    if (algorithm != ALGORITHM_AES_256_CBC && algorithm != ALGORITHM_ARIA_256_CBC) {
      item.setRuntimeError(RuntimeError::UNKNOWN_KEY_ALGORITHM);
      return {};
    }
    auto* bytes = static_cast<std::uint8_t*>(zqtc::allocator::allocate(a, 32));
    try {
      provider->getRandomBytes(bytes, 32);
    } catch (...) {
      Crypto::wipeMemory(bytes, 32);
      zqtc::allocator::deallocate(a, bytes);
      throw;
    }
    return CipherKeyHandle::adopt(zqtc::new_object<CipherKey>(a, a, bytes, 32));
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    item.error().addMemoryAllocationFailed(32);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    item.setRuntimeError(RuntimeError::COLUMN_KEY_CREATION_FAILED);
  }
  return {};
}

RSAKeyPairHandle KeyGenerator::generateAsymmetricKeypair(std::int32_t algorithm, zqtc::allocator& a,
                                                         const EncryptionItem& item) {
  if (algorithm != ALGORITHM_RSA_OAEP_2048) {
    item.setRuntimeError(RuntimeError::UNKNOWN_KEY_ALGORITHM);
    return {};
  }
  Crypto::Provider::Provider* provider = nullptr;
  try {
    provider = ClientEncryptionUtils::getCryptoProvider(a);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    item.setRuntimeError(RuntimeError::CRYPTO_LIBRARY_NOT_INITIALIZED);
    return {};
  }
  std::uint8_t* publicKey = nullptr;
  std::uint8_t* privateKey = nullptr;
  std::size_t publicLength = 0;
  std::size_t privateLength = 0;
  try {
    Crypto::CipherRSA rsa(*provider);
    rsa.generateKeyPair(2048);
    publicKey = exportKey(rsa, false, a, publicLength);
    if (publicKey == nullptr) {
      item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
      return {};
    }
    privateKey = exportKey(rsa, true, a, privateLength);
    if (privateKey == nullptr) {
      OwnedKeyBytes drop(a, publicKey, publicLength);
      item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
      return {};
    }
    // The pair takes both texts over, also when its construction fails.
    std::uint8_t* p = publicKey;
    std::uint8_t* q = privateKey;
    publicKey = privateKey = nullptr;
    return RSAKeyPairHandle::adopt(zqtc::new_object<RSAKeyPair>(a, a, p, publicLength, q, privateLength));
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    item.error().addMemoryAllocationFailed(publicLength + privateLength);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
  }
  if (publicKey != nullptr) OwnedKeyBytes drop(a, publicKey, publicLength);
  if (privateKey != nullptr) OwnedKeyBytes drop(a, privateKey, privateLength);
  return {};
}

Conversion::OwnedBytes KeyGenerator::createEncodedKey(std::int32_t algorithm, const std::uint8_t* key,
                                                      std::size_t length, std::size_t& textLength,
                                                      const EncryptionItem& item, std::int32_t part) {
  textLength = 0;
  if (key == nullptr || length == 0) {
    item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
    return {};
  }
  zqtc::allocator& a = item.allocator();
  try {
    SecretString text(a);
    if (algorithm == ALGORITHM_AES_256_CBC || algorithm == ALGORITHM_ARIA_256_CBC) {
      Crypto::Primitive::Base64::encode(key, length, text.text);
    } else if (algorithm == ALGORITHM_RSA_OAEP_2048) {
      if (part != KEY_PART_PRIVATE && part != KEY_PART_PUBLIC) {
        item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
        return {};
      }
      armour(key, length, part, text.text, a);
    } else {
      item.setRuntimeError(RuntimeError::UNKNOWN_KEY_ALGORITHM);
      return {};
    }
    return ownedText(text.text, a, textLength);
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    textLength = 0;
    item.error().addMemoryAllocationFailed(length * 2);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    textLength = 0;
    item.setRuntimeError(RuntimeError::UNKNOWN_KEY_ALGORITHM);
  }
  return {};
}

Conversion::OwnedBytes KeyGenerator::getRawKeyBytesFromPemEncodedKey(std::int32_t algorithm, const char* text,
                                                                     std::size_t length, std::size_t& byteLength,
                                                                     const EncryptionItem& item,
                                                                     std::int32_t part) {
  if (text == nullptr || length == 0) {
    item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
    return {};
  }
  byteLength = 0;
  if (algorithm != ALGORITHM_RSA_OAEP_2048) {
    item.setRuntimeError(RuntimeError::UNKNOWN_KEY_ALGORITHM);
    return {};
  }
  zqtc::allocator& a = item.allocator();
  try {
    SecretString working(a);
    working.text.assign(text, length - 1);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (part == KEY_PART_PRIVATE) {
      begin = PRIVATE_BEGIN;
      end = PRIVATE_END;
    } else if (part == KEY_PART_PUBLIC) {
      begin = PUBLIC_BEGIN;
      end = PUBLIC_END;
    } else {
      item.setRuntimeError(RuntimeError::CLIENT_KEYPAIR_CREATION_FAILED);
      return {};
    }
    for (std::string_view item_ : {std::string_view(begin), std::string_view(end), std::string_view("\n"),
                                   std::string_view("\r"), std::string_view("\t"), std::string_view(" ")}) {
      removeAll(working.text, item_);
    }
    Crypto::DynamicBuffer der(a);
    Crypto::Primitive::Base64::decodeToBuffer(working.text.data(), working.text.size(), der, false);
    if (der.size() == 0) {
      item.setRuntimeError(RuntimeError::COLUMN_KEY_CREATION_FAILED);
      return {};
    }
    Conversion::OwnedBytes out;
    if (!out.allocate(a, der.size())) zqtc::raise_exception(zqtc::bad_alloc(__FILE__, __LINE__, false));
    std::memcpy(out.block(), der.data(), der.size());
    byteLength = der.size();
    return out;
  } catch (const zqtc::bad_alloc& e) {
    e.set_handled();
    byteLength = 0;
    item.error().addMemoryAllocationFailed(length);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    byteLength = 0;
    item.setRuntimeError(RuntimeError::UNKNOWN_KEY_ALGORITHM);
  }
  return {};
}

}  // namespace ORVEX::ClientEncryption
