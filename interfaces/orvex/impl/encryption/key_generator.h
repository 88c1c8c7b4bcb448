// KeyGenerator: new client-side encryption keys, and keys between raw
// bytes and text. A client key pair's texts are PEM (RFC 7468): the begin
// line, a line feed, the base64 of the DER on one line, a line feed, the
// end line and a line feed, labelled PRIVATE KEY (part 1, PKCS #8) or
// PUBLIC KEY (part 2, SubjectPublicKeyInfo). A symmetric key's text is its
// base64 alone.
//
// Failures are recorded on the item as runtime errors (186, 187, 188, 190,
// or the allocation error) and give an empty result with length 0; nothing
// raises. Key material is wiped before its memory goes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/encryption/keys.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"

namespace ORVEX::ClientEncryption {

class EncryptionItem;

inline constexpr std::int32_t KEY_PART_PRIVATE = 1;
inline constexpr std::int32_t KEY_PART_PUBLIC = 2;

class KeyGenerator {
 public:
  // 32 random bytes for algorithm 1 or 3 (else 190; no provider or a
  // failing random source 188).
  static CipherKeyHandle generateSymmetricKey(std::int32_t algorithm, zqtc::allocator& a,
                                              const EncryptionItem& item);
  // A 2048-bit RSA pair as PEM texts for algorithm 2 (else 190; no
  // provider 186; a failing generation or export 187).
  static RSAKeyPairHandle generateAsymmetricKeypair(std::int32_t algorithm, zqtc::allocator& a,
                                                    const EncryptionItem& item);
  // The text of key bytes (zero-terminated; `textLength` without the zero),
  // on the item's allocator.
  static Conversion::OwnedBytes createEncodedKey(std::int32_t algorithm, const std::uint8_t* key,
                                                 std::size_t length, std::size_t& textLength,
                                                 const EncryptionItem& item, std::int32_t part);
  // The DER bytes of the first `length - 1` characters of a PEM text (the
  // last character counted is not used), markers, line ends, tabs and
  // blanks removed, on the item's allocator.
  static Conversion::OwnedBytes getRawKeyBytesFromPemEncodedKey(std::int32_t algorithm, const char* text,
                                                                std::size_t length, std::size_t& byteLength,
                                                                const EncryptionItem& item, std::int32_t part);
};

}  // namespace ORVEX::ClientEncryption
