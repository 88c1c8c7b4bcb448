// PEM text of an own certificate, its key and chain, or of trusted
// certificates, taken apart (RFC 7468 boundaries, found by exact,
// case-sensitive search; nothing inside a block is read but a
// certificate's base64).
//
// Rules:
// * Every function works on a copy of its text (the crypto allocator's);
//   the caller's text stays as it is.
// * normalizePEM drops the carriage returns, line feeds and blanks that
//   stand before the first "-----BEGIN" of a text; the rest stays.
// * Certificate blocks are those of the CERTIFICATE lines, in text order,
//   then those of the TRUSTED CERTIFICATE lines, in text order; a begin
//   line without its end line ends that kind's search.
// * The private key is the first block of the first kind found, tried in
//   this order: RSA PRIVATE KEY, PRIVATE KEY, DSA PRIVATE KEY, ENCRYPTED
//   PRIVATE KEY.
// * Key text is wiped before its memory goes back (the copies included).
#pragma once

#include <cstddef>

#include "crypto/shared/common/buffer.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace Crypto::CryptoUtil {

// What extractPrivateKeyAndCertificatesPEM found.
enum KeyKind : int { RsaOrPkcs8Key = 0, DsaKey = 1, EncryptedKey = 2 };

void normalizePEM(zqtc::string& text);

// The DER bytes of one certificate block (the text must begin with its
// begin line once normalised; anything after its end line spoils the
// base64) into `der`. Raises CertificateDefinitionInvalidException
// "Invalid certificate format: $in$", with " (Base64 decoding of
// certificate failed)" and the decoder's exception as cause when a
// CERTIFICATE block does not decode. `length` is not used: the text ends
// at its NUL.
void decodeCertificatePEM(const char* text, std::size_t length, DynamicBuffer& der);

// The certificate blocks of `text`, appended to `blocks`.
void extractCertificatesPEM(const char* text, zqtc::vector<zqtc::string>& blocks);

// The certificate blocks (as extractCertificatesPEM) and the private-key
// block into `key` (left as it is when the block has no end line); the
// key's kind. Raises MissingPrivateKeyException "No private key given in
// own certificate" when the text holds none.
KeyKind extractPrivateKeyAndCertificatesPEM(const char* text, zqtc::vector<zqtc::string>& blocks,
                                            zqtc::string& key);
// The same without keeping the key.
KeyKind splitOwnCertificatePEM(const char* text, zqtc::vector<zqtc::string>& blocks);

// Sets the `length` bytes at `data` to zero (never left out by the
// compiler); 0.
int secureZero(void* data, std::size_t length) noexcept;

}  // namespace Crypto::CryptoUtil
