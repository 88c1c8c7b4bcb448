// ORVEX::Session::KeyAdministrationRequest: one key operation of
// client-side encryption that a reply's SQL REPLY OPTIONS line asks the
// client to carry out (docs of the statement's reply options handler,
// statement/sql_reply_options.h), with the values the line collected.
//
// Texts are CESU-8 as the server sent them; ids are the bytes of the
// option (a key id is a 16-byte UUID). All of it lives on the allocator
// given at construction, which outlives the request.
#pragma once

#include <cstdint>

#include "interfaces/orvex/impl/text/encoded_string.h"
#include "zqt/base/allocator.h"
#include "zqt/base/vector.h"

namespace ORVEX::Session {

// A key id of client-side encryption: the first 16 bytes of its option.
struct ClientEncryptionKeyId {
  std::uint8_t bytes[16] = {};
};

enum class KeyAdministration : std::uint8_t {
  CreateColumnEncryptionKey,
  CreateClientKeypair,
  GrantAccessColumnEncryptionKey,
  GrantAccessColumnEncryptionKeyMultiple,
  CreateNewClientKeypairVersion,
  CreateNewColumnEncryptionKeyVersion,
  DropClientKeypair,
  DropClientKeypairMultiple,
  DropColumnEncryptionKey,
  DropColumnEncryptionKeyMultiple,
  TransformColumns,
};

// The name of the connection's operation that carries `action` out
// ("createColumnEncryptionKey", ...).
const char* keyAdministrationName(KeyAdministration action) noexcept;

// One column of a column transformation: the texts of options 11, 12 and
// 13 as they stood when option 13 arrived.
struct ColumnTransformationEntry {
  explicit ColumnTransformationEntry(zqtc::allocator& allocator) noexcept
      : first(ORVEX_StringEncodingType::CESU8, allocator),
        second(ORVEX_StringEncodingType::CESU8, allocator),
        third(ORVEX_StringEncodingType::CESU8, allocator) {}
  ColumnTransformationEntry(const ColumnTransformationEntry& other, zqtc::allocator& allocator)
      : first(other.first, allocator),
        second(other.second, allocator),
        third(other.third, allocator) {}
  ColumnTransformationEntry(ColumnTransformationEntry&&) noexcept = default;

  EncodedString first;
  EncodedString second;
  EncodedString third;
};

struct KeyAdministrationRequest {
  explicit KeyAdministrationRequest(zqtc::allocator& allocator) noexcept
      : schemaName(ORVEX_StringEncodingType::CESU8, allocator),
        keyName(ORVEX_StringEncodingType::CESU8, allocator),
        keyPairName(ORVEX_StringEncodingType::CESU8, allocator),
        algorithm(ORVEX_StringEncodingType::CESU8, allocator),
        publicKey(ORVEX_StringEncodingType::CESU8, allocator),
        tableName(ORVEX_StringEncodingType::CESU8, allocator),
        keyId(allocator),
        keyPairId(allocator),
        furtherKeyPairId(allocator),
        columns(allocator),
        primaryKeyColumns(allocator) {}
  KeyAdministrationRequest(const KeyAdministrationRequest&) = delete;
  KeyAdministrationRequest& operator=(const KeyAdministrationRequest&) = delete;

  KeyAdministration action = KeyAdministration::CreateColumnEncryptionKey;
  // CreateColumnEncryptionKey: the key is a new version of an existing one.
  bool newVersion = false;
  EncodedString schemaName;
  EncodedString keyName;      // column encryption key name
  EncodedString keyPairName;  // client key pair name
  EncodedString algorithm;
  EncodedString publicKey;  // PEM
  EncodedString tableName;
  zqtc::vector<std::uint8_t> keyId;             // column encryption key id
  zqtc::vector<std::uint8_t> keyPairId;         // client key pair id
  zqtc::vector<std::uint8_t> furtherKeyPairId;  // CreateNewClientKeypairVersion's last argument
  zqtc::vector<ColumnTransformationEntry> columns;
  zqtc::vector<EncodedString> primaryKeyColumns;
};

}  // namespace ORVEX::Session
