// Column encryption keys: made by the client and sent to the server only
// wrapped with a key pair's public key; copies for further key pairs; the
// cache entries of keys the server dropped.
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/encryption/key_generator.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::KeyAdministration {

namespace CE = ClientEncryption;

namespace {

// "s"."k" of quoted names.
void appendKeyName(zqtc::string& sql, const EncodedString& schema, const EncodedString& key) {
  sql += quoteWith(schema, '"');
  sql += '.';
  sql += quoteWith(key, '"');
}

ORVEX_Retcode run(const Session::StatementRoles& connection, const zqtc::string& sql) {
  InternalStatement statement(connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  return statement.execute(sql);
}

}  // namespace

ORVEX_Retcode KeyOperations::createColumnEncryptionKey(const EncodedString& schema, const EncodedString& key,
                                                       const zqtc::vector<std::uint8_t>& cekId,
                                                       const EncodedString& keyPair,
                                                       const zqtc::vector<std::uint8_t>& keyPairId,
                                                       const EncodedString& algorithm, bool existingKey) {
  if (!stringParameterIsValid("schema_name", schema) || !stringParameterIsValid("key_name", key) ||
      !stringParameterIsValid("keypair_name", keyPair) || !bytesParameterIsValid("ckp_id_bytes", keyPairId) ||
      !stringParameterIsValid("algorithm_name", algorithm)) {
    return ORVEX_NOT_OK;
  }
  if (cache_.checkKeystorePassword(password(), *this) != 0) return ORVEX_NOT_OK;
  const CE::ClientKeypairInfoHandle record = cache_.getClientKeypairInfo(uuidOf(keyPairId.data()), password(), *this);
  if (!record) return ORVEX_NOT_OK;
  CE::ColumnCipherHandle cipher =
      CE::createAsymmetricCipher(record->keyPair, record->algorithm, CE::CIPHER_MODE_ENCRYPT, *this);
  if (!cipher) return ORVEX_NOT_OK;
  const std::int32_t number = algorithmNumber(algorithm);
  const CipherKeyHandle cek = CE::KeyGenerator::generateSymmetricKey(number, allocator(), *this);
  if (!cek) return ORVEX_NOT_OK;
  std::size_t wrappedLength = 0;
  const OwnedBytes wrapped = cipher->process(cek->getKey(), cek->getKeyLength(), wrappedLength);
  std::size_t textLength = 0;
  const OwnedBytes text =
      CE::KeyGenerator::createEncodedKey(number, wrapped.data(), wrappedLength, textLength, *this, 0);
  if (text.data() == nullptr || textLength == 0) return ORVEX_NOT_OK;
  zqtc::string sql(allocator());
  UUIDHandle id;
  if (existingKey) {
    if (!bytesParameterIsValid("cek_id_bytes", cekId)) return ORVEX_NOT_OK;
    id = uuidOf(cekId.data());
    sql += "ALTER CLIENTSIDE ENCRYPTION COLUMN KEY ";
    appendKeyName(sql, schema, key);
    sql += " ENCRYPTED WITH KEYPAIR ";
    sql += quoteWith(keyPair, '"');
    sql += " ENCRYPTED COLUMN KEYVALUE '";
    sql.append(reinterpret_cast<const char*>(text.data()), textLength);
    sql += "'";
  } else {
    CE::UUIDGenerator::generateUUID(id, allocator(), *this);
    if (!id) return ORVEX_NOT_OK;
    sql += "CREATE CLIENTSIDE ENCRYPTION COLUMN KEY ";
    appendKeyName(sql, schema, key);
    sql += " ALGORITHM '";
    appendText(sql, algorithm);
    sql += "' ENCRYPTED WITH KEYPAIR ";
    sql += quoteWith(keyPair, '"');
    sql += " ENCRYPTED COLUMN KEYVALUE '";
    sql.append(reinterpret_cast<const char*>(text.data()), textLength);
    sql += "' COLUMN KEY ID '";
    sql += id->toHexString();
    sql += "'";
  }
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  const ORVEX_Retcode rc = statement.execute(sql);
  // The creating process uses the key at once, without a round trip.
  if (rc == ORVEX_OK) cache_.storeColumnEncryptionKeyInfo(id, cek, number, password());
  return rc;
}

ORVEX_Retcode KeyOperations::grantAccessColumnEncryptionKey(const EncodedString& keyPair,
                                                            const zqtc::vector<std::uint8_t>& cekId,
                                                            const EncodedString& schema,
                                                            const EncodedString& key,
                                                            const EncodedString& publicKey,
                                                            const EncodedString& algorithm) {
  if (!stringParameterIsValid("keypair_name", keyPair) || !bytesParameterIsValid("key_id_bytes", cekId) ||
      !stringParameterIsValid("schema_name", schema) || !stringParameterIsValid("key_name", key) ||
      !stringParameterIsValid("pem_encoded_publickey", publicKey) ||
      !stringParameterIsValid("algorithm_name", algorithm)) {
    return ORVEX_NOT_OK;
  }
  try {
    std::int32_t cekAlgorithm = 0;
    const CipherKeyHandle cek = retrieveColumnEncryptionKeyAndAlgorithm(uuidOf(cekId.data()), cekAlgorithm);
    if (!cek) return ORVEX_NOT_OK;
    const std::int32_t number = algorithmNumber(algorithm);
    zqtc::allocator& a = allocator();
    const RSAKeyPairHandle pair =
        publicKeyPair(publicKey.buffer(), static_cast<std::size_t>(publicKey.byteLength()));
    CE::ColumnCipherHandle cipher = CE::createAsymmetricCipher(pair, number, CE::CIPHER_MODE_ENCRYPT, *this);
    if (!cipher) return ORVEX_NOT_OK;
    std::size_t wrappedLength = 0;
    const OwnedBytes wrapped = cipher->process(cek->getKey(), cek->getKeyLength(), wrappedLength);
    zqtc::string sql("ALTER CLIENTSIDE ENCRYPTION COLUMN KEY ", a);
    appendKeyName(sql, schema, key);
    sql += " ADD KEYCOPY ENCRYPTED WITH KEYPAIR ";
    sql += quoteWith(keyPair, '"');
    sql += " ENCRYPTED COLUMN KEYVALUE '";
    base64Encode(wrapped.data(), wrappedLength, sql);
    sql += "'";
    return run(call_.connection, sql);
  } catch (const zqtc::bad_alloc&) {
    error().addMemoryAllocationFailed(1);
  } catch (const zqtc::exception& e) {
    const zqtc::string text = messageOf(e);
    setRuntimeError(RuntimeError::COLUMN_KEY_ENCRYPTION_FAILED_WITH_REASON, text.c_str());
  } catch (...) {
    setRuntimeError(RuntimeError::COLUMN_KEY_ENCRYPTION_FAILED);
  }
  return ORVEX_NOT_OK;
}

ORVEX_Retcode KeyOperations::sendAddKeyCopyStatement(const EncodedString& key, const EncodedString& schema,
                                                     const UUIDHandle& cekId, const EncodedString& keyPair,
                                                     const UUIDHandle& keyPairId, const std::uint8_t* copy,
                                                     std::size_t copyLength) {
  zqtc::string text(allocator());
  base64Encode(copy, copyLength, text);
  zqtc::string sql("ALTER CLIENTSIDE ENCRYPTION COLUMN KEY ", allocator());
  appendKeyName(sql, schema, key);
  sql += " ADD KEYCOPY ENCRYPTED WITH KEYPAIR ";
  sql += quoteWith(keyPair, '"');
  sql += " KEYPAIR ID '";
  sql += keyPairId->toHexString();
  sql += "' ENCRYPTED COLUMN KEYVALUE '";
  sql += text;
  sql += "' COLUMN KEY ID '";
  sql += cekId->toHexString();
  sql += "'";
  return run(call_.connection, sql);
}

ORVEX_Retcode KeyOperations::sendKeyCopy(const EncodedString& key, const EncodedString& schema,
                                         const UUIDHandle& cekId, const EncodedString& keyPair,
                                         const UUIDHandle& keyPairId, const std::uint8_t* copy,
                                         std::size_t copyLength) {
  try {
    return sendAddKeyCopyStatement(key, schema, cekId, keyPair, keyPairId, copy, copyLength);
  } catch (const zqtc::bad_alloc&) {
    throw;
  } catch (const zqtc::exception& e) {
    e.set_handled();
    return ORVEX_NOT_OK;
  }
}

ORVEX_Retcode KeyOperations::dropColumnEncryptionKey(const zqtc::vector<std::uint8_t>& cekId) {
  if (!bytesParameterIsValid("cek_id_bytes", cekId)) return ORVEX_NOT_OK;
  return static_cast<ORVEX_Retcode>(cache_.dropColumnEncryptionKeyInfo(uuidOf(cekId.data()), password(), *this));
}

ORVEX_Retcode KeyOperations::dropColumnEncryptionKeyMultiple(const EncodedString& name) {
  if (!stringParameterIsValid("cek_name", name)) return ORVEX_NOT_OK;
  return dropReplyKeys("Dropped CEK with ID ", name, &CE::ClientEncryptionKeyCache::dropColumnEncryptionKeyInfo);
}

}  // namespace ORVEX::KeyAdministration
