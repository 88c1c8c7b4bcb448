// New versions of client key pairs: the pair made here and kept in the key
// store before the server learns of it, and a copy of every column key an
// older version of the pair opens, made here for the new version. What the
// server accepted stays; only a refused registration takes the new pair
// out of the key store again.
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

constexpr CheckedRuntimeErrorIndex<const char*> KEY_PAIR_VERSION_FAILED =
    RuntimeError::CLIENT_KEYPAIR_VERSION_FAILED;
constexpr char COLUMN_KEYS[] = "CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV";

// A copy of one column key version as the procedure lists it.
struct KeyCopyRow {
  explicit KeyCopyRow(zqtc::allocator& a) noexcept
      : schema(ORVEX_StringEncodingType::CESU8, a), key(ORVEX_StringEncodingType::CESU8, a) {}
  EncodedString schema;
  EncodedString key;
  UUIDHandle cekId;
  OwnedBytes copy;
  std::size_t copyLength = 0;
  UUIDHandle keyPairId;
};

void setName(EncodedString& name, const OwnedBytes& text, std::size_t length) {
  name.set(text.data(), static_cast<std::int64_t>(length), ORVEX_StringEncodingType::CESU8);
}

// The five columns of the row; raises with the reader's reason and the
// procedure's name.
void readKeyCopyRow(const InternalStatement& query, KeyCopyRow& row, zqtc::allocator& a) {
  readFrom(COLUMN_KEYS, [&] {
    // Each name is read before its length is passed on: the reader sets it.
    std::size_t length = 0;
    const OwnedBytes schema = readNameColumn(query, 1, length, a, "Schema Name");
    setName(row.schema, schema, length);
    const OwnedBytes key = readNameColumn(query, 2, length, a, "CEK Name");
    setName(row.key, key, length);
    row.cekId = readUuidColumn(query, 3, a, "CEK ID");
    row.copy = readBytesColumn(query, 4, row.copyLength, a, "encrypted CEK");
    row.keyPairId = readUuidColumn(query, 5, a, "CKP ID");
  });
}

}  // namespace

ORVEX_Retcode KeyOperations::createNewClientKeypairVersion(const EncodedString& name,
                                                           const zqtc::vector<std::uint8_t>& latestId,
                                                           const EncodedString& algorithm) {
  if (!stringParameterIsValid("keypair_name", name) ||
      !bytesParameterIsValid("latest_ckp_id_bytes", latestId) ||
      !stringParameterIsValid("algorithm_name", algorithm)) {
    return ORVEX_NOT_OK;
  }
  zqtc::allocator& a = allocator();
  const std::int32_t number = algorithmNumber(algorithm);
  const zqtc::string quotedName = quoteWith(name, '"');
  if (cache_.checkKeystorePassword(password(), *this) != 0) return ORVEX_NOT_OK;
  if (!cache_.getClientKeypairInfo(uuidOf(latestId.data()), password(), *this)) {
    setRuntimeError(KEY_PAIR_VERSION_FAILED,
                    "Latest version of the client keypair not found in the local keystore");
    return ORVEX_NOT_OK;
  }
  UUIDHandle newId;
  CE::UUIDGenerator::generateUUID(newId, a, *this);
  if (!newId) return ORVEX_NOT_OK;
  const RSAKeyPairHandle keyPair = CE::KeyGenerator::generateAsymmetricKeypair(number, a, *this);
  if (!keyPair) return ORVEX_NOT_OK;
  zqtc::string nameText(a);
  appendText(nameText, name);
  trace(TRACE_LEVEL_INFO, "Creating keypair with ID ", newId->toHexString() + " as new version of " + nameText);

  InternalStatement statement(call_.connection);
  bool autoCommit = call_.connection.settings.sessionSettings().autoCommit;
  bool ddlAutoCommit = call_.connection.transaction.isDDLAutocommit();
  zqtc::string table(a);
  ORVEX_Retcode result = ORVEX_OK;
  const auto fail = [&](const char* text) {
    setRuntimeError(KEY_PAIR_VERSION_FAILED, text);
    if (result == ORVEX_OK) result = ORVEX_NOT_OK;
  };
  const auto end = [&] {
    return endRotationStep(table, autoCommit, ddlAutoCommit, result, KEY_PAIR_VERSION_FAILED);
  };
  if (suspendAutoCommit(autoCommit, ddlAutoCommit) != ORVEX_OK) {
    fail("Failed to disable auto-commit");
    return end();
  }
  if (lockClientKeypair(quotedName) != ORVEX_OK) {
    fail(("Failed to lock client keypair " + quotedName).c_str());
    return end();
  }
  // The key store holds the new pair before the server knows it.
  zqtc::string utf8Name(a);
  name.appendTo(utf8Name, ORVEX_StringEncodingType::UTF8);
  if (cache_.storeClientKeypairInfo(newId, utf8Name.c_str(), keyPair, number, password(), *this) != 0) {
    result = ORVEX_NOT_OK;
    return end();
  }
  zqtc::string alter("ALTER CLIENTSIDE ENCRYPTION KEYPAIR ", a);
  alter += quotedName;
  alter += " ADD NEW VERSION ENCODED PUBLIC KEYVALUE '";
  std::size_t publicLength = keyPair->getPublicKeyLength();
  while (publicLength > 0 && keyPair->getPublicKey()[publicLength - 1] == 0) --publicLength;
  alter.append(reinterpret_cast<const char*>(keyPair->getPublicKey()), publicLength);
  alter += "' KEYPAIR ID '";
  alter += newId->toHexString();
  alter += "'";
  result = statement.execute(alter);
  if (result != ORVEX_OK) {
    // The only step undone: a version the server refused leaves no key.
    cache_.dropClientKeypairInfo(newId, password(), *this);
    return end();
  }

  std::vector<UUIDHandle> olderVersions;
  for (const Session::ClientEncryptionKeyId& id : call_.connection.home.affectedKeyIds()) {
    olderVersions.push_back(uuidOf(id.bytes));
  }
  char count[24];
  std::snprintf(count, sizeof count, "%zu", olderVersions.size());
  trace(TRACE_LEVEL_INFO, "Number of active older versions of the keypair: ", zqtc::string(count, a));
  zqtc::string call("CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV( '", a);
  if (const char* failed = callWithKeyIdTable(
          statement, table, olderVersions, true, call, zqtc::string("','','',?)", a),
          "Call to SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV failed.")) {
    fail(failed);
    return end();
  }
  KeyIdList done;
  KeyIdList skipped;
  while (result == ORVEX_OK && statement.nextRow()) {
    trace(TRACE_LEVEL_INFO, "Processing next row from CLIENTSIDE_ENCRYPTION_COLUMN_KEYS_DEV");
    KeyCopyRow row(a);
    OwnedBytes copy;
    std::size_t copyLength = 0;
    bool found = false;
    try {
      readKeyCopyRow(statement, row, a);
      if (done.contains(row.cekId)) {
        trace(TRACE_LEVEL_INFO, "A key copy for this CEK has already been created");
        continue;
      }
      copy = reencryptCek(row.cekId, row.copy.data(), row.copyLength, row.keyPairId, keyPair, number,
                          copyLength, found);
    } catch (const zqtc::bad_alloc&) {
      throw;
    } catch (const zqtc::exception& e) {
      fail(messageOf(e).c_str());
      break;
    }
    if (!found) {
      trace(TRACE_LEVEL_INFO, "Older version of keypair not found in local key store");
      if (!skipped.contains(row.cekId)) skipped.add(row.cekId);
      // What the attempt recorded is no failure of the operation.
      error().clear();
      continue;
    }
    if (sendKeyCopy(row.key, row.schema, row.cekId, name, newId, copy.data(), copyLength) != ORVEX_OK) {
      fail("ADD KEY COPY statement failed");
      break;
    }
    done.add(row.cekId);
    if (skipped.remove(row.cekId)) {
      trace(TRACE_LEVEL_INFO, "Removing CEK with UUID ",
            row.cekId->toHexString() + " from the list of skipped CEKs");
    }
  }
  if (!skipped.empty()) {
    fail("No keypair version found in the local store to decrypt one of the CEK copies");
  }
  statement.closeResult();
  if (result == ORVEX_OK) call_.connection.transaction.commit();
  return end();
}

}  // namespace ORVEX::KeyAdministration
