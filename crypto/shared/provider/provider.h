// Crypto::Provider::Provider: the one interface behind which every piece of
// cryptography that is not computed in-house runs (hashes, AES-256-CBC,
// the named ciphers, RSA, key derivation, random bytes, certificate
// parsing and the provider's certificate store), and the process-wide
// choice of the provider that serves it.
//
// Rules every provider keeps:
// * Failures are exceptions: zqtc::runtime_error naming the failed step,
//   zqtc::bad_alloc when the platform or library is out of memory, an
//   assertion failure for a null context where one is required. Operations a
//   provider lacks raise zqtc::runtime_error "not implemented"; callers with
//   an in-house fallback (PBKDF2) catch exactly that. Only the base class's
//   updateHash and finalHash trace and return instead.
// * Contexts are opaque: the provider allocates each kind on its own
//   allocator and frees it in the matching release operation. Operations
//   that may create, replace or free a context take the caller's context
//   variable by reference; null stands for no context. A context is used by
//   one thread at a time and never after its release.
// * Providers keep no per-call state outside the contexts: one provider may
//   serve several threads at once. There is at most one provider per type
//   in a process, created on first request by getInstance and never
//   destroyed before the process ends; callers keep plain pointers to it.
// * Lengths are bytes.
//
// The library crypto_provider (crypto/shared/provider/ (with vaultcore/ and mscrypto/), ssl/,
// configuration/, x509/) holds the provider interface and its singletons, the Vaultcore provider
// with the loader of the outside library, the Windows-style provider with its run-time table, SSL
// contexts, certificate and certificate store interfaces, the crypto configuration that chooses the
// provider (which in turn reads the configured choice: one layer), and the random fills of buffers
// that draw on the provider.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/provider/provider_types.h"
#include "zqt/base/allocator.h"

namespace zqtc {
template <class CharT, class Traits>
class basic_string;
template <class CharT>
struct char_traits;
template <class T>
class smartptr_handle;
}  // namespace zqtc

namespace Crypto {
class Buffer;
namespace X509 {
class Certificate;
class CertificateStore;
}  // namespace X509
}  // namespace Crypto

namespace Crypto::Provider {

// Opaque contexts; each provider defines what stands behind them.
struct HashContextData;
struct AESContextData;
struct CipherContextData;
struct RSAContextData;
using HashContext = HashContextData*;
using AESContext = AESContextData*;
using CipherContext = CipherContextData*;
using RSAContext = RSAContextData*;

class Provider {
 public:
  using string = zqtc::basic_string<char, zqtc::char_traits<char>>;
  using CertificateHandle = zqtc::smartptr_handle<X509::Certificate>;
  using CertificateStoreHandle = zqtc::smartptr_handle<X509::CertificateStore>;

  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  virtual ~Provider();

  // ---- The provider itself ----

  // True when the provider can work (its platform functions or its library
  // are loaded). Callers test it before relying on a provider.
  virtual bool isAvailable() = 0;
  // Type::MSCrypto or Type::Vaultcore.
  virtual Type getType() const = 0;
  // The file name of the library in use and its key-file directory; null
  // for a provider without a library. Owned by the provider.
  virtual const char* getLibraryName() const = 0;
  virtual const char* getLibraryDirectory() const = 0;
  // The library's version; base class: null.
  virtual const char* getLibraryVersion() const;
  // The version of the FIPS 140-2 kernel in use, empty with FIPS off; base
  // class: null.
  virtual const char* getFipsKernelVersion() const;

  // ---- Hashes ----
  // The base class computes MD5, SHA-1 and SHA-256 in-house: the context is
  // an in-house hash object on the provider's allocator.

  // Creates and starts a hash context for `type` in `context` (which must
  // hold none). Base class: an unknown type traces "Unknown Hash Type" at
  // error level and leaves `context` null without raising.
  virtual void initHash(HashContext& context, HashType type);
  // Feeds `length` bytes. Base class: a null context only traces "Wrong
  // Parameters: Context is NULL".
  virtual void updateHash(HashContext context, const void* data, std::size_t length);
  // Writes the digest into `output` of `outputLength` bytes (getHashLength
  // bytes are needed). Base class: a null context or output or a zero
  // length only traces "Wrong Parameters".
  virtual void finalHash(HashContext context, void* output, std::size_t outputLength);
  // Frees the context and sets `context` to null; null: nothing.
  virtual void releaseHash(HashContext& context);
  // The digest length of the context's algorithm; 0 for a null context.
  virtual std::size_t getHashLength(HashContext context) const;

  // ---- Certificates ----

  // The certificate encoded in the `length` bytes at `encoded`, or an empty
  // handle when they cannot be parsed.
  virtual void parseCertificate(CertificateHandle& certificate, const void* encoded,
                                std::uint32_t length) = 0;
  // A counted reference to the provider's certificate store.
  virtual void getCertificateStore(CertificateStoreHandle& store) = 0;
  // Drops the store the provider holds, so that the next getCertificateStore
  // builds it anew; base class: nothing.
  virtual void releaseCertificateStore();

  // ---- AES-256-CBC (32-byte key, 16-byte IV) ----
  // Output lengths are in/out: the space on entry, the bytes written on
  // return.

  virtual void createAESContext(AESContext& context) = 0;
  virtual void releaseAESContext(AESContext& context) = 0;
  // A new IV for the next message.
  virtual void setAESEncryptIV(AESContext& context, const std::uint8_t* iv) = 0;
  virtual void setAESDecryptIV(AESContext& context, const std::uint8_t* iv) = 0;
  // A whole message: update, then final.
  virtual void aesEncrypt(AESContext context, const void* input, std::uint32_t inputLength,
                          void* output, std::uint32_t& outputLength) = 0;
  // Prepares encryption; `cipherName` must be "aes-256-cbc".
  virtual void aesEncryptInit(AESContext& context, const char* cipherName, const std::uint8_t* key,
                              const std::uint8_t* iv, bool padding) = 0;
  // aesEncryptInit again with "aes-256-cbc" and the context's padding flag.
  virtual void aesEncryptReset(AESContext& context, const std::uint8_t* key,
                               const std::uint8_t* iv) = 0;
  // Encrypts whole blocks and keeps the remainder for the next call.
  virtual void aesEncryptUpdate(AESContext context, const void* input, std::uint32_t inputLength,
                                void* output, std::uint32_t& outputLength) = 0;
  // Pads (with the padding flag) and writes the last block.
  virtual void aesEncryptFinal(AESContext& context, void* output, std::uint32_t& outputLength) = 0;
  // Decryption, as the encryption operations; the final step checks and
  // removes the padding.
  virtual void aesDecrypt(AESContext context, const void* input, std::uint32_t inputLength,
                          void* output, std::uint32_t& outputLength) = 0;
  virtual void aesDecryptInit(AESContext& context, const char* cipherName, const std::uint8_t* key,
                              const std::uint8_t* iv, bool padding) = 0;
  virtual void aesDecryptReset(AESContext& context, const std::uint8_t* key,
                               const std::uint8_t* iv) = 0;
  virtual void aesDecryptUpdate(AESContext context, const void* input, std::uint32_t inputLength,
                                void* output, std::uint32_t& outputLength) = 0;
  virtual void aesDecryptFinal(AESContext& context, void* output, std::uint32_t& outputLength) = 0;

  // ---- Named ciphers (only "aria-256-cbc": 32-byte key, 16-byte IV) ----

  virtual void createCipherContext(CipherContext& context) = 0;
  // Frees the context and everything it holds; `context` becomes null.
  virtual void cleanupCipher(CipherContext& context) = 0;
  // A new IV of the context's IV length.
  virtual void setEncryptIV(CipherContext& context, const std::uint8_t* iv) = 0;
  virtual void setDecryptIV(CipherContext& context, const std::uint8_t* iv) = 0;
  virtual void encrypt(CipherContext context, const void* input, std::uint32_t inputLength,
                       void* output, std::uint32_t& outputLength) = 0;
  virtual void encryptInit(CipherContext& context, const char* cipherName, const std::uint8_t* key,
                           const std::uint8_t* iv, bool padding) = 0;
  virtual void encryptReset(CipherContext& context, const std::uint8_t* key,
                            const std::uint8_t* iv) = 0;
  virtual void encryptUpdate(CipherContext context, const void* input, std::uint32_t inputLength,
                             void* output, std::uint32_t& outputLength) = 0;
  virtual void encryptFinal(CipherContext& context, void* output, std::uint32_t& outputLength) = 0;
  virtual void decrypt(CipherContext context, const void* input, std::uint32_t inputLength,
                       void* output, std::uint32_t& outputLength) = 0;
  virtual void decryptInit(CipherContext& context, const char* cipherName, const std::uint8_t* key,
                           const std::uint8_t* iv, bool padding) = 0;
  virtual void decryptReset(CipherContext& context, const std::uint8_t* key,
                            const std::uint8_t* iv) = 0;
  virtual void decryptUpdate(CipherContext context, const void* input, std::uint32_t inputLength,
                             void* output, std::uint32_t& outputLength) = 0;
  virtual void decryptFinal(CipherContext& context, void* output, std::uint32_t& outputLength) = 0;

  // ---- RSA ----

  // An empty RSA context.
  virtual void createRSAContext(RSAContext& context) = 0;
  // Frees keys and context; `context` becomes null.
  virtual void cleanupRSA(RSAContext& context) = 0;
  // RSA-OAEP with the public key, and its inverse with the private key.
  virtual void rsaEncrypt(RSAContext& context, const void* input, std::uint64_t inputLength,
                          void* output, std::uint64_t& outputLength) = 0;
  virtual void rsaDecrypt(RSAContext& context, const void* input, std::uint64_t inputLength,
                          void* output, std::uint64_t& outputLength) = 0;
  // Signs with the private key; checks a signature with the public key.
  virtual void rsaSign(RSAContext& context, HashType hash, const void* data, std::uint64_t length,
                       void* signature, std::uint64_t& signatureLength) = 0;
  virtual bool rsaVerify(RSAContext& context, HashType hash, const void* data, std::uint64_t length,
                         const void* signature, std::uint64_t signatureLength) = 0;
  // Replaces any keys by a new pair (creating the context when null).
  virtual void rsaGenerateKeyPair(RSAContext& context, std::uint32_t bits) = 0;
  // Writes the key blob in the provider's `format` (1, 2 or 3).
  virtual void rsaExportPublicKey(RSAContext& context, std::int32_t format, void* output,
                                  std::uint64_t& outputLength) = 0;
  virtual void rsaExportPrivateKey(RSAContext& context, std::int32_t format, void* output,
                                   std::uint64_t& outputLength) = 0;
  // Replaces the keys by the imported one (creating the context when null).
  virtual void rsaImportPrivateKey(RSAContext& context, const void* blob, std::uint32_t length) = 0;
  virtual void rsaImportPublicKey(RSAContext& context, const void* blob, std::uint32_t length) = 0;
  // Key sizes as the library reports them; 0 without such a key.
  virtual std::uint64_t rsaGetPublicKeySize(RSAContext context) = 0;
  virtual std::uint64_t rsaGetPrivateKeySize(RSAContext context) = 0;
  // Checks that the loaded keys work; failure is an exception.
  virtual void rsaValidateKeyPair(RSAContext& context) = 0;

  // ---- Key derivation and random bytes ----

  // Derives `keyLength` bytes from `passPhrase` (NUL-terminated) and the
  // `inputLength` bytes at `input` into `output` (resized to `keyLength`,
  // filled, its used size set).
  virtual void deriveKey(const char* passPhrase, KDFType kdf, std::uint32_t keyLength,
                         const void* input, std::uint32_t inputLength, Buffer& output) = 0;
  // PBKDF2 with HMAC-SHA256: `output` is resized to `outputLength`, filled
  // and its used size set.
  virtual void deriveKeyPBKDF2(const string& password, const Buffer& salt,
                               std::uint64_t outputLength, std::uint64_t iterationCount,
                               Buffer& output) = 0;
  // Fills `length` bytes at `destination`; never reports failure by a
  // result, always by an exception.
  virtual void getRandomBytes(void* destination, std::uint64_t length) = 0;
  // The text of the library's last error; base class: null.
  virtual const char* getLastErrorText() const;

  // ---- The process's providers ----

  // The provider of `type`, created on the first request for it (on the
  // crypto allocator, under the provider lock, so that concurrent first
  // requests make one). Types other than MSCrypto and Vaultcore trace
  // "Wrong Provider" at error level and give null; a type whose provider
  // this library does not carry (provider_makers.h) gives null with a
  // warning. A provider whose construction fails stores nothing and the
  // exception passes to the caller.
  static Provider* getInstance(Type type);
  // The provider of the process crypto configuration's type (creating that
  // configuration when needed).
  static Provider* getConfiguredInstance();

  // The allocator the provider lives on; contexts and results come from it.
  zqtc::allocator& getAllocator() const noexcept { return allocator_; }

 protected:
  explicit Provider(zqtc::allocator& a) noexcept : allocator_(a) {}

 private:
  zqtc::allocator& allocator_;
};

}  // namespace Crypto::Provider
