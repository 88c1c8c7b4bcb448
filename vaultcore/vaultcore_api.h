// The binary interface of Vaultcore, the cryptographic library that the
// crypto provider loads by file name at run time (docs/vaultcore.md).
//
// Rules this interface keeps:
// * Every exported entry has C linkage and a name from VAULTCORE_EXPORTS
//   below; the loader looks them up by these names in this order, and the
//   library exports exactly these (and nothing else).
// * Lifecycle, property, key-file, trace and AES entries return 0 on
//   success; the TLS start-up returns 1 on success; the certificate decoder
//   returns 0, VC_CERT_NOMEM (4) or another positive code. Factory and
//   object operations of the crypto interface return a non-negative value on
//   success and one of the negative VC_E_ codes on failure.
// * A failing entry leaves its code and a text in the calling thread's last
//   error (tessancr_get_last_error, tessancr_get_error_text).
// * Lengths marked in/out hold the space offered on entry and the bytes
//   written on return; nothing is written beyond the space offered.
// * Objects are released by their own release operation; release of null
//   succeeds. Secret bytes (keys, key schedules, derived bytes, decrypted
//   work areas) are wiped before their memory goes back.
// * The factory and the library may be used by several threads at once; an
//   object belongs to one thread at a time.
#pragma once

#include <cstdint>

namespace vaultcore {

// ---- Result codes ----

inline constexpr std::int32_t VC_OK = 0;
// Negative failures of the factory and object operations (and of the
// lifecycle entries where they fail).
inline constexpr std::int32_t VC_E_FAILURE = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t VC_E_NOMEM = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t VC_E_INVALID_ARGUMENT = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t VC_E_BUFFER_TOO_SMALL = static_cast<std::int32_t>(0x80000004u);
inline constexpr std::int32_t VC_E_NOT_SUPPORTED = static_cast<std::int32_t>(0x80000005u);
// A signature that does not verify: no error, the answer "no".
inline constexpr std::int32_t VC_E_VERIFY_MISMATCH = static_cast<std::int32_t>(0x80000006u);
// Input that does not decrypt or decode (bad padding, not a key).
inline constexpr std::int32_t VC_E_BAD_DATA = static_cast<std::int32_t>(0x80000007u);
// A call out of order (no key or IV yet, data after the end of a message).
inline constexpr std::int32_t VC_E_STATE = static_cast<std::int32_t>(0x80000008u);
inline constexpr std::int32_t VC_E_NOT_INITIALIZED = static_cast<std::int32_t>(0x80000009u);
// tessancr_init: the FIPS 140-2 kernel was requested and cannot be started.
inline constexpr std::int32_t VC_E_FIPS_REFUSED = static_cast<std::int32_t>(0x8000000Au);
inline constexpr std::int32_t VC_E_NO_KEY = static_cast<std::int32_t>(0x8000000Bu);
inline constexpr std::int32_t VC_E_UNKNOWN_NAME = static_cast<std::int32_t>(0x8000000Cu);

// tessansecu_decode_cert.
inline constexpr std::int32_t VC_CERT_OK = 0;
inline constexpr std::int32_t VC_CERT_BAD_ENCODING = 2;
inline constexpr std::int32_t VC_CERT_INVALID_ARGUMENT = 3;
inline constexpr std::int32_t VC_CERT_NOMEM = 4;

// tessanssl_startup.
inline constexpr std::int32_t VC_TLS_STARTED = 1;

// Parts of a certificate name (tessansecu_dn_get_subject, _issuer).
inline constexpr std::int32_t VC_DN_TEXT = 0;
inline constexpr std::int32_t VC_DN_COMMON_NAME = 1;

// Kinds of certificate in a PSE.
inline constexpr std::int32_t VC_PSE_OWN = 0;
inline constexpr std::int32_t VC_PSE_CHAIN = 1;
inline constexpr std::int32_t VC_PSE_TRUSTED = 2;

// TLS roles, versions and verification.
inline constexpr std::int32_t VC_TLS_CLIENT = 0;
inline constexpr std::int32_t VC_TLS_SERVER = 1;
inline constexpr std::int32_t VC_TLS_EITHER = 2;  // connections of both sides
inline constexpr std::int32_t VC_TLS_1_2 = 3;
inline constexpr std::int32_t VC_TLS_1_3 = 4;
inline constexpr std::int32_t VC_VERIFY_NONE = 0;
inline constexpr std::int32_t VC_VERIFY_PEER = 3;

// What a TLS step's result below 1 means (tessanssl_conn_get_state).
// How a server connection's virtual hosts took the name the client asked
// for (tessanssl_conn_get_session).
inline constexpr std::int32_t VC_SNI_OFF = 0;         // no virtual hosts
inline constexpr std::int32_t VC_SNI_NO_NAME = 1;     // the client asked for none
inline constexpr std::int32_t VC_SNI_MATCH = 2;       // a virtual host answers
inline constexpr std::int32_t VC_SNI_NO_MATCH = 3;    // nobody answers
inline constexpr std::int32_t VC_SNI_DEFAULT = 4;     // no match, the default context answers

inline constexpr std::int32_t VC_IO_NONE = 0;
inline constexpr std::int32_t VC_IO_LOST = 1;          // the connection ended without notice
inline constexpr std::int32_t VC_IO_CLOSE_NOTIFY = 2;  // the peer's close notification
inline constexpr std::int32_t VC_IO_WANT_READ = 4;
inline constexpr std::int32_t VC_IO_WANT_WRITE = 5;
inline constexpr std::int32_t VC_IO_FAILED = 6;  // the text is in the last error

// The last error of a handshake step that failed because of a certificate
// (VC_IO_FAILED); any other failed step leaves VC_E_FAILURE.
// The peer's chain does not lead to a trusted certificate (unknown CA,
// self-signed, an issuer missing).
inline constexpr std::int32_t VC_TLS_CERT_UNTRUSTED = 536875076;
// A certificate of the peer's chain is expired or not yet valid.
inline constexpr std::int32_t VC_TLS_CERT_EXPIRED = 536875077;
// The peer's chain does not verify for another reason (a signature, a
// purpose, a constraint).
inline constexpr std::int32_t VC_TLS_CERT_REJECTED = 536875078;
// A certificate is required and the peer sent none.
inline constexpr std::int32_t VC_TLS_CERT_MISSING = 536872220;
// The peer refused our certificate (its alert).
inline constexpr std::int32_t VC_TLS_CERT_REFUSED = 536872221;

// tessancr_aes_init modes. CLEAR wipes an area set up before and frees what
// it holds; key and key size are then ignored.
inline constexpr std::int32_t VC_AES_CLEAR = 0;
inline constexpr std::int32_t VC_AES_CBC_ENCRYPT = 1;
inline constexpr std::int32_t VC_AES_CBC_DECRYPT = 2;
// The caller's area for one AES state.
inline constexpr std::uint32_t VC_AES_STATE_SIZE = 528;

// Results of the PSE commands (tessanssf_request_create and the other
// commands below it).
inline constexpr std::int32_t VC_CMD_OK = 0;
inline constexpr std::int32_t VC_CMD_USAGE = 1;  // an unknown option, a missing argument
inline constexpr std::int32_t VC_CMD_NOMEM = 4;
inline constexpr std::int32_t VC_CMD_PSE_NOT_FOUND = 23;
inline constexpr std::int32_t VC_CMD_PSE_NOT_USABLE = 24;  // not a PSE, not the user's own
inline constexpr std::int32_t VC_CMD_PIN_REQUIRED = 25;    // the PIN does not open the key
inline constexpr std::int32_t VC_CMD_FILE_WRITE = 35;
inline constexpr std::int32_t VC_CMD_NO_PRIVATE_KEY = 0x27;  // a PKCS #12 file without a key
inline constexpr std::int32_t VC_CMD_BAD_PKCS12 = 0x40;      // wrong password, damaged file
inline constexpr std::int32_t VC_CMD_NO_KEY = 0x41;  // the PSE has no key and own certificate
inline constexpr std::int32_t VC_CMD_FAILED = 0x60;  // OpenSSL refused
inline constexpr std::int32_t VC_CMD_OUTPUT_TOO_SMALL = 0x501;  // (code & 0xFF00) == 0x500
inline constexpr std::int32_t VC_CMD_FILE_EXISTS = 0xA00;
inline constexpr std::int32_t VC_CMD_INVALID_CHAIN = 0xC01;  // (code & 0xC00) == 0xC00

// Signature schemes of tessanssf_sign_data and tessanssf_verify_data.
inline constexpr const char* VC_SCHEME_PKCS1 = "PKCS1-V1.5";
inline constexpr const char* VC_SCHEME_DSA = "DSA";

// tessansecu_encode_cert formats.
inline constexpr std::int32_t VC_CERT_FORMAT_DER = 1;
inline constexpr std::int32_t VC_CERT_FORMAT_BASE64 = 2;

// RSA key blob formats (docs/vaultcore.md): PKCS #1 DER, the standard
// containers in DER (SubjectPublicKeyInfo, PKCS #8 PrivateKeyInfo), and
// those containers as PEM text. Imports accept each of them.
inline constexpr std::int32_t VC_KEY_FORMAT_PKCS1_DER = 1;
inline constexpr std::int32_t VC_KEY_FORMAT_DER = 2;
inline constexpr std::int32_t VC_KEY_FORMAT_PEM = 3;

// Property names.
inline constexpr const char* VC_PROPERTY_FIPS_ACTIVE = "FIPS_140_2_CRYPTO_KERNEL_ACTIVE";
inline constexpr const char* VC_PROPERTY_FIPS_VERSION = "FIPS_140_2_CRYPTO_KERNEL_VERSION";

// The name of the crypto interface in the function list.
inline constexpr const char* VC_CRYPTO_INTERFACE_NAME = "TESSANVCX_1";
// The function-list version this interface describes.
inline constexpr std::int32_t VC_FUNCTION_LIST_VERSION = 2;

// ---- Records ----

struct VcVersion {
  std::uint32_t size;  // sizeof(VcVersion)
  const char* name;    // "Vaultcore" and the version, e.g. "Vaultcore 1.0.0"
  std::int32_t major;
  std::int32_t minor;
  std::int32_t patch;
  const char* backend;  // the version text of the library underneath
};

// A (length, address) pair of the AES block calls.
struct VcData {
  std::uint32_t length;
  std::uint8_t* data;
};
struct VcConstData {
  std::uint32_t length;
  const std::uint8_t* data;
};

// Trace callbacks: the level the caller wants (1 error, 2 warning, 3 info,
// 5 debug), and one message with the library's part and function names.
using VcTraceLevelCallback = std::int32_t (*)();
using VcTraceCallback = std::int32_t (*)(std::int32_t level, const char* part1, const char* part2,
                                         const char* text);

// ---- Objects ----

struct VcCertificate;
struct VcPse;
struct VcTlsContext;
struct VcTlsConnection;
struct VcMemPipe;
struct VcVhosts;
struct VcxFactory;
struct VcxAlgParam;  // every parameter kind (hash, cipher, key pair, ...)
struct VcxHashCtx;
struct VcxSecretKey;
struct VcxCipherCtx;
struct VcxPrivateKey;
struct VcxPublicKey;
struct VcxEncryptionCtx;
struct VcxDecryptionCtx;
struct VcxSignatureCtx;
struct VcxVerificationCtx;
struct VcxKdfCtx;

// The crypto interface "TESSANVCX_1". Out parameters receive new objects
// that the caller releases.
struct VcxCryptoInterface {
  std::uint32_t size;  // sizeof(VcxCryptoInterface)

  std::int32_t (*createCryptFactory)(VcxFactory** factory);
  std::int32_t (*releaseFactory)(VcxFactory* factory);
  std::int32_t (*randomBytes)(VcxFactory* factory, void* buffer, std::uint64_t length);
  // Every parameter object, whatever its kind.
  std::int32_t (*releaseAlgParam)(VcxAlgParam* param);

  // Hashes: "MD5", "SHA1", "SHA256", "SHA384", "SHA512". getValue writes the
  // digest (length in/out) and leaves the context to be reset.
  std::int32_t (*createAlgParamHashByIdentifier)(VcxFactory* f, const char* name,
                                                 VcxAlgParam** param);
  std::int32_t (*createHashCtx)(VcxFactory* f, const VcxAlgParam* param, VcxHashCtx** ctx);
  std::int32_t (*hashMore)(VcxHashCtx* ctx, const void* data, std::uint64_t length);
  std::int32_t (*hashGetValue)(VcxHashCtx* ctx, void* digest, std::uint32_t* length);
  std::int32_t (*hashReset)(VcxHashCtx* ctx);
  std::int32_t (*releaseHashCtx)(VcxHashCtx* ctx);

  // Named ciphers: "ARIA256;CBC;PEM" (PKCS #7 padding) or "ARIA256;CBC;RAW"
  // (none). A message is all, or more ... end; after its end the context
  // takes data again once it has a new IV (cipherSetIV) or key.
  std::int32_t (*createAlgParamCipherByName)(VcxFactory* f, const char* name, VcxAlgParam** param);
  std::int32_t (*createSecretKeyByBlob)(VcxFactory* f, const VcxAlgParam* param, const void* bytes,
                                        std::uint32_t length, VcxSecretKey** key);
  std::int32_t (*secretKeyGetBits)(const VcxSecretKey* key, void* bytes, std::uint32_t* length);
  std::int32_t (*secretKeySetBits)(VcxSecretKey* key, const void* bytes, std::uint32_t length);
  std::int32_t (*releaseSecretKey)(VcxSecretKey* key);
  std::int32_t (*createCipherCtxEncryption)(VcxFactory* f, const VcxAlgParam* param,
                                            VcxCipherCtx** ctx);
  std::int32_t (*createCipherCtxDecryption)(VcxFactory* f, const VcxAlgParam* param,
                                            VcxCipherCtx** ctx);
  std::int32_t (*cipherSetKey)(VcxCipherCtx* ctx, const VcxSecretKey* key);
  std::int32_t (*cipherSetIV)(VcxCipherCtx* ctx, const void* iv, std::uint32_t length);
  std::int32_t (*cipherAll)(VcxCipherCtx* ctx, const void* input, std::uint32_t inputLength,
                            void* output, std::uint32_t* outputLength);
  std::int32_t (*cipherMore)(VcxCipherCtx* ctx, const void* input, std::uint32_t inputLength,
                             void* output, std::uint32_t* outputLength);
  std::int32_t (*cipherEnd)(VcxCipherCtx* ctx, void* output, std::uint32_t* outputLength);
  std::int32_t (*releaseCipherCtx)(VcxCipherCtx* ctx);

  // RSA keys. getSize gives the length of the longest blob the key exports
  // in any format, so that it serves as the space of an export.
  std::int32_t (*createAlgParamKeyPairRSA)(VcxFactory* f, std::uint32_t bits, VcxAlgParam** param);
  std::int32_t (*createKeyPair)(VcxFactory* f, const VcxAlgParam* param, VcxPrivateKey** privateKey,
                                VcxPublicKey** publicKey);
  std::int32_t (*importPrivateKey)(VcxFactory* f, const void* blob, std::uint32_t length,
                                   VcxPrivateKey** key);
  std::int32_t (*importPublicKey)(VcxFactory* f, const void* blob, std::uint32_t length,
                                  VcxPublicKey** key);
  std::int32_t (*privateKeyExportToBlob)(const VcxPrivateKey* key, std::int32_t format, void* blob,
                                         std::uint64_t* length);
  std::int32_t (*publicKeyExportToBlob)(const VcxPublicKey* key, std::int32_t format, void* blob,
                                        std::uint64_t* length);
  std::int32_t (*privateKeyGetSize)(const VcxPrivateKey* key, std::uint64_t* size);
  std::int32_t (*publicKeyGetSize)(const VcxPublicKey* key, std::uint64_t* size);
  std::int32_t (*releasePrivateKey)(VcxPrivateKey* key);
  std::int32_t (*releasePublicKey)(VcxPublicKey* key);

  // RSA encryption: "RSA" with "PKCS_EME_OAEP" (SHA-1, MGF1 with SHA-1, no
  // label: the defaults of PKCS #1).
  std::int32_t (*createAlgParamEncryptionByParams)(VcxFactory* f, const char* algorithm,
                                                   const char* scheme, VcxAlgParam** param);
  std::int32_t (*createEncryptionCtx)(VcxFactory* f, const VcxAlgParam* param,
                                      VcxEncryptionCtx** ctx);
  std::int32_t (*createDecryptionCtx)(VcxFactory* f, const VcxAlgParam* param,
                                      VcxDecryptionCtx** ctx);
  std::int32_t (*encryptionInit)(VcxEncryptionCtx* ctx, const VcxPublicKey* key);
  std::int32_t (*encryptionEncrypt)(VcxEncryptionCtx* ctx, const void* input,
                                    std::uint64_t inputLength, void* output,
                                    std::uint64_t* outputLength);
  std::int32_t (*decryptionInit)(VcxDecryptionCtx* ctx, const VcxPrivateKey* key);
  std::int32_t (*decryptionDecrypt)(VcxDecryptionCtx* ctx, const void* input,
                                    std::uint64_t inputLength, void* output,
                                    std::uint64_t* outputLength);
  std::int32_t (*releaseEncryptionCtx)(VcxEncryptionCtx* ctx);
  std::int32_t (*releaseDecryptionCtx)(VcxDecryptionCtx* ctx);

  // Signatures: "RSA", a hash name, "PKCS_BT_01" (PKCS #1 v1.5). verify
  // gives VC_OK or VC_E_VERIFY_MISMATCH for a well-formed call.
  std::int32_t (*createAlgParamSignatureByParams)(VcxFactory* f, const char* algorithm,
                                                  const char* hash, const char* scheme,
                                                  VcxAlgParam** param);
  std::int32_t (*createSignatureCtx)(VcxFactory* f, const VcxAlgParam* param,
                                     VcxSignatureCtx** ctx);
  std::int32_t (*createVerificationCtx)(VcxFactory* f, const VcxAlgParam* param,
                                        VcxVerificationCtx** ctx);
  std::int32_t (*signatureInit)(VcxSignatureCtx* ctx, const VcxPrivateKey* key);
  std::int32_t (*signatureSign)(VcxSignatureCtx* ctx, const void* data, std::uint64_t length,
                                void* signature, std::uint64_t* signatureLength);
  std::int32_t (*verificationInit)(VcxVerificationCtx* ctx, const VcxPublicKey* key);
  std::int32_t (*verificationVerify)(VcxVerificationCtx* ctx, const void* data,
                                     std::uint64_t length, const void* signature,
                                     std::uint64_t signatureLength);
  std::int32_t (*releaseSignatureCtx)(VcxSignatureCtx* ctx);
  std::int32_t (*releaseVerificationCtx)(VcxVerificationCtx* ctx);

  // Key derivation: KDF1 (one hash of secret and info, the hash's length),
  // KDF2 (hashes of secret, a 32-bit big-endian counter from 1 and info),
  // PBKDF2 with "HMAC-SHA256".
  std::int32_t (*createAlgParamKDF1)(VcxFactory* f, const char* hash, const void* info,
                                     std::uint32_t infoLength, VcxAlgParam** param);
  std::int32_t (*createAlgParamKDF2)(VcxFactory* f, std::uint32_t keyLength, const char* hash,
                                     const void* info, std::uint32_t infoLength,
                                     VcxAlgParam** param);
  std::int32_t (*createAlgParamPBKDF2)(VcxFactory* f, std::uint64_t keyLength, const char* prf,
                                       std::uint64_t iterations, const void* salt,
                                       std::uint64_t saltLength, VcxAlgParam** param);
  std::int32_t (*createKDFCtx)(VcxFactory* f, const VcxAlgParam* param, VcxKdfCtx** ctx);
  std::int32_t (*kdfDeriveKey)(VcxKdfCtx* ctx, const void* secret, std::uint64_t length);
  std::int32_t (*kdfGetDerivedBytes)(VcxKdfCtx* ctx, void* bytes, std::uint64_t* length);
  std::int32_t (*releaseKDFCtx)(VcxKdfCtx* ctx);
};

// The key-conversion interface "SEC_KEYCONVERT_1": one PEM text (a private
// key, its own certificate, the certificates of its chain) checked and
// turned into a memory PSE. Its results are 0 or positive on success and
// the negative VC_KC_ codes below on failure; text lengths are in/out like
// a name part (the space offered, the bytes written), and a space too small
// is VC_KC_BUFFER_TOO_SMALL with the length needed.
//
// * importPem: the text's CERTIFICATE, X509 CERTIFICATE and TRUSTED
//   CERTIFICATE blocks and at most one unenciphered private key; the own
//   certificate is the one of the key (without a key: the first).
// * checkComplete: 1 when the chain of the own certificate is complete, 0
//   with the one-line names of the issuers that are missing in `text`. The
//   chain leads from the own certificate from issuer to issuer among the
//   text's certificates; it is complete when it ends in a self-signed
//   certificate, or when no certificate of the text is left outside it.
// * verifyChain: with a null `text` the length of its verdict; else 1 when
//   every link's signature holds and every certificate is within its
//   validity, 0 when not, the verdict ("ok", or the reason and the
//   certificate's name) in `text`.
// * getChainCertificate: the DER of chain certificate `index` (0 the own
//   one); with a null `der` its length (0 past the end) and 0; past the end
//   VC_KC_NO_MORE_CERTIFICATES.
// * exportPse: the key and the chain as a new memory PSE ("#" and a
//   number, into `name`). tessanssf_profile_open by that name hands the PSE
//   over to its caller, who gives it back with tessanssf_profile_close;
//   tessanssf_profile_delete frees it while nobody has it open, and the
//   object's release frees it while nobody took it yet.
struct VcxKeyConvert;
struct VcxKeyConvertInterface {
  std::uint32_t size;  // sizeof(VcxKeyConvertInterface)
  std::int32_t (*createKeyConvert)(VcxKeyConvert** object);
  std::int32_t (*releaseKeyConvert)(VcxKeyConvert* object);
  std::int32_t (*importPem)(VcxKeyConvert* object, const char* text, std::uint32_t length);
  std::int32_t (*checkComplete)(VcxKeyConvert* object, char* text, std::uint32_t* length);
  std::int32_t (*verifyChain)(VcxKeyConvert* object, char* text, std::uint32_t* length);
  std::int32_t (*getChainCertificate)(VcxKeyConvert* object, std::uint32_t index,
                                      std::uint8_t* der, std::uint32_t* length);
  std::int32_t (*exportPse)(VcxKeyConvert* object, char* name, std::uint32_t* length);
};

inline constexpr const char* VC_KEYCONVERT_INTERFACE_NAME = "SEC_KEYCONVERT_1";
inline constexpr std::int32_t VC_KC_NOMEM = static_cast<std::int32_t>(0xA270000Du);
inline constexpr std::int32_t VC_KC_NO_MORE_CERTIFICATES = static_cast<std::int32_t>(0xA2700202u);
inline constexpr std::int32_t VC_KC_INVALID_ARGUMENT = static_cast<std::int32_t>(0xA2700001u);
inline constexpr std::int32_t VC_KC_BUFFER_TOO_SMALL = static_cast<std::int32_t>(0xA2700002u);
inline constexpr std::int32_t VC_KC_STATE = static_cast<std::int32_t>(0xA2700003u);  // out of order
inline constexpr std::int32_t VC_KC_BAD_PEM = static_cast<std::int32_t>(0xA2700101u);
inline constexpr std::int32_t VC_KC_NO_CERTIFICATE = static_cast<std::int32_t>(0xA2700102u);
inline constexpr std::int32_t VC_KC_SECOND_KEY = static_cast<std::int32_t>(0xA2700103u);
inline constexpr std::int32_t VC_KC_ENCIPHERED_KEY = static_cast<std::int32_t>(0xA2700104u);
// No certificate of the text belongs to the key.
inline constexpr std::int32_t VC_KC_NO_OWN_CERTIFICATE = static_cast<std::int32_t>(0xA2700105u);

// The object-interface list of tessanvcx_get_function_list.
struct VcxFunctionList {
  std::uint32_t size;  // sizeof(VcxFunctionList)
  // The interface named `name` (VC_CRYPTO_INTERFACE_NAME,
  // VC_KEYCONVERT_INTERFACE_NAME); VC_E_UNKNOWN_NAME for any other.
  std::int32_t (*getInterface)(const VcxFunctionList* list, const char* name, const void** iface);
  void (*release)(VcxFunctionList* list);
  // A fixed text for a result code of the interfaces ("unknown result"
  // for a code it does not know); never null.
  const char* (*getErrorText)(const VcxFunctionList* list, std::int32_t code);
};

// ---- Entry signatures of the entries the crypto provider calls ----

extern "C" {
using tessancr_init_fn = std::int32_t (*)();
using tessancr_shutdown_fn = std::int32_t (*)();
using tessancr_get_version_fn = std::int32_t (*)(const VcVersion** version);
using tessancr_set_property_int_fn = std::int32_t (*)(const char* name, std::int32_t value);
using tessancr_set_property_string_fn = std::int32_t (*)(const char* name, const char* value);
using tessancr_get_property_int_fn = std::int32_t (*)(const char* name, std::int32_t* value);
// Writes at most size - 1 characters and a NUL.
using tessancr_get_property_string_fn = std::int32_t (*)(const char* name, char* buffer,
                                                         std::uint32_t size);
using tessancr_configure_fn = std::int32_t (*)(const char* name, const char* value);
// An existing directory; key-store files are looked for there.
using tessancr_set_keyfile_directory_fn = std::int32_t (*)(const char* directory);
using tessancr_register_trace_callbacks_fn = std::int32_t (*)(VcTraceLevelCallback level,
                                                              VcTraceCallback message);
using tessancr_remove_trace_callbacks_fn = std::int32_t (*)();
using tessancr_get_last_error_fn = std::int32_t (*)();
// A new NUL-terminated copy of the text of `code` (the thread's own text
// when `code` is its last error), freed with tessancr_free_error_text.
using tessancr_get_error_text_fn = std::int32_t (*)(std::int32_t code, char** text);
using tessancr_free_error_text_fn = void (*)(char* text);
using tessancr_clear_error_fn = void (*)();
using tessancr_random_bytes_fn = std::int32_t (*)(void* buffer, std::uint32_t length);
// Sets up the area (VC_AES_STATE_SIZE bytes, zero before its first set-up)
// for a 256-bit key and a mode, and writes the handle for the block calls.
using tessancr_aes_init_fn = std::int32_t (*)(void* area, std::uint32_t areaSize,
                                              const std::uint8_t* key, std::uint32_t keyBits,
                                              std::int32_t mode, void** handle);
// Whole 16-byte blocks of `input` under the 16-byte `iv` into `output`
// (length in/out); in place is allowed. The chaining value is the caller's.
using tessancr_aes_crypt_fn = std::int32_t (*)(void* handle, const VcConstData* iv,
                                               const VcConstData* input, VcData* output);
using tessanssl_startup_fn = std::int32_t (*)();
using tessansecu_free_cert_fn = void (*)(VcCertificate* certificate);
using tessansecu_ref_cert_fn = VcCertificate* (*)(VcCertificate* certificate);
// The whole of `length` bytes must be one DER certificate.
using tessansecu_decode_cert_fn = std::int32_t (*)(const std::uint8_t* der, std::uint32_t length,
                                                   VcCertificate** certificate);
// DER or base64 of DER (no line breaks, no NUL); length in/out.
using tessansecu_encode_cert_fn = std::int32_t (*)(const VcCertificate* certificate,
                                                   std::int32_t format, std::uint8_t* output,
                                                   std::uint32_t* length);
// ---- Certificate names ----
// The subject (dn_get_subject) or issuer (dn_get_issuer) of a certificate:
// part VC_DN_TEXT its one-line text (RFC 4514, "CN=a,O=b"), part
// VC_DN_COMMON_NAME its first common name (VC_E_UNKNOWN_NAME when it has
// none). `length` in is the space at `text`, the terminator the text gets
// included; out, the text's length without it. A space too small is
// VC_E_BUFFER_TOO_SMALL with the text's length (the space must be one byte
// more).
using tessansecu_dn_get_fn = std::int32_t (*)(const VcCertificate* certificate, std::int32_t part,
                                              char* text, std::uint32_t* length);
// tessansecu_cert_from_list: the index-th entry of the certificate's list
// of DNS names (its subject-alternative-name extension), like a name part;
// VC_E_UNKNOWN_NAME past the last, VC_E_BAD_DATA when the extension does not
// decode or stands more than once.
using tessansecu_cert_from_list_fn = std::int32_t (*)(const VcCertificate* certificate,
                                                         std::uint32_t index, char* text,
                                                         std::uint32_t* length);

// A named attribute of a certificate as text, like a name part:
// "SERIALNO" the serial number in hexadecimal (as `openssl x509 -serial`),
// "VALIDITY" "<not before> - <not after>" (as `-startdate`, `-enddate`),
// "ALGID" the signature algorithm's name (as `-text`), "FINGERPRINT" the
// SHA-1 fingerprint, bytes in hexadecimal joined by colons (as
// `-fingerprint`), "KEYTYPE" the type of the public key ("RSA", "DSA",
// "EC", "DH", ...: OpenSSL's names). VC_E_UNKNOWN_NAME for another name.
using tessansecu_cert_get_attribute_fn = std::int32_t (*)(const VcCertificate* certificate,
                                                          const char* name,
                                                          std::uint32_t nameLength, char* text,
                                                          std::uint32_t* length);

// ---- Key stores (PSE) ----
// A PSE holds at most one private key with its own certificate, the chain
// that leads from it to its root, and trusted certificates. Created empty
// (pse_mem_new) or read from a file (ssf_profile_open, docs/pse-file.md);
// written back with ssf_profile_create. Released by pse_mem_free, which
// wipes the key. A PSE may be read by several threads once filled.
using tessanpse_mem_new_fn = std::int32_t (*)(VcPse** pse);
using tessanpse_mem_free_fn = void (*)(VcPse* pse);
// Adds a DER certificate as own certificate, chain member or trusted one.
using tessanpse_mem_add_cert_fn = std::int32_t (*)(VcPse* pse, std::int32_t kind,
                                                   const std::uint8_t* der, std::uint32_t length);
// Sets the private key (any blob format of the RSA import, or a PKCS #8
// key of another type, DER or PEM); it must belong to the own certificate
// once both are there.
using tessanpse_mem_add_key_fn = std::int32_t (*)(VcPse* pse, const std::uint8_t* blob,
                                                  std::uint32_t length);
// The index-th certificate of a kind, referenced anew (free it);
// VC_E_UNKNOWN_NAME past the last.
using tessanpse_mem_find_cert_fn = std::int32_t (*)(const VcPse* pse, std::int32_t kind,
                                                    std::uint32_t index, VcCertificate** out);
// Whether the PSE has a private key (1) or not (0).
using tessanpse_mem_list_fn = std::int32_t (*)(const VcPse* pse);
// Reads the PSE file `path` (refused unless a regular file of the user,
// not readable by group or others), with `pin` for an enciphered key (null
// or empty: none); a `path` "#" and a number hands out the memory PSE of
// that name that the library holds (one a key conversion exported, or one
// given back by tessanssf_profile_close), to one holder at a time.
// VC_E_UNKNOWN_NAME when there is no such file or PSE (a memory PSE that
// somebody has open is none), VC_E_NO_KEY when the PIN does not open the
// key, another code when the file cannot be used.
using tessanssf_profile_open_fn = std::int32_t (*)(const char* path, const char* pin, VcPse** pse);
// Gives back a PSE: one read from a file is released; a memory PSE (one
// that tessanssf_profile_open handed out, or one of tessanpse_mem_new) stays
// with the library under its name until it is opened again or deleted.
// VC_E_NOMEM when the library cannot keep it (it is released then).
using tessanssf_profile_close_fn = std::int32_t (*)(VcPse* pse);
// Writes `pse` to `path`: a new file 0600 beside it, synced, renamed into
// place. With a non-empty pin the key is enciphered under it.
using tessanssf_profile_create_fn = std::int32_t (*)(const char* path, const char* pin,
                                                     const VcPse* pse);
// Frees the memory PSE named `name` (its `length` bytes) that the library
// holds (nobody has it open): VC_OK, or VC_E_UNKNOWN_NAME.
using tessanssf_profile_delete_fn = std::int32_t (*)(const char* name, std::uint32_t length);
// The name of a PSE in memory ("#" and a number), by which the PSE
// commands below find it while it lives; `length` in/out like a name part.
using tessanpse_mem_name_fn = std::int32_t (*)(const VcPse* pse, char* text, std::uint32_t* length);

// ---- PSE commands ----
// Each command takes its arguments as a command line does (`argc` texts of
// `argv`, no program name) and returns VC_CMD_OK or one of the VC_CMD_
// codes (the reason in the last error). Options every command knows:
//   -p NAME  the PSE: a memory PSE's name (tessanpse_mem_name), an
//            absolute path, or a file name in the key-file directory
//   -x PIN   the PIN of the PSE's key (empty: none)
// A command that changes a PSE file writes it whole (docs/pse-file.md); a
// memory PSE is changed in place, its other users held off meanwhile.
//
// tessanssf_request_create: "-noreq" (a self-signed own certificate in
// place of a certificate request: required), "-s<bits>" (the RSA key's
// size, 2048 to 16384; 2048 without), -p, -x, and the subject ("CN=name,
// O=org") as the last argument. A file PSE is made anew (VC_CMD_FILE_EXISTS
// when the file is there); a memory PSE gets the key and certificate.
using tessanssf_request_create_fn = std::int32_t (*)(std::int32_t argc, const char* const* argv);
// tessanssf_verify_pse_create: -p, -x, "-S": prepares the PSE to check
// certificates with (its trusted certificates): a file PSE that is not
// there is written empty; one that is must be readable.
using tessanssf_verify_pse_create_fn = std::int32_t (*)(std::int32_t argc, const char* const* argv);
// tessanssf_pse_export_pem: -p, -x, "-z PASSWORD": the own certificate, the
// chain and the private key as PEM text into `text` of `size` bytes (the
// key a PRIVATE KEY, or with a password an ENCRYPTED PRIVATE KEY under it);
// `*length` the bytes written, or with VC_CMD_OUTPUT_TOO_SMALL the bytes
// needed (nothing written).
using tessanssf_pse_export_pem_fn = std::int32_t (*)(std::int32_t argc, const char* const* argv,
                                                     char* text, std::uint32_t size,
                                                     std::uint32_t* length);
// Replaces the own certificate of `pse` by one that `signer`'s own
// certificate issues with `signer`'s key: the same subject and key, a
// server certificate (extended key usage server authentication, no CA)
// valid from now until `validUntil` (GeneralizedTime, "20380101020001Z"),
// SHA-256, with the DNS names of `dnsNames` (comma-separated; null or empty:
// none) as subject alternative names and a random serial number.
using tessanssf_profile_sign_fn = std::int32_t (*)(VcPse* pse, const VcPse* signer,
                                                   const char* validUntil, const char* dnsNames);
// tessanssf_pkcs12_import: the DER PKCS #12 file of `length` bytes at
// `data` with -p, -x, "-z PASSWORD" (the file's), "-S" (write the PSE
// back), and:
//   (nothing)  the file's key and its certificate become the PSE's key and
//              own certificate, its further certificates the chain, which
//              must lead from the own certificate (VC_CMD_INVALID_CHAIN,
//              VC_CMD_NO_PRIVATE_KEY for a file without a key)
//   "-a"       the further certificates are taken as they are
//   "-n" "0"   a file without a key: its certificates become trusted ones
// VC_CMD_BAD_PKCS12 for a wrong password or a damaged file. A file PSE
// that is not there is made.
using tessanssf_pkcs12_import_fn = std::int32_t (*)(std::int32_t argc, const char* const* argv,
                                                    const std::uint8_t* data, std::uint32_t length);
// tessanssf_pkcs12_export: -p, -x, "-z PASSWORD", "-S PATH": the key, the
// own certificate and the chain as a PKCS #12 file under the password,
// written to PATH as a new file 0600 (VC_CMD_FILE_EXISTS when it is there,
// VC_CMD_FILE_WRITE when it cannot be written).
using tessanssf_pkcs12_export_fn = std::int32_t (*)(std::int32_t argc, const char* const* argv);
// Signs `data` with the PSE's key over `hash` ("SHA256", ...), and checks
// a signature with a certificate's public key (VC_OK or
// VC_E_VERIFY_MISMATCH). The scheme (VC_SCHEME_PKCS1 or VC_SCHEME_DSA)
// must be the key's: RSA PKCS #1 v1.5 for an RSA key, DSA or ECDSA (DER
// signatures) for a DSA or EC key; another is VC_E_NOT_SUPPORTED. A null
// scheme takes the key's own.
using tessanssf_sign_data_fn = std::int32_t (*)(const VcPse* pse, const char* scheme,
                                                const char* hash, const std::uint8_t* data,
                                                std::uint32_t length, std::uint8_t* signature,
                                                std::uint32_t* size);
using tessanssf_verify_data_fn = std::int32_t (*)(const VcCertificate* certificate,
                                                  const char* scheme, const char* hash,
                                                  const std::uint8_t* data, std::uint32_t length,
                                                  const std::uint8_t* signature,
                                                  std::uint32_t size);
// ---- Signer lists ----
// Signing and checking by a PSE's name (a memory PSE's "#" name, an
// absolute path, or a file in the key-file directory). Results are the
// VC_SSF_ codes below. A signer names the key that signs: the identity
// "<implicit>" is the PSE's own key (any other identity is
// VC_SSF_SIGNER_ERROR), with the PSE's name, its PIN (empty: none) and
// flags (kept, not judged); a certificate text must be empty. A list takes
// over the signers inserted into it; inserting into a null list makes one.
// tessanssf_sign signs `data` by the first signer of the list with the
// scheme (VC_SCHEME_PKCS1, VC_SCHEME_DSA) over `hash`, the same signature
// as tessanssf_sign_data, into a new buffer (freed with
// tessanssf_free_buffer); the flag bytes are kept, not judged.
// tessanssf_verify checks `signature` with the certificate of the PSE whose
// subject's one-line text is `signer` (null or empty: the own certificate)
// and gives a list of one result: VC_SSF_OK, VC_SSF_UNKNOWN_SIGNER,
// VC_SSF_NO_CERTIFICATE or VC_SSF_SIGNER_NOT_OK (the signature does not
// check out), read with tessanssf_signer_list_result.
inline constexpr std::int32_t VC_SSF_OK = 0;
inline constexpr std::int32_t VC_SSF_BAD_FORMAT = 2;   // an unknown hash or scheme
inline constexpr std::int32_t VC_SSF_NO_DATA = 3;
inline constexpr std::int32_t VC_SSF_NOMEM = 4;
inline constexpr std::int32_t VC_SSF_SIGNER_ERROR = 5;  // no signer, PSE or key
inline constexpr std::int32_t VC_SSF_UNKNOWN_ALGORITHM = 10;  // the scheme is not the key's
inline constexpr std::int32_t VC_SSF_INTERNAL = 13;
inline constexpr std::int32_t VC_SSF_UNKNOWN_SIGNER = 22;
inline constexpr std::int32_t VC_SSF_NO_CERTIFICATE = 26;
inline constexpr std::int32_t VC_SSF_SIGNER_NOT_OK = 27;  // also: the signature was not made
struct VcSigner;
struct VcSignerList;
using tessanssf_signer_new_fn = std::int32_t (*)(const char* identity, std::uint32_t identityLength,
                                                 const char* certificate,
                                                 std::uint32_t certificateLength, const char* pse,
                                                 std::uint32_t pseLength, const char* pin,
                                                 std::uint32_t pinLength, std::int32_t flags,
                                                 VcSigner** signer);
using tessanssf_signer_list_insert_fn = std::int32_t (*)(VcSignerList** list, VcSigner* signer);
using tessanssf_signer_list_free_fn = void (*)(VcSignerList* list);
using tessanssf_signer_list_result_fn = std::int32_t (*)(const VcSignerList* list,
                                                         std::uint32_t index, std::int32_t* code);
using tessanssf_sign_fn = std::int32_t (*)(const char* scheme, std::uint32_t schemeLength,
                                           const char* hash, std::uint8_t detached,
                                           std::uint8_t withData, const std::uint8_t* data,
                                           std::uint32_t length, const VcSignerList* signers,
                                           std::uint8_t** signature, std::uint32_t* size);
using tessanssf_verify_fn = std::int32_t (*)(
    const char* scheme, std::uint32_t schemeLength, const char* hash, std::uint8_t detached,
    const std::uint8_t* data, std::uint32_t length, const std::uint8_t* signature,
    std::uint32_t size, const char* pse, std::uint32_t pseLength, const char* signer,
    std::uint32_t signerLength, VcSignerList** results);
using tessanssf_free_buffer_fn = std::int32_t (*)(void* buffer);

// Checks `certificate` against the PSE's trusted certificates, with the
// `count` certificates of `chain` (null when 0) and then the PSE's chain as
// intermediates: VC_OK, or VC_E_VERIFY_MISMATCH with the reason in the last
// error.
using tessanssf_cert_verify_fn = std::int32_t (*)(const VcPse* pse,
                                                  const VcCertificate* certificate,
                                                  const VcCertificate* const* chain,
                                                  std::uint32_t count);
// Whether `when` (seconds since 1970; 0: now) lies in the certificate's
// validity period: VC_OK, or VC_E_VERIFY_MISMATCH ("certificate has
// expired", "certificate is not yet valid") in the last error.
using tessanssf_cert_get_validity_fn = std::int32_t (*)(const VcCertificate* certificate,
                                                        std::int64_t when);

// ---- TLS ----
// A context (VC_TLS_CLIENT, VC_TLS_SERVER or VC_TLS_EITHER) takes its key, own certificate,
// chain and trusted certificates from a PSE (copied at set_keystore), its
// protocol range (VC_TLS_1_2, VC_TLS_1_3), its verification (0 none,
// VC_VERIFY_PEER: the peer's chain must lead to a trusted certificate and
// a server must send one) and cipher list. A connection works on two
// memory pipes: records that arrived are written into the input pipe,
// records to send are read from the output pipe.
using tessanssl_ctx_new_fn = std::int32_t (*)(std::int32_t role, VcTlsContext** context);
using tessanssl_ctx_free_fn = void (*)(VcTlsContext* context);
using tessanssl_ctx_set_keystore_fn = std::int32_t (*)(VcTlsContext* context, const VcPse* pse);
using tessanssl_ctx_set_verify_fn = std::int32_t (*)(VcTlsContext* context, std::int32_t mode);
using tessanssl_ctx_set_ciphers_fn = std::int32_t (*)(VcTlsContext* context, const char* list);
using tessanssl_ctx_set_protocols_fn = std::int32_t (*)(VcTlsContext* context,
                                                        std::int32_t minimum,
                                                        std::int32_t maximum);
// The session cache: mode 0 off, 1 client sessions, 2 server sessions, 3
// both; `maxItems` the sessions it keeps (0: the library's own number).
using tessanssl_ctx_set_session_cache_fn = std::int32_t (*)(VcTlsContext* context,
                                                            std::int32_t mode,
                                                            std::uint32_t maxItems);
// The names of the cipher suites the context enables, joined by ":", into
// `text` of `size` bytes (cut to fit).
using tessanssl_ctx_get_ciphers_fn = std::int32_t (*)(const VcTlsContext* context, char* text,
                                                      std::uint32_t size);
using tessanssl_mem_new_fn = std::int32_t (*)(VcMemPipe** pipe);
using tessanssl_mem_free_fn = void (*)(VcMemPipe* pipe);
// Bytes taken or read (>= 0), or a negative code.
using tessanssl_mem_write_fn = std::int32_t (*)(VcMemPipe* pipe, const void* data,
                                                std::uint32_t length);
using tessanssl_mem_read_fn = std::int32_t (*)(VcMemPipe* pipe, void* data, std::uint32_t length);
using tessanssl_mem_pending_fn = std::int32_t (*)(const VcMemPipe* pipe);
using tessanssl_conn_new_fn = std::int32_t (*)(VcTlsContext* context, VcTlsConnection** connection);
using tessanssl_conn_free_fn = void (*)(VcTlsConnection* connection);
// The pipes stay the caller's; they must outlive the connection.
using tessanssl_conn_set_io_fn = std::int32_t (*)(VcTlsConnection* connection, VcMemPipe* input,
                                                  VcMemPipe* output);
using tessanssl_conn_set_sni_fn = std::int32_t (*)(VcTlsConnection* connection, const char* name);
// Handshake steps (the first of conn_connect or conn_accept decides the
// connection's side), record write and read, close notification: the
// result of the step (1 done for the handshake, a byte count for read and
// write); get_state tells what a result below 1 means (VC_IO_...).
using tessanssl_conn_step_fn = std::int32_t (*)(VcTlsConnection* connection);
using tessanssl_conn_io_fn = std::int32_t (*)(VcTlsConnection* connection, void* data,
                                              std::uint32_t length);
using tessanssl_conn_write_fn = std::int32_t (*)(VcTlsConnection* connection, const void* data,
                                                 std::uint32_t length);
// conn_write whose records go into `out` of `size` bytes directly
// (`*written` the bytes put there) rather than through the output pipe;
// what does not fit goes into the pipe. The result is conn_write's.
using tessanssl_conn_write_into_fn = std::int32_t (*)(VcTlsConnection* connection, const void* data,
                                                      std::uint32_t length, void* out,
                                                      std::uint32_t size, std::uint32_t* written);
using tessanssl_conn_get_state_fn = std::int32_t (*)(const VcTlsConnection* connection,
                                                     std::int32_t result);
using tessanssl_conn_get_peer_cert_fn = std::int32_t (*)(const VcTlsConnection* connection,
                                                         VcCertificate** certificate);
// The suite's name into `text` of `size` bytes (cut to fit).
using tessanssl_conn_get_cipher_fn = std::int32_t (*)(const VcTlsConnection* connection,
                                                      char* text, std::uint32_t size);
using tessanssl_conn_get_protocol_fn = std::int32_t (*)(const VcTlsConnection* connection,
                                                        std::int32_t* version);
// The result of the peer chain's verification: 0 when it verified (or was
// not asked for), else the reason's number; its text into `text`.
using tessanssl_conn_get_verify_result_fn = std::int32_t (*)(const VcTlsConnection* connection,
                                                             char* text, std::uint32_t size);
// The server side: the server name of the session, the one the client
// asked for (empty: none), and how the virtual hosts took it (VC_SNI_...;
// `match` may be null).
using tessanssl_conn_get_session_fn = std::int32_t (*)(const VcTlsConnection* connection, char* text,
                                                   std::uint32_t size, std::int32_t* match);
// ---- Server-name virtual hosts ----
// A server context answers a client that asks for one of the names of a
// context added to its virtual hosts with that context's certificate and
// key, and any other client as it is. vhost_set_name adds a name (its
// `length` bytes) to a context (compared without regard to ASCII case);
// vhost_add adds a context with its names (the virtual hosts hold a
// reference of their own to it); ctx_set_sni_callback makes `context` the
// default one and installs the choice in it. The virtual hosts must
// outlive the default context's connections; vhost_free releases them.
using tessanssl_vhost_new_fn = std::int32_t (*)(VcVhosts** vhosts);
using tessanssl_vhost_free_fn = void (*)(VcVhosts* vhosts);
using tessanssl_vhost_set_name_fn = std::int32_t (*)(VcTlsContext* context, const char* name,
                                                     std::uint32_t length);
using tessanssl_vhost_add_fn = std::int32_t (*)(VcVhosts* vhosts, VcTlsContext* context);
using tessanssl_ctx_set_sni_callback_fn = std::int32_t (*)(VcTlsContext* context,
                                                           VcVhosts* vhosts);
using tessanvcx_get_function_list_fn = std::int32_t (*)(std::int32_t version, const char* locale,
                                                        VcxFunctionList** list,
                                                        const char** errorText,
                                                        const char* application,
                                                        std::int32_t flags);
}

}  // namespace vaultcore

// ---- The exported entries ----
// X(name, optional) for each of the 142 entries, in the loader's order, by
// family: initialisation, properties, configuration and key-store files
// (14); trace (3); errors (4); certificate references (3); random (1);
// direct AES (3); TLS context (12); TLS virtual hosts (5); TLS start-up and
// errors (4); TLS connection (23); memory channels (7); certificate lists
// and decoding (4); certificate encoding and attributes (3); store-and-forward profiles,
// certificates, signatures, signer lists and digests (40); distinguished names (6);
// in-memory key stores (7); PSE commands (2); the function list (1). The optional ones are
// the four property entries and the configuration entry.
// clang-format off
#define VAULTCORE_EXPORTS(X)                                                      \
  X(tessancr_init, false) X(tessancr_shutdown, false) X(tessancr_get_version, false) \
  X(tessancr_set_property_int, true) X(tessancr_set_property_string, true)        \
  X(tessancr_get_property_int, true) X(tessancr_get_property_string, true)        \
  X(tessancr_configure, true) X(tessancr_set_keyfile_directory, false)            \
  X(tessancr_get_keyfile_directory, false) X(tessancr_keyfile_exists, false)      \
  X(tessancr_keyfile_create, false) X(tessancr_keyfile_remove, false)             \
  X(tessancr_keyfile_list, false)                                                 \
  X(tessancr_register_trace_callbacks, false) X(tessancr_remove_trace_callbacks, false) \
  X(tessancr_set_trace_level, false)                                              \
  X(tessancr_get_last_error, false) X(tessancr_get_error_text, false)             \
  X(tessancr_free_error_text, false) X(tessancr_clear_error, false)               \
  X(tessansecu_free_cert, false) X(tessansecu_cert_from_list, false)              \
  X(tessansecu_ref_cert, false) X(tessansecu_cert_get_attribute, false)          \
  X(tessancr_random_bytes, false)                                                 \
  X(tessancr_aes_init, false) X(tessancr_aes_encrypt, false) X(tessancr_aes_decrypt, false) \
  X(tessanssl_ctx_new, false) X(tessanssl_ctx_free, false)                        \
  X(tessanssl_ctx_set_keystore, false) X(tessanssl_ctx_set_truststore, false)     \
  X(tessanssl_ctx_set_verify, false) X(tessanssl_ctx_set_ciphers, false)          \
  X(tessanssl_ctx_set_protocols, false) X(tessanssl_ctx_set_session_cache, false) \
  X(tessanssl_ctx_get_certificate_store, false) X(tessanssl_ctx_set_sni_callback, false) \
  X(tessanssl_ctx_get_error, false) X(tessanssl_ctx_get_ciphers, false)          \
  X(tessanssl_vhost_new, false) X(tessanssl_vhost_free, false)                    \
  X(tessanssl_vhost_add, false) X(tessanssl_vhost_remove, false)                  \
  X(tessanssl_vhost_set_name, false)                                              \
  X(tessanssl_startup, false) X(tessanssl_cleanup, false)                         \
  X(tessanssl_get_error, false) X(tessanssl_error_string, false)                  \
  X(tessanssl_conn_new, false) X(tessanssl_conn_free, false)                      \
  X(tessanssl_conn_set_io, false) X(tessanssl_conn_connect, false)                \
  X(tessanssl_conn_accept, false) X(tessanssl_conn_read, false)                   \
  X(tessanssl_conn_write, false) X(tessanssl_conn_shutdown, false)                \
  X(tessanssl_conn_get_state, false) X(tessanssl_conn_pending, false)             \
  X(tessanssl_conn_get_peer_cert, false) X(tessanssl_conn_get_peer_chain, false)  \
  X(tessanssl_conn_get_cipher, false) X(tessanssl_conn_get_protocol, false)       \
  X(tessanssl_conn_get_session, false) X(tessanssl_conn_set_session, false)       \
  X(tessanssl_conn_set_sni, false) X(tessanssl_conn_get_alpn, false)              \
  X(tessanssl_conn_set_alpn, false) X(tessanssl_conn_renegotiate, false)          \
  X(tessanssl_conn_get_verify_result, false) X(tessanssl_conn_set_timeout, false) \
  X(tessanssl_conn_write_into, false)                                             \
  X(tessanssl_mem_new, false) X(tessanssl_mem_free, false)                        \
  X(tessanssl_mem_write, false) X(tessanssl_mem_read, false)                      \
  X(tessanssl_mem_pending, false) X(tessanssl_mem_reset, false)                   \
  X(tessanssl_mem_set_eof, false)                                                 \
  X(tessansecu_cert_list_new, false) X(tessansecu_cert_list_free, false)          \
  X(tessansecu_cert_list_count, false) X(tessansecu_decode_cert, false)           \
  X(tessansecu_encode_cert, false) X(tessansecu_decode_cert_text, false)          \
  X(tessanssf_profile_open, false) X(tessanssf_profile_close, false)              \
  X(tessanssf_profile_create, false) X(tessanssf_profile_delete, false)           \
  X(tessanssf_profile_get_cert, false) X(tessanssf_profile_set_cert, false)       \
  X(tessanssf_profile_list, false) X(tessanssf_profile_change_pin, false)         \
  X(tessanssf_cert_get_subject, false) X(tessanssf_cert_get_issuer, false)        \
  X(tessanssf_cert_get_serial, false) X(tessanssf_cert_get_validity, false)       \
  X(tessanssf_cert_verify, false) X(tessanssf_sign_data, false)                   \
  X(tessanssf_profile_sign, false) X(tessanssf_pkcs12_import, false)              \
  X(tessanssf_pkcs12_export, false)                                               \
  X(tessanssf_signer_new, false) X(tessanssf_signer_list_insert, false)           \
  X(tessanssf_signer_list_free, false) X(tessanssf_signer_list_result, false)     \
  X(tessanssf_sign, false) X(tessanssf_verify, false)                             \
  X(tessanssf_verify_data, false) X(tessanssf_sign_digest, false)                 \
  X(tessanssf_verify_digest, false) X(tessanssf_digest_init, false)               \
  X(tessanssf_digest_update, false) X(tessanssf_digest_final, false)              \
  X(tessanssf_envelope_seal, false) X(tessanssf_envelope_open, false)             \
  X(tessanssf_get_last_error, false) X(tessanssf_free_buffer, false)              \
  X(tessanssf_request_create, false) X(tessanssf_request_import, false)           \
  X(tessanssf_pin_set, false) X(tessanssf_pin_clear, false)                       \
  X(tessanssf_trust_add, false) X(tessanssf_trust_remove, false)                  \
  X(tessanssf_trust_list, false)                                                  \
  X(tessansecu_dn_parse, false) X(tessansecu_dn_free, false)                      \
  X(tessansecu_dn_to_string, false) X(tessansecu_dn_get_issuer, false)            \
  X(tessansecu_dn_get_subject, false) X(tessansecu_dn_compare, false)             \
  X(tessanpse_mem_new, false) X(tessanpse_mem_free, false)                        \
  X(tessanpse_mem_add_cert, false) X(tessanpse_mem_add_key, false)                \
  X(tessanpse_mem_find_cert, false) X(tessanpse_mem_list, false)                  \
  X(tessanpse_mem_name, false)                                                    \
  X(tessanssf_verify_pse_create, false) X(tessanssf_pse_export_pem, false)        \
  X(tessanvcx_get_function_list, false)
// clang-format on
