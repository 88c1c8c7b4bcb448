#include "interfaces/orvex/keystore/key_record.h"

#include <cstring>

#include "basisclient/text.h"
#include "interfaces/orvex/keystore/key_store.h"
#include "interfaces/orvex/keystore/little_endian.h"

namespace ORVEX {
namespace {

constexpr std::size_t MAX_FIELDS = 63;
constexpr std::size_t MAX_ATTRIBUTE_VALUE = 128;

void append32(Crypto::DynamicBuffer& out, std::uint32_t v) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  out.append(bytes, 4);
}

void appendField(Crypto::DynamicBuffer& out, const char* name, const void* value, std::size_t length) {
  const std::size_t nameLength = std::strlen(name);
  append32(out, static_cast<std::uint32_t>(nameLength));
  out.append(name, nameLength);
  append32(out, static_cast<std::uint32_t>(length));
  if (length > 0) out.append(value, length);
}

struct Field {
  const std::uint8_t* name;
  std::size_t nameLength;
  const std::uint8_t* value;
  std::size_t valueLength;
};

// Walks the fields: calls `visit` for each until it answers false; false
// when the record cannot be split.
template <class Visit>
bool forEachField(const std::uint8_t* data, std::size_t size, Visit visit) {
  std::size_t at = 0;
  for (std::size_t fields = 0;; ++fields) {
    if (size - at < 4) return false;
    const std::size_t nameLength = LittleEndian::get32(data + at);
    at += 4;
    if (nameLength == 0) return true;
    if (fields == MAX_FIELDS) return false;
    if (size - at < nameLength) return false;
    const std::uint8_t* name = data + at;
    at += nameLength;
    if (size - at < 4) return false;
    const std::size_t valueLength = LittleEndian::get32(data + at);
    at += 4;
    if (size - at < valueLength) return false;
    const Field field{name, nameLength, data + at, valueLength};
    at += valueLength;
    if (!visit(field)) return true;
  }
}

bool fieldIs(const Field& field, const char* wanted) noexcept {
  return std::strlen(wanted) >= field.nameLength &&
         Basis::memcasecmp(field.name, wanted, field.nameLength) == 0;
}

}  // namespace

KeyRecord::KeyRecord(zqtc::allocator& a)
    : zqtc::allocated_refcounted(a), name_(a), databaseName_(a), privateValue_(a), publicValue_(a) {}

void KeyRecord::setId(const std::uint8_t* id) noexcept {
  std::memcpy(id_, id, KEY_ID_SIZE);
  formatKeyId(idText_, sizeof idText_, id_, KEY_ID_SIZE);
}

bool KeyRecord::setIdFromText(const char* text, std::size_t length) noexcept {
  std::uint8_t id[KEY_ID_SIZE];
  std::size_t size = sizeof id;
  if (!parseKeyId(id, &size, text, length)) return false;
  setId(id);
  return true;
}

void KeyRecord::setPrivateValue(const void* value, std::size_t length) {
  privateValue_.clear(true);
  if (value != nullptr && length > 0) privateValue_.assign(value, length);
}

void KeyRecord::setPublicValue(const void* value, std::size_t length) {
  publicValue_.clear(true);
  if (value != nullptr && length > 0) publicValue_.assign(value, length);
}

void KeyRecord::setName(const char* name, std::size_t length) {
  if (name == nullptr) length = 0;
  name_.assign(name == nullptr ? "" : name, length);
}

void KeyRecord::setDatabaseName(const char* name, std::size_t length) {
  if (name == nullptr) length = 0;
  databaseName_.assign(name == nullptr ? "" : name, length);
}

void encodeKeyRecord(Crypto::DynamicBuffer& out, const char* name, const char* databaseName,
                     std::int32_t type, std::int32_t algorithm, const void* value,
                     std::size_t valueLength, const void* publicValue, std::size_t publicValueLength) {
  out.clear(false);
  if (name != nullptr) appendField(out, "Name", name, std::strlen(name));
  if (databaseName != nullptr) appendField(out, "DatabaseName", databaseName, std::strlen(databaseName));
  const char* typeText = type == KEY_TYPE_KEY_PAIR ? "KeyPair" : "Unknown";
  appendField(out, "Type", typeText, std::strlen(typeText));
  const char* algorithmText = algorithm == KEY_ALGORITHM_RSA_OAEP_2048 ? "RSA-OAEP-2048" : "Unknown";
  appendField(out, "Algorithm", algorithmText, std::strlen(algorithmText));
  appendField(out, "Value", value, valueLength);
  if (publicValue != nullptr) appendField(out, "PublicValue", publicValue, publicValueLength);
  append32(out, 0);
}

bool findKeyRecordField(const std::uint8_t* data, std::size_t size, const char* wanted,
                        const std::uint8_t** value, std::size_t* valueLength) {
  bool found = false;
  const bool split = forEachField(data, size, [&](const Field& field) {
    if (!fieldIs(field, wanted)) return true;
    *value = field.value;
    *valueLength = field.valueLength;
    found = true;
    return false;
  });
  return split && found;
}

std::int32_t decodeKeyRecord(const std::uint8_t* data, std::size_t size, KeyRecord& record) {
  if (!forEachField(data, size, [](const Field&) { return true; })) return KeyStoreResult::INVALID_RECORD;
  const std::uint8_t* value = nullptr;
  std::size_t length = 0;
  // A name is written from a text that ends at its first zero byte, so a
  // name that holds one was never written so: the record is damaged (taken
  // as it stands, the name would be cut wherever it is shown or written
  // again).
  const auto holdsZeroByte = [](const std::uint8_t* bytes, std::size_t n) {
    return n > 0 && std::memchr(bytes, 0, n) != nullptr;
  };
  if (findKeyRecordField(data, size, "Name", &value, &length)) {
    if (holdsZeroByte(value, length)) return KeyStoreResult::INVALID_RECORD;
    record.setName(reinterpret_cast<const char*>(value), length);
  }
  if (findKeyRecordField(data, size, "DatabaseName", &value, &length)) {
    if (holdsZeroByte(value, length)) return KeyStoreResult::INVALID_RECORD;
    record.setDatabaseName(reinterpret_cast<const char*>(value), length);
  }
  if (!findKeyRecordField(data, size, "Type", &value, &length)) return KeyStoreResult::FIELD_MISSING;
  if (length >= MAX_ATTRIBUTE_VALUE) return KeyStoreResult::VALUE_TOO_LONG;
  record.setType(length == 7 && std::memcmp(value, "KeyPair", 7) == 0 ? KEY_TYPE_KEY_PAIR : 0);
  if (!findKeyRecordField(data, size, "Algorithm", &value, &length)) return KeyStoreResult::FIELD_MISSING;
  if (length >= MAX_ATTRIBUTE_VALUE) return KeyStoreResult::VALUE_TOO_LONG;
  record.setAlgorithm(length == 13 && std::memcmp(value, "RSA-OAEP-2048", 13) == 0
                          ? KEY_ALGORITHM_RSA_OAEP_2048
                          : 0);
  if (!findKeyRecordField(data, size, "Value", &value, &length)) return KeyStoreResult::FIELD_MISSING;
  record.setPrivateValue(value, length);
  if (findKeyRecordField(data, size, "PublicValue", &value, &length)) record.setPublicValue(value, length);
  return KeyStoreResult::OK;
}

}  // namespace ORVEX
