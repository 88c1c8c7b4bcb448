// ORVEX::KeyAdministration::KeyOperations: the connection's key operations
// of client-side encryption for one call (key_administrator.h): the
// retrieval of column encryption keys (CEKs) from the key cache or the
// server and their wrapping with key pairs, the client key pairs, and the
// column encryption keys.
//
// Rules:
// * The server only ever sees a CEK wrapped with a key pair's public key
//   (RSA-OAEP-2048); private keys stay in the key store. Plaintext keys
//   live in CipherKey objects, which wipe them; decrypted bytes are wiped
//   before their block goes.
// * Every key cache call passes the connection's key store password.
// * Errors go to the call's item as runtime errors (SQL code -10429); the
//   SQL of the operations runs on internal statements (internal_sql.h)
//   whose own errors stay with them. A parameter that is empty or missing
//   ends an operation with 1 and only a DEBUG trace line.
// * retrieveColumnEncryptionKeyAndAlgorithm raises nothing; decryptCek,
//   encryptCek, reencryptCek and retrievePublicKey raise to their caller.
//
// The library orvex_key_administration (interfaces/orvex/impl/key_administration/) holds the key
// operations of client-side encryption that replies ask for, installed behind every connection of a
// program that links the library (key_administrator_installation.cpp, over orvex_connection's
// key_administrator.h): the retrieval of column encryption keys from the key cache or the server's
// wrapped copies, their wrapping with a key pair's public key, client key pairs and column
// encryption keys, all run as SQL on statements of the connection (internal_sql.h); the column
// value ciphers of encrypted parameters and result columns (column_ciphers.cpp); the building
// blocks of key rotation (the session user, key id tables filled in batches, the key pair lock, the
// texts of the batched select and update, key_rotation_sql.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "interfaces/orvex/impl/connection/client_key_administration.h"
#include "interfaces/orvex/impl/connection/key_administrator.h"
#include "interfaces/orvex/impl/encryption/encryption_item.h"
#include "interfaces/orvex/impl/encryption/key_cache.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/string.h"
#include "zqt/base/vector.h"

namespace ORVEX {
class ResultSet;
}

namespace ORVEX::KeyAdministration {

class InternalStatement;

using ClientEncryption::CipherKeyHandle;
using ClientEncryption::RSAKeyPairHandle;
using ClientEncryption::UUIDHandle;
using Conversion::OwnedBytes;

class KeyOperations final : public ClientEncryption::EncryptionItem {
 public:
  KeyOperations(const Session::KeyAdministrationCall& call,
                ClientEncryption::ClientEncryptionKeyCache& cache) noexcept
      : call_(call), cache_(cache) {}

  // The operation a reply's options ask for.
  ORVEX_Retcode administer(const Session::KeyAdministrationRequest& request) noexcept;

  // ---- Column encryption key retrieval ----

  // The CEK of `cekId` with its algorithm: from the cache, else unwrapped
  // from the copy of the first local key pair the server answers for (then
  // cached). None with runtime error 184 or 185 (algorithm 0), or with the
  // key store's error.
  CipherKeyHandle retrieveColumnEncryptionKeyAndAlgorithm(const UUIDHandle& cekId,
                                                          std::int32_t& algorithm) noexcept;
  // The cached CEK, else `copy` unwrapped with local key pair `keyPairId`
  // (not cached); none with `found` false when there is no such key pair.
  CipherKeyHandle decryptCek(const UUIDHandle& cekId, const std::uint8_t* copy,
                             std::size_t copyLength, const UUIDHandle& keyPairId,
                             std::int32_t keyPairAlgorithm, bool& found);
  // `cek` wrapped with the public key of `keyPair`.
  OwnedBytes encryptCek(const CipherKeyHandle& cek, const RSAKeyPairHandle& keyPair,
                        std::int32_t keyPairAlgorithm, std::size_t& length);
  // decryptCek, then encryptCek with `keyPair`; empty when not found.
  OwnedBytes reencryptCek(const UUIDHandle& cekId, const std::uint8_t* copy,
                          std::size_t copyLength, const UUIDHandle& oldKeyPairId,
                          const RSAKeyPairHandle& keyPair, std::int32_t keyPairAlgorithm,
                          std::size_t& length, bool& found);
  // The latest public key of key pair `name` from the server, with its id.
  // None (nothing raised) when no statement can be made.
  RSAKeyPairHandle retrievePublicKey(const EncodedString& name, UUIDHandle& keyPairId);

  // The column value cipher of the column key of `keyId` (16 bytes):
  // random encryption with bit 0x02 of `flag`, else deterministic; for
  // `use`. Null with the error on the item.
  ClientEncryption::ColumnCipherRef columnCipher(const std::uint8_t* keyId, std::uint8_t flag,
                                                 ClientEncryption::CipherUse use) noexcept;

  // ---- Client key pairs ----

  ORVEX_Retcode createClientKeypair(const EncodedString& name, const EncodedString& algorithm);
  ORVEX_Retcode dropClientKeypair(const zqtc::vector<std::uint8_t>& id);
  ORVEX_Retcode dropClientKeypairMultiple(const EncodedString& name);

  // ---- Column encryption keys ----

  ORVEX_Retcode createColumnEncryptionKey(const EncodedString& schema, const EncodedString& key,
                                          const zqtc::vector<std::uint8_t>& cekId,
                                          const EncodedString& keyPair,
                                          const zqtc::vector<std::uint8_t>& keyPairId,
                                          const EncodedString& algorithm, bool existingKey);
  ORVEX_Retcode grantAccessColumnEncryptionKey(const EncodedString& keyPair,
                                               const zqtc::vector<std::uint8_t>& cekId,
                                               const EncodedString& schema,
                                               const EncodedString& key,
                                               const EncodedString& publicKey,
                                               const EncodedString& algorithm);
  // ADD KEYCOPY with explicit ids; raises what the Base64 text raises.
  ORVEX_Retcode sendAddKeyCopyStatement(const EncodedString& key, const EncodedString& schema,
                                        const UUIDHandle& cekId, const EncodedString& keyPair,
                                        const UUIDHandle& keyPairId, const std::uint8_t* copy,
                                        std::size_t copyLength);
  // The same, where a raised failure (but running out of memory) is one
  // more failed statement.
  ORVEX_Retcode sendKeyCopy(const EncodedString& key, const EncodedString& schema,
                            const UUIDHandle& cekId, const EncodedString& keyPair,
                            const UUIDHandle& keyPairId, const std::uint8_t* copy,
                            std::size_t copyLength);
  ORVEX_Retcode dropColumnEncryptionKey(const zqtc::vector<std::uint8_t>& cekId);
  ORVEX_Retcode dropColumnEncryptionKeyMultiple(const EncodedString& name);

  // ---- Building blocks of key rotation ----

  // The session's user ("" first); 0, the failing step's code, or 1.
  ORVEX_Retcode getCurrentUser(zqtc::string& user);
  // A new row table USER.__KEYIDS_<32 hex digits> of one id column
  // (ENCRYPTED_WITH_KEYPAIR_ID for key pair ids, else
  // COLUMN_ENCRYPTION_KEY_ID) filled with `ids`, 10000 rows an execution.
  // `table` is set before the table is made, so that it can be dropped
  // whatever happens next.
  ORVEX_Retcode createKeyIdTable(zqtc::string& table, const std::vector<UUIDHandle>& ids,
                                 bool keyPairIds);
  // A procedure that reads a key id table: the table of `ids` is made
  // (createKeyIdTable) and committed, so that the procedure sees it; the
  // table's name and `after` are added to `call` (the CALL text up to the
  // name), which is executed on `statement`. Null when it ran; else the text
  // of the failure, "Failed to create temporary Key ID table." or
  // `callFailed`.
  const char* callWithKeyIdTable(InternalStatement& statement, zqtc::string& table,
                                 const std::vector<UUIDHandle>& ids, bool keyPairIds,
                                 zqtc::string& call, const zqtc::string& after,
                                 const char* callFailed);
  ORVEX_Retcode dropTemporaryTable(const zqtc::string& table);
  // `quotedName` already quoted as an identifier.
  ORVEX_Retcode lockClientKeypair(const zqtc::string& quotedName);
  // The batched select and update that copy the read columns into their
  // receiving columns; `schema` and `table` already quoted.
  static void buildTransformSelect(zqtc::string& out, const zqtc::string& schema,
                                   const zqtc::string& table,
                                   const zqtc::vector<Session::ColumnTransformationEntry>& columns,
                                   const zqtc::vector<EncodedString>& primaryKey,
                                   std::int32_t batchSize);
  static void buildTransformUpdate(zqtc::string& out, const zqtc::string& schema,
                                   const zqtc::string& table,
                                   const zqtc::vector<Session::ColumnTransformationEntry>& columns,
                                   const zqtc::vector<EncodedString>& primaryKey);

  // ---- Key rotation ----

  // A new version of key pair `name` (its latest version `latestId`, which
  // the key store holds): made here and registered, then a copy of every
  // column key an older version (the reply's key id list) opens, for it.
  ORVEX_Retcode createNewClientKeypairVersion(const EncodedString& name,
                                              const zqtc::vector<std::uint8_t>& latestId,
                                              const EncodedString& algorithm);
  // A copy of every version of column key schema.key for key pair
  // `keyPair`, each unwrapped with a local key pair.
  ORVEX_Retcode grantAccessColumnEncryptionKeyMultiple(const EncodedString& schema,
                                                       const EncodedString& key,
                                                       const EncodedString& keyPair,
                                                       const EncodedString& algorithm);
  // A new version of column key schema.key, made here, registered through
  // the first key-admin key pair and copied for every other key pair that
  // holds a version; kept in the key cache once all of it succeeded.
  ORVEX_Retcode createNewColumnEncryptionKeyVersion(const EncodedString& schema,
                                                    const EncodedString& key,
                                                    const EncodedString& algorithm);

  // ---- Column re-encryption (column_reencryption.cpp) ----

  // Moves the values of the columns' first names into their second ones
  // through prepared statements of the connection (so they are decrypted
  // and encrypted by their columns' ciphers), marking each row done in the
  // third, in batches, then locks the table and finishes the change.
  ORVEX_Retcode transformColumns(const EncodedString& schema, const EncodedString& table,
                                 const zqtc::vector<Session::ColumnTransformationEntry>& columns,
                                 const zqtc::vector<EncodedString>& primaryKey);

  // ---- The transaction of key rotation (transaction_bracket.cpp) ----

  // Auto-commit and DDL auto-commit off (commits first when auto-commit is
  // off), the settings before in the two out values (not written when that
  // commit fails): 0 or the failing step's code.
  ORVEX_Retcode suspendAutoCommit(bool& savedAutoCommit, bool& savedDDLAutoCommit);
  // Commits, then the settings back on that were on: 0 or the failing
  // step's code.
  ORVEX_Retcode restoreAutoCommit(bool autoCommit, bool ddlAutoCommit);
  // The transaction isolation levels the operations set.
  static constexpr int READ_COMMITTED = 1;
  static constexpr int REPEATABLE_READ = 2;
  // The level before in `savedLevel`, then repeatable read.
  ORVEX_Retcode switchToRepeatableRead(int& savedLevel);
  // Sets `level` again; nothing for repeatable read.
  ORVEX_Retcode restoreIsolationLevel(int level);

  // ---- What client-side encryption needs of its item ----

  Error& error() const noexcept override { return call_.error; }
  const ConnectionItem& connectionItem() const noexcept override { return call_.item; }
  zqtc::allocator& allocator() const noexcept override;
  const char* databaseName() const noexcept override { return call_.databaseName; }

 private:
  // The algorithm number of the name parameter `name`
  // (getAlgorithmFromName of its bytes); 0 for a name of none.
  static std::int32_t algorithmNumber(const EncodedString& name) noexcept;
  bool stringParameterIsValid(const char* name, const EncodedString& value) const noexcept;
  bool bytesParameterIsValid(const char* name, const zqtc::vector<std::uint8_t>& value) const noexcept;
  void trace(std::uint32_t level, const char* text, const zqtc::string& more = {}) const noexcept;
  const char* password() const noexcept { return call_.keyStorePassword; }
  using DropFromCache = std::int32_t (ClientEncryption::ClientEncryptionKeyCache::*)(
      UUIDHandle, const char*, const ClientEncryption::EncryptionItem&);
  // Drops every key of the reply's key id list through `drop`, each traced
  // as `traceText` with its id and `name`; stops at the first failure.
  ORVEX_Retcode dropReplyKeys(const char* traceText, const EncodedString& name, DropFromCache drop);
  UUIDHandle uuidOf(const std::uint8_t* bytes) const;
  // A key pair of the public key text (`length` bytes, a zero added).
  RSAKeyPairHandle publicKeyPair(const void* text, std::size_t length) const;
  // A CipherKey of the decrypted bytes; the bytes are wiped.
  CipherKeyHandle cipherKeyOf(OwnedBytes& plain) const;
  // The end of a rotation step that suspended auto-commit: its key id
  // table dropped (when it was named), the settings back; a failure there
  // after none before is reported with `report` and becomes the result.
  ORVEX_Retcode endRotationStep(const zqtc::string& keyIdTable, bool autoCommit, bool ddlAutoCommit,
                                ORVEX_Retcode result, CheckedRuntimeErrorIndex<const char*> report);
  // The steps of transformColumns; each raises ERR_ORVEX_CSE_ALTER_TABLE_FAILED.
  struct Transform;
  // What transformColumns does next: move a batch of rows; with no row
  // left, lock the table (the batches go on under the lock) or, once it is
  // locked, finish the change; end.
  enum class TransformStep { MOVE_BATCH, FINISH, DONE };
  TransformStep transformNextBatch(Transform& t);
  void transformRowBatch(Transform& t, ResultSet& rows);
  TransformStep finishClientsideEncryption(Transform& t);

  const Session::KeyAdministrationCall& call_;
  ClientEncryption::ClientEncryptionKeyCache& cache_;
};

}  // namespace ORVEX::KeyAdministration
