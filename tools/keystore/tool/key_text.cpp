#include "tools/keystore/tool/key_text.h"

#include <cstring>

#include "basisclient/text.h"
#include "crypto/shared/ciphers/cipher_rsa.h"
#include "crypto/shared/common/constant_time.h"
#include "crypto/shared/common/crypto_errors.h"
#include "crypto/shared/common/exception.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/primitive/base64.h"
#include "crypto/shared/provider/provider.h"
#include "interfaces/orvex/keystore/client_encryption_utils.h"
#include "interfaces/orvex/keystore/key_id.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/keystore/little_endian.h"
#include "interfaces/orvex/keystore/object_store_file.h"
#include "interfaces/orvex/keystore/store_crypto.h"
#include "tools/console_password/console_password.h"
#include "tools/keystore/tool/provider_hint.h"
#include "zqt/base/exception.h"
#include "zqt/base/iostream.h"
#include "zqt/base/stdexcept.h"

#include "tools/keystore/tool/tool_output.h"

using namespace KeyStoreToolOutput;

namespace {

constexpr std::size_t MAX_VALUE_LENGTH = 10240;
constexpr std::size_t HEADER = 54;
constexpr std::uint32_t ITERATIONS = 25000;

// The line after a refused key value: the forms a key text takes.
constexpr const char* KEY_FORMS =
    "PrivateValue takes an RSA private key as PKCS #8 and PublicValue its public key as X.509 "
    "SubjectPublicKeyInfo, each DER bytes in hexadecimal (openssl pkcs8 -topk8 -nocrypt -outform DER "
    "turns a PKCS #1 private key into PKCS #8).";

void sayBadValue(const char* message) {
  say(message);
  say(KEY_FORMS);
}

std::size_t roundUp16(std::size_t n) noexcept { return (n + 15) / 16 * 16; }

void appendHex(zqtc::string& text, const std::uint8_t* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    text.append(1, digits[bytes[i] >> 4]);
    text.append(1, digits[bytes[i] & 0x0F]);
  }
}

// A text that holds key material: wiped before it goes.
struct SecretText {
  zqtc::string text;
  ~SecretText() {
    if (!text.empty()) Crypto::wipeMemory(text.begin(), text.size());
  }
};

// Writes `text` to the export file; a failure prints its line.
bool write(ORVEX::ObjectStoreFile& file, const char* fileName, const zqtc::string& text) {
  if (file.write(text.data(), text.size())) return true;
  say("Error: Failed to write export file '", fileName, "'.");
  return false;
}

// The part of a key text that a message shows, with every private value
// left out: the value after "PrivateValue" or "EncryptedPrivateValue" (in
// any case, quoted or not, with its '=' found as the reader finds it) is
// replaced by "<hidden>" up to the next ',' or ';' or the end, its quotes
// included. The text may be malformed, so this looks at the names alone.
zqtc::string withoutPrivateValues(const char* text, std::size_t length) {
  static constexpr char NAME[] = "privatevalue";
  static constexpr std::size_t NAME_LENGTH = sizeof NAME - 1;
  zqtc::string shown;
  std::size_t at = 0;
  while (at < length) {
    if (length - at < NAME_LENGTH || Basis::memcasecmp(text + at, NAME, NAME_LENGTH) != 0) {
      shown.append(1, text[at++]);
      continue;
    }
    std::size_t p = at + NAME_LENGTH;
    if (p < length && (text[p] == '"' || text[p] == '\'')) ++p;
    while (p < length && isBlank(text[p])) ++p;
    if (p >= length || text[p] != '=') {
      shown.append(text + at, p - at);
      at = p;
      continue;
    }
    ++p;
    while (p < length && isBlank(text[p])) ++p;
    shown.append(text + at, p - at);
    std::size_t end = p;
    if (end < length && (text[end] == '"' || text[end] == '\'')) {
      const void* close = std::memchr(text + end + 1, text[end], length - end - 1);
      end = close == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(close) - text) + 1;
    }
    while (end < length && text[end] != ',' && text[end] != ';') ++end;
    if (end > p) shown.append("<hidden>");
    at = end;
  }
  return shown;
}

// One attribute name or value, quoted or not, read from `*at`; `stops` are
// the characters that end an unquoted text. Returns false for an unclosed
// quote.
bool readToken(const char* text, std::size_t length, std::size_t* at, const char* stops, const char* quoteFollow,
               zqtc::string& token) {
  std::size_t p = *at;
  if (p < length && (text[p] == '\'' || text[p] == '"')) {
    if (p + 1 >= length) return false;
    const char* close = static_cast<const char*>(std::memchr(text + p + 1, text[p], length - p - 1));
    if (close == nullptr) return false;
    std::size_t after = static_cast<std::size_t>(close - text) + 1;
    while (after < length && isBlank(text[after])) ++after;
    if (after == length || std::strchr(quoteFollow, text[after]) != nullptr) {
      token.assign(text + p + 1, static_cast<std::size_t>(close - text) - p - 1);
      *at = after;
      return true;
    }
  }
  std::size_t end = p;
  while (end < length && std::strchr(stops, text[end]) == nullptr) ++end;
  std::size_t last = end;
  while (last > p && isBlank(text[last - 1])) --last;
  token.assign(text + p, last - p);
  *at = end;
  return true;
}

bool equalsIgnoringCase(const zqtc::string& a, const char* b) {
  return a.size() == std::strlen(b) && Basis::strncasecmp(a.c_str(), b, a.size()) == 0;
}

bool decodeHexValue(const zqtc::string& value, Crypto::DynamicBuffer& out) {
  out.resize(value.size() / 2 + 1, false, true);
  std::size_t written = 0;
  if (!ORVEX::decodeHex(value.data(), value.size(), out.data(), value.size() / 2 + 1, &written)) return false;
  out.setSizeUsed(written);
  return true;
}

}  // namespace

KeyTextSession::~KeyTextSession() {
  if (!password.empty()) Crypto::wipeMemory(password.begin(), password.size());
}

bool KeyTextSession::loadProvider() {
  if (provider == nullptr) provider = ORVEX::ClientEncryptionUtils::getCryptoProvider(zqtc::allocator::get_default());
  if (provider == nullptr) {
    say("Error: Failed to load crypto provider.");
    zqtc::string hint;
    if (kryforDirectoryProblem(hint)) say(hint.c_str());
    return false;
  }
  return true;
}

void armourPem(const Crypto::Buffer& der, const char* label, zqtc::string& pem) {
  SecretText base64;
  Crypto::Primitive::Base64::encode(der.data(), der.size(), base64.text);
  pem.assign("-----BEGIN ");
  pem.append(label);
  pem.append("-----\n");
  pem.append(base64.text);
  pem.append("\n-----END ");
  pem.append(label);
  pem.append("-----\n");
}

bool validateKeyPair(const Crypto::Buffer& publicKey, const Crypto::Buffer& privateKey,
                     Crypto::Provider::Provider& provider) {
  SecretText publicPem;
  SecretText privatePem;
  armourPem(publicKey, "PUBLIC KEY", publicPem.text);
  armourPem(privateKey, "PRIVATE KEY", privatePem.text);
  try {
    Crypto::CipherRSA rsa(provider);
    rsa.importPublicKey(publicPem.text);
    rsa.importPrivateKey(privatePem.text);
    return true;
  } catch (const Crypto::Exception& e) {
    e.set_handled();
    switch (e.error_code()) {
      case Crypto::ErrorCode::RSA_PUBLIC_KEY_IMPORT:
        sayBadValue("Error: Invalid public key value.");
        break;
      case Crypto::ErrorCode::RSA_PRIVATE_KEY_IMPORT:
        sayBadValue("Error: Invalid private key value.");
        break;
      case Crypto::ErrorCode::RSA_KEYPAIR_VALIDATION:
        say("Error: Failed to validate RSA keypair.");
        break;
      default:
        say("Error: Keypair import failed.");
    }
    return false;
  }
}

bool encryptPrivateValue(const Crypto::Buffer& key, const char* password, Crypto::Provider::Provider& provider,
                         zqtc::string& text) {
  const std::size_t n = key.size();
  Crypto::DynamicBuffer value(HEADER + roundUp16(n));
  value.setSizeUsed(HEADER + roundUp16(n));
  std::uint8_t* v = value.data();
  std::memset(v, 0, value.size());
  std::uint8_t derived[32];
  try {
    provider.getRandomBytes(v + 2, 16);
    ORVEX::LittleEndian::put32(v + 50, static_cast<std::uint32_t>(n));
    std::memcpy(v + HEADER, key.data(), n);
    ORVEX::pbkdf2HmacSha256(derived, sizeof derived, password, v + 2, 16, ITERATIONS, provider);
    ORVEX::hmacSha256(v + 18, derived, sizeof derived, key.data(), n, provider);
    static const std::uint8_t zeroIV[16] = {};
    ORVEX::aesCbcNoPadding(true, derived, zeroIV, v + HEADER, v + HEADER, roundUp16(n), provider);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    Crypto::wipeMemory(derived, sizeof derived);
    const char* message = e.what();
    if (message != nullptr && *message != '\0') {
      say("Failed to encrypt private key: ", message);
    } else {
      say("Failed to encrypt private key.");
    }
    return false;
  }
  Crypto::wipeMemory(derived, sizeof derived);
  Crypto::Primitive::Base64::encode(v, value.size(), text);
  return true;
}

bool decryptPrivateValue(const char* text, std::size_t length, const char* password,
                         Crypto::Provider::Provider& provider, Crypto::DynamicBuffer& out) {
  Crypto::DynamicBuffer value;
  try {
    Crypto::Primitive::Base64::decodeToBuffer(text, length, value, false);
  } catch (const zqtc::runtime_error& e) {
    e.set_handled();
    say("Failed to decode encrypted private key");
    return false;
  }
  const std::uint8_t* v = value.data();
  if (value.size() < HEADER) {
    say("Failed to decrypt private key -- the value is too short.");
    return false;
  }
  if (v[0] != 0) {
    const char byte[2] = {static_cast<char>(v[0]), '\0'};
    say("Failed to decrypt private key -- unknown encoding version (", byte, ").");
    return false;
  }
  if (v[1] != 0) {
    const char byte[2] = {static_cast<char>(v[1]), '\0'};
    say("Failed to decrypt private key -- unknown encoding algorithm (", byte, ").");
    return false;
  }
  const std::size_t n = ORVEX::LittleEndian::get32(v + 50);
  if (n == 0 || value.size() - HEADER < roundUp16(n)) {
    say("Failed to decrypt private key -- the value is too short.");
    return false;
  }
  std::uint8_t derived[32];
  std::uint8_t mac[32];
  out.resize(roundUp16(n), false, true);
  out.setSizeUsed(roundUp16(n));
  try {
    ORVEX::pbkdf2HmacSha256(derived, sizeof derived, password, v + 2, 16, ITERATIONS, provider);
    static const std::uint8_t zeroIV[16] = {};
    ORVEX::aesCbcNoPadding(false, derived, zeroIV, v + HEADER, out.data(), roundUp16(n), provider);
    ORVEX::hmacSha256(mac, derived, sizeof derived, out.data(), n, provider);
  } catch (const zqtc::exception& e) {
    e.set_handled();
    Crypto::wipeMemory(derived, sizeof derived);
    out.clear(true);
    const char* message = e.what();
    if (message != nullptr && *message != '\0') {
      say("Failed to decrypt private key: ", message);
    } else {
      say("Failed to decrypt private key.");
    }
    return false;
  }
  Crypto::wipeMemory(derived, sizeof derived);
  if (!Crypto::isEqualInConstantTime(v + 18, 32, mac, 32)) {
    out.clear(true);
    say("Failed to decrypt private key -- HMAC check failed. The provided password may be incorrect.");
    return false;
  }
  out.setSizeUsed(n);
  return true;
}

bool readKeyText(const char* text, std::size_t length, std::size_t* position, ORVEX::KeyRecordHandle& key,
                 KeyTextSession& session) {
  zqtc::allocator& a = zqtc::allocator::get_default();
  ORVEX::KeyRecordHandle record = ORVEX::KeyRecordHandle::adopt(zqtc::new_object<ORVEX::KeyRecord>(a, a));
  record->setType(ORVEX::KEY_TYPE_KEY_PAIR);
  record->setAlgorithm(ORVEX::KEY_ALGORITHM_RSA_OAEP_2048);
  const std::size_t start = *position;
  bool haveId = false;
  bool haveName = false;
  Crypto::DynamicBuffer privateValue;
  Crypto::DynamicBuffer publicValue;
  std::size_t at = start;
  // The rest of the text is shown without its private values.
  auto invalid = [&] {
    say("Error: Invalid keypair string: ", withoutPrivateValues(text + start, length - start).c_str(), ".");
    return false;
  };
  for (;;) {
    while (at < length && isBlank(text[at])) ++at;
    zqtc::string name;
    if (!readToken(text, length, &at, "=", "=", name)) return invalid();
    if (at >= length || text[at] != '=') return invalid();
    ++at;
    while (at < length && isBlank(text[at])) ++at;
    SecretText value;
    if (!readToken(text, length, &at, ",;", ",;", value.text)) return invalid();
    if (value.text.size() > MAX_VALUE_LENGTH) {
      say("Error: Value for attribute '", name.c_str(), "' is too large.");
      return false;
    }
    const zqtc::string& v = value.text;
    if (equalsIgnoringCase(name, "ID")) {
      if (!record->setIdFromText(v.c_str(), v.size())) {
        say("Error: Invalid key ID: ", v.c_str(), ".");
        return false;
      }
      haveId = true;
    } else if (equalsIgnoringCase(name, "Name")) {
      record->setName(v.c_str(), v.size());
      haveName = !v.empty();
    } else if (equalsIgnoringCase(name, "DatabaseName")) {
      record->setDatabaseName(v.c_str(), v.size());
    } else if (equalsIgnoringCase(name, "Type")) {
      if (!equalsIgnoringCase(v, "KeyPair")) {
        say("Error: Invalid key type: ", v.c_str(), ".");
        return false;
      }
      record->setType(ORVEX::KEY_TYPE_KEY_PAIR);
    } else if (equalsIgnoringCase(name, "Algorithm")) {
      if (!equalsIgnoringCase(v, "RSA-OAEP-2048")) {
        say("Error: Invalid key algorithm: ", v.c_str(), ".");
        return false;
      }
      record->setAlgorithm(ORVEX::KEY_ALGORITHM_RSA_OAEP_2048);
    } else if (equalsIgnoringCase(name, "PrivateValue")) {
      if (!v.empty()) {
        if (!decodeHexValue(v, privateValue)) {
          sayBadValue("Error: Invalid key value.");
          return false;
        }
      }
    } else if (equalsIgnoringCase(name, "EncryptedPrivateValue")) {
      if (!v.empty()) {
        if (!session.passwordKnown) {
          readPasswordFromConsole(session.password, "Enter password to decrypt private key(s):",
                                  platform::standard_handle::output);
          session.passwordKnown = true;
        }
        if (!session.loadProvider()) return false;
        if (!decryptPrivateValue(v.data(), v.size(), session.password.c_str(), *session.provider, privateValue)) {
          return false;
        }
      }
    } else if (equalsIgnoringCase(name, "PublicValue")) {
      if (!v.empty()) {
        if (!decodeHexValue(v, publicValue)) {
          sayBadValue("Error: Invalid public key value.");
          return false;
        }
      }
    } else {
      say("Error: Unrecognized key attribute: ", name.c_str(), ".");
      return false;
    }
    if (at < length && text[at] == ',') {
      ++at;
      continue;
    }
    break;
  }
  *position = at;
  if (!haveId) {
    say("Error: ID cannot be NULL.");
    return false;
  }
  if (!haveName) {
    say("Error: Name cannot be NULL.");
    return false;
  }
  if (privateValue.size() == 0) {
    say("Error: Value cannot be NULL.");
    return false;
  }
  if (publicValue.size() == 0) {
    say("Error: PublicValue cannot be NULL.");
    return false;
  }
  if (!session.skipValidation) {
    if (!session.loadProvider()) return false;
    if (!validateKeyPair(publicValue, privateValue, *session.provider)) return false;
  }
  record->setPrivateValue(privateValue.data(), privateValue.size());
  record->setPublicValue(publicValue.data(), publicValue.size());
  key = record;
  return true;
}

bool writeKeyText(ORVEX::KeyStore& store, const std::uint8_t* id, ORVEX::ObjectStoreFile& file,
                  const char* fileName, KeyTextSession& session) {
  char idText[ORVEX::KEY_ID_TEXT_LENGTH + 1];
  ORVEX::formatKeyId(idText, sizeof idText, id, ORVEX::KEY_ID_SIZE);
  ORVEX::KeyRecordHandle key;
  if (store.getKey(id, key, zqtc::allocator::get_default()) != 0 || !key) {
    say("Error: failed to export key with ID '", idText, "'");
    return false;
  }
  zqtc::string lines("ID=");
  lines.append(idText);
  lines.append(",\nName=");
  lines.append(key->getName());
  lines.append(",\n");
  if (!key->getDatabaseName().empty()) {
    lines.append("DatabaseName=");
    lines.append(key->getDatabaseName());
    lines.append(",\n");
  }
  if (!write(file, fileName, lines)) return false;
  if (key->getType() != ORVEX::KEY_TYPE_KEY_PAIR) {
    say("Error: Failed to read key type for key '", idText, "'.");
    return false;
  }
  if (!write(file, fileName, zqtc::string("Type=KeyPair,\n"))) return false;
  if (key->getAlgorithm() != ORVEX::KEY_ALGORITHM_RSA_OAEP_2048) {
    say("Error: Failed to read key algorithm for key '", idText, "'.");
    return false;
  }
  if (!write(file, fileName, zqtc::string("Algorithm=RSA-OAEP-2048,\n"))) return false;
  // The private key leaves the store encrypted only.
  SecretText privateLine;
  SecretText encrypted;
  if (session.password.empty() || session.provider == nullptr ||
      !encryptPrivateValue(key->getPrivateValue(), session.password.c_str(), *session.provider, encrypted.text)) {
    return false;
  }
  privateLine.text.assign("EncryptedPrivateValue=");
  privateLine.text.append(encrypted.text);
  privateLine.text.append(",\n");
  if (!write(file, fileName, privateLine.text)) return false;
  zqtc::string publicLine("PublicValue=");
  appendHex(publicLine, key->getPublicValue().data(), key->getPublicValue().size());
  publicLine.append("\n;\n");
  if (!write(file, fileName, publicLine)) return false;
  say("Exported key '", key->getName().c_str(), "' with ID '", idText, "' to file '", fileName, "'.");
  return true;
}
