// ORVEX::KeyRecord: one key of the key store as its users see it (id, name,
// database name, type, algorithm, private and public value), and the
// record encoding the store keeps as the key's object:
//   field: 4-byte little-endian name length (not 0), name, 4-byte
//          little-endian value length, value; at most 63 fields;
//   end:   4 zero bytes.
// Readers take the end of the record and never read past it.
//
// Values are raw key bytes (the DER inside the PEM armour). They live in
// wiping buffers: the private value is wiped before its memory goes.
// Reference counted; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/shared/common/buffer.h"
#include "interfaces/orvex/keystore/key_id.h"
#include "zqt/base/allocated_refcounted.h"
#include "zqt/base/smartptr_handle.h"
#include "zqt/base/string.h"

namespace ORVEX {

// Type and algorithm numbers of the key store.
inline constexpr std::int32_t KEY_TYPE_KEY_PAIR = 1;
inline constexpr std::int32_t KEY_ALGORITHM_RSA_OAEP_2048 = 1;

class KeyRecord : public zqtc::allocated_refcounted {
 public:
  // Made with zqtc::new_object<KeyRecord>(a, a).
  explicit KeyRecord(zqtc::allocator& a);

  const std::uint8_t* getId() const noexcept { return id_; }
  // The id's text (lower case), or empty.
  const char* getIdText() const noexcept { return idText_; }
  const zqtc::string& getName() const noexcept { return name_; }
  const zqtc::string& getDatabaseName() const noexcept { return databaseName_; }
  std::int32_t getType() const noexcept { return type_; }
  std::int32_t getAlgorithm() const noexcept { return algorithm_; }
  const Crypto::Buffer& getPrivateValue() const noexcept { return privateValue_; }
  const Crypto::Buffer& getPublicValue() const noexcept { return publicValue_; }

  void setId(const std::uint8_t* id) noexcept;
  // False when the text is not a key id.
  bool setIdFromText(const char* text, std::size_t length) noexcept;
  void setType(std::int32_t type) noexcept { type_ = type; }
  void setAlgorithm(std::int32_t algorithm) noexcept { algorithm_ = algorithm; }
  // Copies (null: empty).
  void setPrivateValue(const void* value, std::size_t length);
  void setPublicValue(const void* value, std::size_t length);
  void setName(const char* name, std::size_t length);
  void setDatabaseName(const char* name, std::size_t length);

 private:
  std::uint8_t id_[KEY_ID_SIZE] = {};
  char idText_[KEY_ID_TEXT_LENGTH + 1] = {};
  zqtc::string name_;
  zqtc::string databaseName_;
  std::int32_t type_ = 0;
  std::int32_t algorithm_ = 0;
  Crypto::DynamicBuffer privateValue_;
  Crypto::DynamicBuffer publicValue_;
};

using KeyRecordHandle = zqtc::smartptr_handle<KeyRecord>;

// The encoding of a key's fields into `out` (its content replaced). A null
// name or database name leaves its field out.
void encodeKeyRecord(Crypto::DynamicBuffer& out, const char* name, const char* databaseName,
                     std::int32_t type, std::int32_t algorithm, const void* value,
                     std::size_t valueLength, const void* publicValue, std::size_t publicValueLength);

// Decodes `size` bytes into `record`: 0, or the key store's 2001, 2005 or
// 2006.
std::int32_t decodeKeyRecord(const std::uint8_t* data, std::size_t size, KeyRecord& record);

// The value of the first field whose stored name equals the start of
// `wanted` (as long as the stored name) without regard to case; false when
// the record has none or cannot be split.
bool findKeyRecordField(const std::uint8_t* data, std::size_t size, const char* wanted,
                        const std::uint8_t** value, std::size_t* valueLength);

}  // namespace ORVEX
