// Work on every version of a column key at once: a grant of all of them to
// a key pair, each version unwrapped from a copy a local key pair opens
// and wrapped for the grantee; and a new version, made here, registered
// through the first key pair with the key-admin right and copied for every
// other key pair that holds a version. What the server accepted stays.
#include <cstdio>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/key_generator.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_id_list.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::KeyAdministration {

namespace CE = ClientEncryption;

namespace {

constexpr CheckedRuntimeErrorIndex<const char*> GRANT_FAILED =
    RuntimeError::COLUMN_KEY_ENCRYPTION_FAILED_WITH_REASON;
constexpr CheckedRuntimeErrorIndex<const char*> VERSION_FAILED = RuntimeError::COLUMN_KEY_VERSION_FAILED;
constexpr char PUBLIC_KEYS[] = "CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV";

// A key pair with a copy of a version of the column key, as the public
// key procedure lists it.
struct KeyHolderRow {
  explicit KeyHolderRow(zqtc::allocator& a) noexcept : keyPairName(ORVEX_StringEncodingType::CESU8, a) {}
  UUIDHandle cekId;
  EncodedString keyPairName;
  UUIDHandle keyPairId;
  std::int32_t algorithm = 0;
  RSAKeyPairHandle publicKey;
  bool keyAdmin = false;
};

bool isTrue(const OwnedBytes& text, std::size_t length) noexcept {
  static constexpr char TRUE_TEXT[] = "TRUE";
  if (length != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char ch = static_cast<char>(text.data()[i]);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch != TRUE_TEXT[i]) return false;
  }
  return true;
}

}  // namespace

ORVEX_Retcode KeyOperations::grantAccessColumnEncryptionKeyMultiple(const EncodedString& schema,
                                                                    const EncodedString& key,
                                                                    const EncodedString& keyPair,
                                                                    const EncodedString& algorithm) {
  if (!stringParameterIsValid("schema_name", schema) || !stringParameterIsValid("cek_name", key) ||
      !stringParameterIsValid("keypair_name", keyPair) || !stringParameterIsValid("algorithm_name", algorithm)) {
    return ORVEX_NOT_OK;
  }
  zqtc::allocator& a = allocator();
  const std::int32_t number = algorithmNumber(algorithm);
  const zqtc::string quotedKeyPair = quoteWith(keyPair, '"');
  if (cache_.checkKeystorePassword(password(), *this) != 0) return ORVEX_NOT_OK;
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  bool autoCommit = false;
  bool ddlAutoCommit = false;
  if (const ORVEX_Retcode rc = suspendAutoCommit(autoCommit, ddlAutoCommit); rc != ORVEX_OK) {
    setRuntimeError(GRANT_FAILED, "Failed to disable auto-commit");
    return rc;
  }
  zqtc::string table(a);
  ORVEX_Retcode result = ORVEX_OK;
  const auto fail = [&](const char* text) {
    setRuntimeError(GRANT_FAILED, text);
    if (result == ORVEX_OK) result = ORVEX_NOT_OK;
  };
  const auto end = [&] { return endRotationStep(table, autoCommit, ddlAutoCommit, result, GRANT_FAILED); };
  if (lockClientKeypair(quotedKeyPair) != ORVEX_OK) {
    fail(("Failed to lock client keypair " + quotedKeyPair).c_str());
    return end();
  }
  UUIDHandle targetId;
  RSAKeyPairHandle target;
  try {
    target = retrievePublicKey(keyPair, targetId);
  } catch (const zqtc::bad_alloc&) {
    throw;
  } catch (const zqtc::exception& e) {
    fail(messageOf(e).c_str());
    return end();
  }
  if (!target) {
    fail("Failed to retrieve public key from the server");
    return end();
  }
  trace(TRACE_LEVEL_INFO, "Making a list of all the keypairs in the local key store");
  bool listed = false;
  const std::vector<UUIDHandle> localKeyPairs = cache_.getClientKeyPairIDs(password(), *this, listed);
  if (!listed) {
    fail("Failed to load keypair list from key store.");
    return end();
  }
  zqtc::string call("CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( '", a);
  zqtc::string after("',", a);
  after += quoteWith(schema, '\'');
  after += ",";
  after += quoteWith(key, '\'');
  after += ",?)";
  if (const char* failed = callWithKeyIdTable(statement, table, localKeyPairs, true, call, after,
                                              "Failed to get list of CEK IDs from the server.")) {
    fail(failed);
    return end();
  }
  KeyIdList done;
  while (statement.nextRow()) {
    trace(TRACE_LEVEL_INFO, "Processing next result row from CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV");
    EncodedString rowSchema(ORVEX_StringEncodingType::CESU8, a);
    UUIDHandle cekId;
    UUIDHandle keyPairId;
    OwnedBytes copy;
    std::size_t copyLength = 0;
    OwnedBytes wrapped;
    std::size_t wrappedLength = 0;
    bool found = false;
    try {
      readFrom("CLIENTSIDE_ENCRYPTION_KEYS_DEV", [&] {
        std::size_t length = 0;
        const OwnedBytes name = readNameColumn(statement, 1, length, a, "Schema Name");
        rowSchema.set(name.data(), static_cast<std::int64_t>(length), ORVEX_StringEncodingType::CESU8);
        cekId = readUuidColumn(statement, 2, a, "CEK ID");
        copy = readBytesColumn(statement, 3, copyLength, a, "encrypted CEK");
        keyPairId = readUuidColumn(statement, 4, a, "CKP ID");
      });
      if (done.contains(cekId)) {
        trace(TRACE_LEVEL_INFO, "  A key copy for this CEK has already been created");
        continue;
      }
      wrapped = reencryptCek(cekId, copy.data(), copyLength, keyPairId, target, number, wrappedLength, found);
    } catch (const zqtc::bad_alloc&) {
      throw;
    } catch (const zqtc::exception& e) {
      fail(messageOf(e).c_str());
      break;
    }
    if (!found) {
      fail(("Key pair with ID '" + keyPairId->toHexString() + "' not found in local keystore").c_str());
      break;
    }
    if (sendKeyCopy(key, rowSchema, cekId, keyPair, targetId, wrapped.data(), wrappedLength) != ORVEX_OK) {
      fail("ADD KEY COPY statement failed");
      break;
    }
    done.add(cekId);
  }
  statement.closeResult();
  return end();
}

ORVEX_Retcode KeyOperations::createNewColumnEncryptionKeyVersion(const EncodedString& schema,
                                                                 const EncodedString& key,
                                                                 const EncodedString& algorithm) {
  if (!stringParameterIsValid("schema_name", schema) || !stringParameterIsValid("cek_name", key)) {
    return ORVEX_NOT_OK;
  }
  zqtc::allocator& a = allocator();
  const zqtc::string quotedSchema = quoteWith(schema, '"');
  const zqtc::string quotedKey = quoteWith(key, '"');
  if (cache_.checkKeystorePassword(password(), *this) != 0) return ORVEX_NOT_OK;
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  bool autoCommit = call_.connection.settings.sessionSettings().autoCommit;
  bool ddlAutoCommit = call_.connection.transaction.isDDLAutocommit();
  zqtc::string table(a);
  ORVEX_Retcode result = ORVEX_OK;
  const auto fail = [&](const char* text) {
    setRuntimeError(VERSION_FAILED, text);
    if (result == ORVEX_OK) result = ORVEX_NOT_OK;
  };
  const auto end = [&] { return endRotationStep(table, autoCommit, ddlAutoCommit, result, VERSION_FAILED); };
  if (suspendAutoCommit(autoCommit, ddlAutoCommit) != ORVEX_OK) {
    fail("Failed to disable auto-commit");
    return end();
  }
  UUIDHandle newId;
  CE::UUIDGenerator::generateUUID(newId, a, *this);
  const std::int32_t number = algorithmNumber(algorithm);
  const CipherKeyHandle newKey = newId ? CE::KeyGenerator::generateSymmetricKey(number, a, *this) : CipherKeyHandle();
  if (!newKey) {
    if (result == ORVEX_OK) result = ORVEX_NOT_OK;
    return end();
  }
  // The versions the key has now.
  zqtc::string versions("CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( 'DUMMY',", a);
  versions += quoteWith(schema, '\'');
  versions += ",";
  versions += quoteWith(key, '\'');
  versions += ",?)";
  if (statement.execute(versions) != ORVEX_OK) {
    fail("Call to SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV failed.");
    return end();
  }
  KeyIdList activeVersions;
  while (statement.nextRow()) {
    trace(TRACE_LEVEL_INFO, "Processing next row from CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV");
    UUIDHandle cekId;
    try {
      cekId = readUuidColumn(statement, 3, a, "CEK ID");
    } catch (const zqtc::bad_alloc&) {
      throw;
    } catch (const zqtc::exception&) {
      fail("Failed to read CEK ID from CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV");
      break;
    }
    trace(TRACE_LEVEL_INFO, "  CEK ID: ", cekId->toHexString());
    if (activeVersions.contains(cekId)) {
      trace(TRACE_LEVEL_INFO, "  Already seen this CEK ID");
    } else {
      activeVersions.add(cekId);
    }
  }
  statement.closeResult();
  if (result != ORVEX_OK) return end();
  char count[24];
  std::snprintf(count, sizeof count, "%zu", activeVersions.ids().size());
  trace(TRACE_LEVEL_INFO, "Number of active versions of the CEK: ", zqtc::string(count, a));
  zqtc::string holders("CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV( '", a);
  if (const char* failed = callWithKeyIdTable(
          statement, table, activeVersions.ids(), false, holders, zqtc::string("','',?)", a),
          "Call to SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV failed.")) {
    fail(failed);
    return end();
  }
  bool creating = true;
  KeyIdList done;
  while (result == ORVEX_OK && statement.nextRow()) {
    trace(TRACE_LEVEL_INFO, "Processing next row from CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV");
    KeyHolderRow row(a);
    zqtc::string algorithmText(a);
    try {
      readFrom(PUBLIC_KEYS, [&] {
        std::size_t length = 0;
        row.cekId = readUuidColumn(statement, 1, a, "CEK ID");
        trace(TRACE_LEVEL_DEBUG, "  CEK ID: ", row.cekId->toHexString());
        const OwnedBytes name = readNameColumn(statement, 2, length, a, "CKP Name");
        row.keyPairName.set(name.data(), static_cast<std::int64_t>(length), ORVEX_StringEncodingType::CESU8);
        trace(TRACE_LEVEL_DEBUG, "  CKP Name: ", zqtc::string(reinterpret_cast<const char*>(name.data()), length, a));
        row.keyPairId = readUuidColumn(statement, 3, a, "CKP ID");
        trace(TRACE_LEVEL_DEBUG, "  CKP ID: ", row.keyPairId->toHexString());
        const OwnedBytes algorithmName = readStringColumn(statement, 4, length, a, "Algorithm Name");
        algorithmText.assign(reinterpret_cast<const char*>(algorithmName.data()), length);
        trace(TRACE_LEVEL_DEBUG, "  Algorithm: ", algorithmText);
        row.algorithm = CE::getAlgorithmFromName(algorithmText.c_str(), length);
        if (row.algorithm == CE::ALGORITHM_NONE) return;
        const OwnedBytes publicKey = readStringColumn(statement, 5, length, a, "public key value");
        row.publicKey = publicKeyPair(publicKey.data(), length);
        const OwnedBytes admin = readStringColumn(statement, 6, length, a, "key admin bit");
        trace(TRACE_LEVEL_DEBUG, "  Key Admin: ", zqtc::string(reinterpret_cast<const char*>(admin.data()), length, a));
        row.keyAdmin = isTrue(admin, length);
      });
    } catch (const zqtc::bad_alloc&) {
      throw;
    } catch (const zqtc::exception& e) {
      fail(messageOf(e).c_str());
      break;
    }
    if (row.algorithm == CE::ALGORITHM_NONE) {
      fail(("Read unrecognized Algorithm Name from CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV: " + algorithmText)
               .c_str());
      break;
    }
    if (creating) {
      if (!row.keyAdmin) {
        trace(TRACE_LEVEL_INFO, "Not a key admin, moving to next row");
        continue;
      }
      trace(TRACE_LEVEL_INFO, "Creating new version of CEK '",
            zqtc::string(key.buffer(), static_cast<std::size_t>(key.byteLength()), a) + "' using keypair with ID '" +
                row.keyPairId->toHexString() + "'");
      OwnedBytes wrapped;
      std::size_t wrappedLength = 0;
      zqtc::string alter("ALTER CLIENTSIDE ENCRYPTION COLUMN KEY ", a);
      try {
        wrapped = encryptCek(newKey, row.publicKey, row.algorithm, wrappedLength);
        alter += quotedSchema;
        alter += '.';
        alter += quotedKey;
        alter += " ADD NEW VERSION ENCRYPTED WITH KEYPAIR ";
        alter += quoteWith(row.keyPairName, '"');
        alter += " KEYPAIR ID '";
        alter += row.keyPairId->toHexString();
        alter += "' ENCRYPTED COLUMN KEYVALUE '";
        base64Encode(wrapped.data(), wrappedLength, alter);
        alter += "' COLUMN KEY ID '";
        alter += newId->toHexString();
        alter += "'";
      } catch (const zqtc::bad_alloc&) {
        throw;
      } catch (const zqtc::exception& e) {
        fail(messageOf(e).c_str());
        break;
      }
      InternalStatement create(call_.connection);
      if (create.execute(alter) != ORVEX_OK) {
        fail("Internal ALTER statement failed");
        break;
      }
      done.add(row.keyPairId);
      creating = false;
      // Every other holder gets its copy of the new version now, from the
      // first row on.
      trace(TRACE_LEVEL_INFO, "Restarting CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV query");
      statement.closeResult();
      if (const ORVEX_Retcode rc = statement.execute(holders); rc != ORVEX_OK) {
        result = rc;
        break;
      }
      continue;
    }
    if (done.contains(row.keyPairId)) {
      trace(TRACE_LEVEL_INFO, "A key copy for this keypair has already been created");
      continue;
    }
    trace(TRACE_LEVEL_INFO, "Creating key copy for keypair with ID '", row.keyPairId->toHexString() + "'");
    ORVEX_Retcode sent = ORVEX_NOT_OK;
    try {
      std::size_t wrappedLength = 0;
      const OwnedBytes wrapped = encryptCek(newKey, row.publicKey, row.algorithm, wrappedLength);
      sent = sendAddKeyCopyStatement(key, schema, newId, row.keyPairName, row.keyPairId, wrapped.data(),
                                     wrappedLength);
    } catch (const zqtc::bad_alloc&) {
      throw;
    } catch (const zqtc::exception& e) {
      fail(messageOf(e).c_str());
      break;
    }
    if (sent != ORVEX_OK) {
      fail("ADD KEY COPY statement failed");
      break;
    }
    done.add(row.keyPairId);
  }
  statement.closeResult();
  if (result == ORVEX_OK) {
    if (creating) {
      fail("Did not receive a public key from any key admin");
    } else {
      cache_.storeColumnEncryptionKeyInfo(newId, newKey, number, password());
    }
  }
  return end();
}

}  // namespace ORVEX::KeyAdministration
