#include "crypto/shared/scram/scram.h"

#include "crypto/shared/common/buffer.h"
#include "crypto/shared/common/wipe_memory.h"
#include "crypto/shared/provider/derive_pbkdf2.h"
#include "zqt/base/msgarg.h"
#include "zqt/base/stdexcept.h"

namespace Crypto::Primitive {

namespace {

constexpr std::size_t kSaltLength = 16;
constexpr std::size_t kSaltedPasswordLength = 32;

// Offsets of the four areas of the work block, in units of L.
enum Area { ClientKeyArea = 0, ClientSignatureArea = 1, StoredKeyArea = 2, ServerKeyArea = 3 };

}  // namespace

SCRAM::SCRAM(std::int32_t number, zqtc::allocator& a)
    : m_Allocator(a),
      m_Algorithm(number),
      m_Length(0),
      m_Hmac(createHMAC(number, a)),
      m_Hash(createHash(number, a)),
      m_Work(nullptr) {
  if (!m_Hmac || !m_Hash) {
    zqtc::raise_exception(
        zqtc::invalid_argument(__FILE__, __LINE__, "SCRAM algorithm must be 1, 2 or 3"));
  }
  m_Length = m_Hash->getLength();
  m_Work = static_cast<std::uint8_t*>(zqtc::allocator::allocate(a, 4 * m_Length));
}

SCRAM::~SCRAM() {
  wipeMemory(m_Work, 4 * m_Length);
  zqtc::allocator::deallocate(m_Allocator, m_Work);
}

void SCRAM::hmac(std::uint8_t* out, const void* key, std::size_t keyLength, const void* part0,
                 std::size_t length0, const void* part1, std::size_t length1, const void* part2,
                 std::size_t length2) {
  m_Hmac->init(key, keyLength);
  m_Hmac->update(part0, length0);
  if (part1 != nullptr) m_Hmac->update(part1, length1);
  if (part2 != nullptr) m_Hmac->update(part2, length2);
  m_Hmac->final(out, m_Length);
}

void SCRAM::hash(std::uint8_t* out, const void* data, std::size_t length) {
  m_Hash->init();
  m_Hash->update(data, length);
  m_Hash->final(out, m_Length);
}

void SCRAM::deriveKeys(std::uint8_t* storedKey, std::uint8_t* serverKey, const void* salt,
                       std::size_t saltLength, const void* password, std::size_t passwordLength,
                       std::uint8_t* clientKey) {
  hmac(storedKey, password, passwordLength, salt, saltLength);  // SaltedPassword
  deriveFromSaltedPassword(storedKey, serverKey, salt, saltLength, clientKey);
}

void SCRAM::deriveFromSaltedPassword(std::uint8_t* storedKey, std::uint8_t* serverKey,
                                     const void* salt, std::size_t saltLength,
                                     std::uint8_t* clientKey) {
  hmac(serverKey, storedKey, m_Length, salt, saltLength);
  std::uint8_t* client = clientKey != nullptr ? clientKey : storedKey;
  hash(client, storedKey, m_Length);
  hash(storedKey, client, m_Length);  // overwrites SaltedPassword
}

std::int32_t SCRAM::generateClient(std::uint8_t* clientProof, std::uint8_t* serverProof,
                                   const void* clientChallenge, std::size_t clientChallengeLength,
                                   const void* salt, std::size_t saltLength,
                                   const void* serverChallenge, std::size_t serverChallengeLength,
                                   const void* password, std::size_t passwordLength) {
  const std::size_t l = m_Length;
  std::uint8_t* clientKey = m_Work + ClientKeyArea * l;
  std::uint8_t* clientSignature = m_Work + ClientSignatureArea * l;
  std::uint8_t* storedKey = m_Work + StoredKeyArea * l;
  std::uint8_t* serverKey = m_Work + ServerKeyArea * l;
  try {
    deriveKeys(storedKey, serverKey, salt, saltLength, password, passwordLength, clientKey);
  } catch (...) {
    wipeMemory(m_Work, 4 * l);
    throw;
  }
  hmac(clientSignature, storedKey, l, salt, saltLength, serverChallenge, serverChallengeLength,
       clientChallenge, clientChallengeLength);
  for (std::size_t i = 0; i < l; ++i) clientProof[i] = clientKey[i] ^ clientSignature[i];
  wipeMemory(clientKey, 2 * l);  // ClientKey and ClientSignature
  if (serverProof != nullptr) {
    hmac(serverProof, serverKey, l, clientChallenge, clientChallengeLength, salt, saltLength,
         serverChallenge, serverChallengeLength);
  }
  wipeMemory(storedKey, 2 * l);  // StoredKey and ServerKey
  return 0;
}

SCRAMPBKDF2SHA256::SCRAMPBKDF2SHA256(std::uint64_t iterations, zqtc::allocator& a)
    : SCRAM(Algorithm::SHA256, a), m_Iterations(iterations) {}

void SCRAMPBKDF2SHA256::deriveKeys(std::uint8_t* storedKey, std::uint8_t* serverKey,
                                   const void* salt, std::size_t saltLength, const void* password,
                                   std::size_t passwordLength, std::uint8_t* clientKey) {
  if (saltLength != kSaltLength) {
    zqtc::runtime_error e(__FILE__, __LINE__, "SaltLength must be 16 but is $SaltLength$");
    e << zqtc::msgarg_uint64("SaltLength", saltLength);
    zqtc::raise_exception(e);
  }
  // The password is handed on as a view of the caller's bytes, not copied.
  // SaltedPassword lives in a block of the object's allocator that its
  // buffer wipes before giving it back (also when the derivation raises).
  const zqtc::string passwordView =
      zqtc::string::view(static_cast<const char*>(password), passwordLength);
  FixedSizeBuffer<kSaltLength, false> saltBuffer;
  saltBuffer.assign(salt, saltLength);
  DynamicBuffer saltedPassword(getAllocator(), kSaltedPasswordLength);
  Provider::derivePBKDF2HMACSHA256(passwordView, saltBuffer, kSaltedPasswordLength, m_Iterations,
                                   saltedPassword);
  saltedPassword.copyTo(storedKey, getLength());
  deriveFromSaltedPassword(storedKey, serverKey, salt, saltLength, clientKey);
}

}  // namespace Crypto::Primitive
