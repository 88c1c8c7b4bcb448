// The key text of wydkeystore (Export writes it, Import and Add read it):
//   ID=<id>,\n Name=<name>,\n [DatabaseName=<db>,\n] Type=KeyPair,\n
//   Algorithm=RSA-OAEP-2048,\n (PrivateValue=<hex> | EncryptedPrivateValue=
//   <base64>),\n PublicValue=<hex>\n ;\n (Export always writes EncryptedPrivateValue)
// and the encrypted private value:
//   version 0 | algorithm 0 | 16-byte salt | HMAC-SHA256 of the n key bytes
//   | n (4 bytes, little-endian) | AES-256-CBC (zero IV, no padding) of the
//   key bytes and zeros to a multiple of 16
// under PBKDF2-HMAC-SHA256(password, salt, 25000 iterations, 32 bytes).
//
// Every failure prints its one message line on standard output and answers
// false. Key material passes through wiping buffers only and is never
// printed. One thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/common/buffer.h"
#include "interfaces/orvex/keystore/key_record.h"
#include "zqt/base/string.h"

namespace Crypto::Provider {
class Provider;
}
namespace ORVEX {
class KeyStore;
class ObjectStoreFile;
}  // namespace ORVEX

// What reading and writing keys share over one command: the password of
// encrypted private values (asked for once, then kept) and the crypto
// provider (loaded on first need, then kept).
struct KeyTextSession {
  bool skipValidation = false;
  bool passwordKnown = false;
  zqtc::string password;
  Crypto::Provider::Provider* provider = nullptr;

  KeyTextSession() = default;
  KeyTextSession(const KeyTextSession&) = delete;
  KeyTextSession& operator=(const KeyTextSession&) = delete;
  ~KeyTextSession();
  // The provider; false (with the message printed) when there is none. The
  // missing library's error reaches the program's last-resort handler.
  bool loadProvider();
};

// Reads one key from `text` (`length` bytes) at `*position`, which is left
// on the key's ';' or the end of the text.
bool readKeyText(const char* text, std::size_t length, std::size_t* position, ORVEX::KeyRecordHandle& key,
                 KeyTextSession& session);

// Writes the key `id` of the store to `file`, its private value encrypted
// under the session's password (which must be there, with the provider),
// and prints the export line naming `fileName`.
bool writeKeyText(ORVEX::KeyStore& store, const std::uint8_t* id, ORVEX::ObjectStoreFile& file,
                  const char* fileName, KeyTextSession& session);

// The encrypted private value's base64 text into `out`; false (message
// printed) when the provider fails.
bool encryptPrivateValue(const Crypto::Buffer& key, const char* password, Crypto::Provider::Provider& provider,
                         zqtc::string& out);
// The private key bytes of an encrypted value into `out`; false (message
// printed) for a value that does not decrypt. Base64 length errors raise.
bool decryptPrivateValue(const char* text, std::size_t length, const char* password,
                         Crypto::Provider::Provider& provider, Crypto::DynamicBuffer& out);

// Whether the public and private key bytes form one RSA pair (message
// printed when not).
bool validateKeyPair(const Crypto::Buffer& publicKey, const Crypto::Buffer& privateKey,
                     Crypto::Provider::Provider& provider);

// The PEM text of DER bytes: "-----BEGIN <label>-----\n", the base64 on
// one line, "\n-----END <label>-----\n".
void armourPem(const Crypto::Buffer& der, const char* label, zqtc::string& pem);
