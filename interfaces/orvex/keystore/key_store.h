// ORVEX::KeyStore: the client key pairs of client-side encryption, one
// object per key in a password-sealed object store file
// (docs/key-store-file.md). Used by the library's key cache and by
// wydkeystore.
//
// Rules:
// * Operations answer a KeyStoreResult code, or an ObjectStoreResult code
//   passed through; nothing raises.
// * A key is named by its 16-byte id; its object's name is the id's text.
// * The key store holds no lock of its own: its users serialise their calls;
//   between processes the object store's file lock applies. Each call sees
//   one state of the store (findKeyByName, listKeyIDs and getKeyIDs read it
//   under one hold); calls that must agree with each other (the ids of a
//   listing and the keys read by them) run inside a hold of their own.
//
// The library orvex_keystore (interfaces/orvex/impl/keystore/) holds the key store of client-side
// encryption, which wydkeystore links without the rest of the connectivity library: the object
// store file (owner-only, locked whole, docs/key-store-file.md) with its sealed slots, chained
// index pages and index-page journal, the key records, key ids and name patterns, the store's
// HMAC-SHA256 and PBKDF2, and the crypto provider of client-side encryption
// (client_encryption_utils.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/keystore/key_record.h"
#include "zqt/base/allocator.h"

namespace ORVEX {

namespace KeyStoreResult {
inline constexpr std::int32_t OK = 0;
inline constexpr std::int32_t BAD_ARGUMENT = 2000;
inline constexpr std::int32_t VALUE_TOO_LONG = 2001;
inline constexpr std::int32_t NOT_OPEN = 2002;
inline constexpr std::int32_t NOT_FOUND = 2003;
inline constexpr std::int32_t ALREADY_EXISTS = 2004;
inline constexpr std::int32_t INVALID_RECORD = 2005;
inline constexpr std::int32_t FIELD_MISSING = 2006;
inline constexpr std::int32_t OPEN_FAILED = 2007;
inline constexpr std::int32_t ALREADY_OPEN = 2008;
inline constexpr std::int32_t PASSWORD_REQUIRED = 2009;
}  // namespace KeyStoreResult

// The key store file's name in the user's key store directory.
inline constexpr const char* KEY_STORE_FILE_NAME = "wydkeystore.dat";

class KeyStore {
 public:
  virtual ~KeyStore() = default;

  // Opens the file set by setFileName, else the default one; with `create`
  // a missing store is made (a password is then required: 2009).
  virtual std::int32_t open(const char* password, bool create) = 0;
  virtual std::int32_t close() = 0;
  // Stores the record under `id` (the handle is released).
  virtual std::int32_t storeKey(const std::uint8_t* id, KeyRecordHandle record) = 0;
  virtual std::int32_t storeKeyValues(const std::uint8_t* id, const char* name,
                                      const char* databaseName, std::int32_t type,
                                      std::int32_t algorithm, const void* value,
                                      std::size_t valueLength, const void* publicValue,
                                      std::size_t publicValueLength) = 0;
  virtual std::int32_t removeKey(const std::uint8_t* id) = 0;
  virtual bool containsKey(const std::uint8_t* id) = 0;
  // The first key (in store order) whose Name and DatabaseName match the
  // patterns given (null: no condition).
  virtual std::int32_t findKeyByName(std::uint8_t* id, const char* namePattern,
                                     const char* databasePattern) = 0;
  // The ids of the matching keys, 16 bytes each, in a new block of
  // `allocator` (none when there are none).
  virtual std::int32_t getKeyIDs(std::uint8_t** ids, std::size_t* count, const char* namePattern,
                                 const char* databasePattern, zqtc::allocator& allocator) = 0;
  // Without `ids`: the number of matching keys; with it: up to *count ids.
  virtual std::int32_t listKeyIDs(std::uint8_t* ids, std::size_t* count, const char* namePattern,
                                  const char* databasePattern) = 0;
  virtual std::int32_t getKey(const std::uint8_t* id, KeyRecordHandle& record,
                              zqtc::allocator& allocator) = 0;
  // The file to use from the next open on (null: the default); false when
  // memory runs out.
  virtual bool setFileName(const char* path) = 0;
  // The last file error's text; null when there is no file yet.
  virtual const char* getErrorText() = 0;
  // The object store's hold (ObjectStore::hold): no other process writes
  // the store from here to the matching release. 0, 2002 when not open, or
  // the object store's code.
  virtual std::int32_t hold() = 0;
  virtual void release() noexcept = 0;
};

// A new closed key store; null when memory is exhausted. Freed with delete.
KeyStore* createKeyStore();

}  // namespace ORVEX
