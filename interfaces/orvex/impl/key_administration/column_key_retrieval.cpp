// Column encryption keys turned from their wrapped copies into keys the
// ciphers use, and back: the retrieval for a CEK id, unwrapping a given
// copy, wrapping with a public key, and the public key of a key pair.
#include <cstring>

#include "crypto/shared/common/wipe_memory.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/encryption/algorithms.h"
#include "interfaces/orvex/impl/encryption/cipher_factory.h"
#include "interfaces/orvex/impl/error_codes/runtime_error_table.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"

namespace ORVEX::KeyAdministration {

namespace CE = ClientEncryption;

zqtc::allocator& KeyOperations::allocator() const noexcept {
  return call_.connection.home.getAllocator();
}

UUIDHandle KeyOperations::uuidOf(const std::uint8_t* bytes) const {
  zqtc::allocator& a = allocator();
  return UUIDHandle::adopt(zqtc::new_object<CE::UUID>(a, bytes, a));
}

CipherKeyHandle KeyOperations::cipherKeyOf(OwnedBytes& plain) const {
  zqtc::allocator& a = allocator();
  std::uint8_t* bytes = CE::copyBytes(a, plain.data(), static_cast<std::size_t>(plain.length()));
  if (plain.block() != nullptr) Crypto::wipeMemory(plain.block(), plain.length());
  const std::size_t length = static_cast<std::size_t>(plain.length());
  plain.reset();
  if (bytes == nullptr) zqtc::throw_bad_alloc(__FILE__, __LINE__);
  try {
    return CipherKeyHandle::adopt(zqtc::new_object<CE::CipherKey>(a, a, bytes, length));
  } catch (...) {
    Crypto::wipeMemory(bytes, length);
    zqtc::allocator::deallocate(a, bytes);
    throw;
  }
}

CipherKeyHandle KeyOperations::retrieveColumnEncryptionKeyAndAlgorithm(const UUIDHandle& cekId,
                                                                       std::int32_t& algorithm) noexcept {
  if (CE::ColumnEncryptionKeyInfoHandle cached = cache_.getColumnEncryptionKeyInfo(cekId, password())) {
    algorithm = cached->algorithm;
    return cached->key;
  }
  zqtc::string dashed;
  try {
    dashed = cekId->toString();
    bool listed = false;
    const std::vector<UUIDHandle> keyPairs = cache_.getClientKeyPairIDs(password(), *this, listed);
    if (!listed) return {};
    InternalStatement statement(call_.connection);
    if (!statement.exists()) {
      algorithm = 0;
      return {};
    }
    const UUIDHandle* chosen = nullptr;
    const zqtc::string cekHex = cekId->toHexString();
    for (const UUIDHandle& keyPair : keyPairs) {
      zqtc::string sql("CALL SYS.CLIENTSIDE_ENCRYPTION_COLUMN_KEYVALUE_DEV('", allocator());
      sql += cekHex;
      sql += "', '";
      sql += keyPair->toHexString();
      sql += "', ?)";
      if (statement.query(sql)) {
        chosen = &keyPair;
        break;
      }
      statement.closeResult();
    }
    if (chosen == nullptr) throwCseError("No local client keypairs have access to this key.");
    std::size_t length = 0;
    const OwnedBytes name = readStringColumn(statement, 1, length, allocator(), "algorithm name");
    algorithm = CE::getAlgorithmFromName(reinterpret_cast<const char*>(name.data()), length);
    if (algorithm == CE::ALGORITHM_NONE) throwCseError("Unknown CEK cipher algorithm.");
    std::size_t copyLength = 0;
    const OwnedBytes copy = readBytesColumn(statement, 2, copyLength, allocator(), "encrypted CEK bytes");
    const CE::ClientKeypairInfoHandle keyPair = cache_.getClientKeypairInfo(*chosen, password(), *this);
    if (!keyPair) throwCseError("Unable to get CKP cipher");
    CE::ColumnCipherHandle cipher =
        CE::createAsymmetricCipher(keyPair->keyPair, keyPair->algorithm, CE::CIPHER_MODE_DECRYPT, *this);
    if (!cipher) throwCseError("Unable to get CKP cipher");
    std::size_t plainLength = 0;
    OwnedBytes plain = cipher->process(copy.data(), copyLength, plainLength);
    CipherKeyHandle key = cipherKeyOf(plain);
    statement.closeResult();
    cache_.storeColumnEncryptionKeyInfo(cekId, key, algorithm, password());
    return key;
  } catch (const zqtc::bad_alloc&) {
    error().addMemoryAllocationFailed(1);
  } catch (const zqtc::exception& e) {
    const zqtc::string text = messageOf(e);
    setRuntimeError(RuntimeError::COLUMN_KEY_NOT_RETRIEVED_WITH_REASON, dashed.c_str(), text.c_str());
  } catch (...) {
    setRuntimeError(RuntimeError::COLUMN_KEY_NOT_RETRIEVED, dashed.c_str());
  }
  algorithm = 0;
  return {};
}

CipherKeyHandle KeyOperations::decryptCek(const UUIDHandle& cekId, const std::uint8_t* copy,
                                          std::size_t copyLength, const UUIDHandle& keyPairId,
                                          std::int32_t keyPairAlgorithm, bool& found) {
  found = true;
  if (CE::ColumnEncryptionKeyInfoHandle cached = cache_.getColumnEncryptionKeyInfo(cekId, password())) {
    trace(TRACE_LEVEL_DEBUG, "Found decrypted CEK in the cache");
    return cached->key;
  }
  const CE::ClientKeypairInfoHandle keyPair = cache_.getClientKeypairInfo(keyPairId, password(), *this);
  if (!keyPair) {
    found = false;
    return {};
  }
  CE::ColumnCipherHandle cipher =
      CE::createAsymmetricCipher(keyPair->keyPair, keyPair->algorithm, CE::CIPHER_MODE_DECRYPT, *this);
  if (!cipher) throwCseError("Failed to get CKP cipher to decrypt CEK");
  const std::size_t blockLength = CE::getKeyLength(keyPairAlgorithm);
  std::size_t plainLength = 0;
  OwnedBytes plain = cipher->process(copy, copyLength < blockLength ? copyLength : blockLength, plainLength);
  return cipherKeyOf(plain);
}

OwnedBytes KeyOperations::encryptCek(const CipherKeyHandle& cek, const RSAKeyPairHandle& keyPair,
                                     std::int32_t keyPairAlgorithm, std::size_t& length) {
  CE::ColumnCipherHandle cipher =
      CE::createAsymmetricCipher(keyPair, keyPairAlgorithm, CE::CIPHER_MODE_ENCRYPT, *this);
  if (!cipher) throwCseError("Failed to get CKP cipher to reencrypt CEK");
  return cipher->process(cek->getKey(), cek->getKeyLength(), length);
}

OwnedBytes KeyOperations::reencryptCek(const UUIDHandle& cekId, const std::uint8_t* copy,
                                       std::size_t copyLength, const UUIDHandle& oldKeyPairId,
                                       const RSAKeyPairHandle& keyPair, std::int32_t keyPairAlgorithm,
                                       std::size_t& length, bool& found) {
  const CipherKeyHandle cek = decryptCek(cekId, copy, copyLength, oldKeyPairId, keyPairAlgorithm, found);
  if (!found) return {};
  return encryptCek(cek, keyPair, keyPairAlgorithm, length);
}

RSAKeyPairHandle KeyOperations::retrievePublicKey(const EncodedString& name, UUIDHandle& keyPairId) {
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return {};
  zqtc::string sql("CALL SYS.CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV('DUMMY',", allocator());
  sql += quoteWith(name, '\'');
  sql += ", ?)";
  if (!statement.query(sql)) throwCseError("Failed to retrieve public key from the server");
  zqtc::allocator& a = allocator();
  std::size_t length = 0;
  OwnedBytes text;
  try {
    keyPairId = readUuidColumn(statement, 1, a, "CKP ID");
    text = readStringColumn(statement, 2, length, a, "public key");
  } catch (const zqtc::bad_alloc&) {
    throw;
  } catch (const zqtc::exception& e) {
    zqtc::string reason = messageOf(e);
    reason += " from CLIENTSIDE_ENCRYPTION_PUBLIC_KEYVALUE_DEV";
    throwCseError(reason.c_str());
  }
  return publicKeyPair(text.data(), length);
}

RSAKeyPairHandle KeyOperations::publicKeyPair(const void* text, std::size_t length) const {
  zqtc::allocator& a = allocator();
  auto* bytes = static_cast<std::uint8_t*>(zqtc::allocator::allocate(a, length + 1));
  if (length > 0) std::memcpy(bytes, text, length);
  bytes[length] = 0;
  return RSAKeyPairHandle::adopt(zqtc::new_object<CE::RSAKeyPair>(a, a, bytes, length + 1));
}

}  // namespace ORVEX::KeyAdministration
