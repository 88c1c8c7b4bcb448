// Client key pairs: made here, kept in the local key store with their
// private key, their public key registered on the server; dropped from the
// key store after the server dropped them. The parameter checks and the
// trace lines every key operation shares.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/key_generator.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::KeyAdministration {

namespace CE = ClientEncryption;

void KeyOperations::trace(std::uint32_t level, const char* text,
                          const zqtc::string& more) const noexcept {
  call_.connection.home.connectionTrace().line(TRACE_SHIFT_DEBUG, level, text, more.c_str());
}

std::int32_t KeyOperations::algorithmNumber(const EncodedString& name) noexcept {
  return CE::getAlgorithmFromName(name.buffer(), static_cast<std::size_t>(name.byteLength()));
}

bool KeyOperations::stringParameterIsValid(const char* name, const EncodedString& value) const noexcept {
  if (!value.isEmpty()) return true;
  call_.connection.home.connectionTrace().line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR,
                                               "Property Name: ", name, " is empty");
  return false;
}

bool KeyOperations::bytesParameterIsValid(const char* name,
                                          const zqtc::vector<std::uint8_t>& value) const noexcept {
  // An id is the 16 bytes of a key id; fewer are as good as none.
  if (value.size() >= 16) return true;
  call_.connection.home.connectionTrace().line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_ERROR,
                                               "Property Name: ", name, " is NULL");
  return false;
}

ORVEX_Retcode KeyOperations::createClientKeypair(const EncodedString& name, const EncodedString& algorithm) {
  if (!stringParameterIsValid("keypair_name", name) || !stringParameterIsValid("algorithm_name", algorithm)) {
    return ORVEX_NOT_OK;
  }
  if (cache_.checkKeystorePassword(password(), *this) != 0) return ORVEX_NOT_OK;
  UUIDHandle id;
  CE::UUIDGenerator::generateUUID(id, allocator(), *this);
  if (!id) return ORVEX_NOT_OK;
  const std::int32_t number = algorithmNumber(algorithm);
  const RSAKeyPairHandle keyPair = CE::KeyGenerator::generateAsymmetricKeypair(number, allocator(), *this);
  if (!keyPair) return ORVEX_NOT_OK;
  zqtc::string sql("CREATE CLIENTSIDE ENCRYPTION KEYPAIR ", allocator());
  sql += quoteWith(name, '"');
  sql += " ALGORITHM '";
  appendText(sql, algorithm);
  sql += "' ENCODED PUBLIC KEYVALUE '";
  // The text as the generator wrote it, without a terminating zero.
  std::size_t publicLength = keyPair->getPublicKeyLength();
  while (publicLength > 0 && keyPair->getPublicKey()[publicLength - 1] == 0) --publicLength;
  sql.append(reinterpret_cast<const char*>(keyPair->getPublicKey()), publicLength);
  sql += "' KEYPAIR ID '";
  sql += id->toHexString();
  sql += "'";
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  zqtc::string nameText(allocator());
  name.appendTo(nameText, ORVEX_StringEncodingType::UTF8);
  const std::int32_t stored = cache_.storeClientKeypairInfo(id, nameText.c_str(), keyPair, number, password(), *this);
  if (stored != 0) return static_cast<ORVEX_Retcode>(stored);
  const ORVEX_Retcode rc = statement.execute(sql);
  // A key pair the server refused leaves nothing behind.
  if (rc != ORVEX_OK) cache_.dropClientKeypairInfo(id, password(), *this);
  return rc;
}

ORVEX_Retcode KeyOperations::dropClientKeypair(const zqtc::vector<std::uint8_t>& id) {
  if (!bytesParameterIsValid("ckp_id_bytes", id)) return ORVEX_NOT_OK;
  return static_cast<ORVEX_Retcode>(cache_.dropClientKeypairInfo(uuidOf(id.data()), password(), *this));
}

ORVEX_Retcode KeyOperations::dropClientKeypairMultiple(const EncodedString& name) {
  if (!stringParameterIsValid("keypair_name", name)) return ORVEX_NOT_OK;
  return dropReplyKeys("Dropped keypair with ID ", name, &CE::ClientEncryptionKeyCache::dropClientKeypairInfo);
}

ORVEX_Retcode KeyOperations::dropReplyKeys(const char* traceText, const EncodedString& name,
                                           DropFromCache drop) {
  zqtc::string nameText(allocator());
  appendText(nameText, name);
  for (const Session::ClientEncryptionKeyId& key : call_.connection.home.affectedKeyIds()) {
    const UUIDHandle id = uuidOf(key.bytes);
    zqtc::string line("'", allocator());
    line += id->toHexString();
    line += "' (Name: '";
    line += nameText;
    line += "')";
    trace(TRACE_LEVEL_INFO, traceText, line);
    const std::int32_t rc = (cache_.*drop)(id, password(), *this);
    if (rc != 0) return static_cast<ORVEX_Retcode>(rc);
  }
  return ORVEX_OK;
}

}  // namespace ORVEX::KeyAdministration
