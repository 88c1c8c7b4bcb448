// The statement's handler of SQL REPLY OPTIONS parts (sql_reply_options.h):
// every line read and its key operation handed to the connection.
#include "interfaces/orvex/impl/statement/sql_reply_options.h"

#include <cstring>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/trace/connection_trace.h"
#include "interfaces/orvex/impl/trace/method_trace.h"
#include "zqt/base/exception.h"

namespace ORVEX {

namespace P = Communication::Protocol;
using Session::KeyAdministration;

namespace {

constexpr std::int32_t NO_STATEMENT_TYPE = 19;
constexpr std::int32_t AFFECTED_KEY_PAIRS = 12;
constexpr std::int32_t KEY_ROTATION = 15;
constexpr std::int32_t DROP_KEY_PAIRS = 17;
constexpr std::int32_t DROP_KEYS = 18;

enum Option : std::uint8_t {
  STATEMENT_TYPE = 1,
  KEY_NAME = 2,
  KEY_ID = 3,
  ALGORITHM = 4,
  KEY_PAIR_NAME = 5,
  KEY_PAIR_ID = 6,
  PUBLIC_KEY = 7,
  TABLE_NAME = 10,
  COLUMN_FIRST = 11,
  COLUMN_SECOND = 12,
  COLUMN_THIRD = 13,
  PRIMARY_KEY_COLUMN = 15,
  SCHEMA_NAME = 16,
  FURTHER_KEY_PAIR_ID = 17,
};

// One line's values.
struct Line {
  explicit Line(zqtc::allocator& allocator) noexcept
      : request(allocator),
        first(ORVEX_StringEncodingType::CESU8, allocator),
        second(ORVEX_StringEncodingType::CESU8, allocator),
        third(ORVEX_StringEncodingType::CESU8, allocator) {}
  std::int32_t type = NO_STATEMENT_TYPE;
  Session::KeyAdministrationRequest request;
  EncodedString first;  // options 11 and 12 as they stand
  EncodedString second;
  EncodedString third;
};

// The text or byte value of the current option of `part`; empty when it
// does not lie in the part.
void storeText(EncodedString& text, const P::SQLReplyOptionsPart& part) {
  std::int16_t length = 0;
  const std::uint8_t* bytes = part.getString(length);
  text.set(bytes != nullptr ? static_cast<const void*>(bytes) : "", length,
           ORVEX_StringEncodingType::CESU8);
}

void storeBytes(zqtc::vector<std::uint8_t>& out, const P::SQLReplyOptionsPart& part) {
  std::int16_t length = 0;
  const std::uint8_t* bytes = part.getString(length);
  out.clear();
  if (bytes != nullptr) out.assign(bytes, bytes + length);
}

// The key id of an option's bytes; false when fewer than 16.
bool keyIdOf(const zqtc::vector<std::uint8_t>& bytes, Session::ClientEncryptionKeyId& id) noexcept {
  if (bytes.size() < sizeof id.bytes) return false;
  std::memcpy(id.bytes, bytes.data(), sizeof id.bytes);
  return true;
}

}  // namespace

bool keyAdministrationOf(std::int32_t type, KeyAdministration& action, bool& newVersion) noexcept {
  newVersion = false;
  switch (type) {
    case 1:
    case 3:
      action = KeyAdministration::CreateColumnEncryptionKey;
      newVersion = type == 3;
      return true;
    case 2:
      action = KeyAdministration::CreateClientKeypair;
      return true;
    case 4:
      action = KeyAdministration::GrantAccessColumnEncryptionKey;
      return true;
    case 5:
    case 6:
    case 7:
    case 16:
      action = KeyAdministration::TransformColumns;
      return true;
    case 8:
      action = KeyAdministration::DropClientKeypair;
      return true;
    case 9:
    case 10:
      action = KeyAdministration::DropColumnEncryptionKey;
      return true;
    case 11:
      action = KeyAdministration::CreateNewClientKeypairVersion;
      return true;
    case 13:
      action = KeyAdministration::GrantAccessColumnEncryptionKeyMultiple;
      return true;
    case 14:
      action = KeyAdministration::CreateNewColumnEncryptionKeyVersion;
      return true;
    case DROP_KEY_PAIRS:
      action = KeyAdministration::DropClientKeypairMultiple;
      return true;
    case DROP_KEYS:
      action = KeyAdministration::DropColumnEncryptionKeyMultiple;
      return true;
    default:
      return false;
  }
}

ORVEX_Retcode Statement::handleSQLReplyOptions(P::SQLReplyOptionsPart& part) {
  const Session::StatementRoles& c = connection_;
  MethodTraceScope trace(c.home.traceRuntime(), "Statement::handleSQLReplyOptions");
  const ConnectionTrace lines(c.home.traceRuntime(), &c.home);
  zqtc::vector<Session::ClientEncryptionKeyId>& affected = c.home.affectedKeyIds();
  ORVEX_Retcode result = ORVEX_OK;
  try {
    for (bool more = part.getArgumentCount() > 0; more; more = part.nextLine() == 0) {
      Line line(c.home.getAllocator());
      Session::KeyAdministrationRequest& r = line.request;
      while (part.getOptionNumber() <= part.getLineOptionCount()) {
        const std::uint8_t id = part.getOptionKeyByte();
        switch (id) {
          case STATEMENT_TYPE:
            line.type = part.getInt();
            if (line.type == AFFECTED_KEY_PAIRS || line.type == DROP_KEY_PAIRS ||
                line.type == DROP_KEYS) {
              affected.clear();
            }
            break;
          case KEY_NAME:
            storeText(r.keyName, part);
            break;
          case KEY_ID: {
            storeBytes(r.keyId, part);
            Session::ClientEncryptionKeyId key;
            if (line.type == DROP_KEYS && keyIdOf(r.keyId, key)) affected.push_back(key);
            break;
          }
          case ALGORITHM:
            storeText(r.algorithm, part);
            break;
          case KEY_PAIR_NAME:
            storeText(r.keyPairName, part);
            break;
          case KEY_PAIR_ID: {
            storeBytes(r.keyPairId, part);
            Session::ClientEncryptionKeyId key;
            if ((line.type == AFFECTED_KEY_PAIRS || line.type == DROP_KEY_PAIRS) &&
                keyIdOf(r.keyPairId, key)) {
              affected.push_back(key);
            }
            break;
          }
          case PUBLIC_KEY:
            storeText(r.publicKey, part);
            break;
          case 8:
          case 9:
          case 14:
            break;
          case TABLE_NAME:
            storeText(r.tableName, part);
            break;
          case COLUMN_FIRST:
            storeText(line.first, part);
            break;
          case COLUMN_SECOND:
            storeText(line.second, part);
            break;
          case COLUMN_THIRD: {
            storeText(line.third, part);
            Session::ColumnTransformationEntry entry(c.home.getAllocator());
            entry.first.set(line.first.buffer() != nullptr ? line.first.buffer() : "",
                            line.first.byteLength(), ORVEX_StringEncodingType::CESU8);
            entry.second.set(line.second.buffer() != nullptr ? line.second.buffer() : "",
                             line.second.byteLength(), ORVEX_StringEncodingType::CESU8);
            entry.third.set(line.third.buffer() != nullptr ? line.third.buffer() : "",
                            line.third.byteLength(), ORVEX_StringEncodingType::CESU8);
            r.columns.push_back(entry);
            break;
          }
          case PRIMARY_KEY_COLUMN: {
            EncodedString column(ORVEX_StringEncodingType::CESU8, c.home.getAllocator());
            storeText(column, part);
            r.primaryKeyColumns.push_back(column);
            break;
          }
          case SCHEMA_NAME:
            storeText(r.schemaName, part);
            break;
          case FURTHER_KEY_PAIR_ID:
            storeBytes(r.furtherKeyPairId, part);
            break;
          default:
            lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING,
                       "Unknown SQLReplyOptions option: ", static_cast<int>(id));
            break;
        }
        if (part.nextOption() != 0) break;
      }
      if (line.type == KEY_ROTATION) {
        itemErrors().setRuntimeError(*this, RuntimeError::FEATURE_NOT_IMPLEMENTED, "CEK ROTATION",
                                     "sql_reply_options.cpp", static_cast<std::int32_t>(__LINE__));
        return trace.returns(ORVEX_NOT_OK);
      }
      if (line.type == AFFECTED_KEY_PAIRS) {
        result = ORVEX_OK;
      } else if (keyAdministrationOf(line.type, r.action, r.newVersion)) {
        result = c.home.administerClientEncryptionKeys(r, *this, itemErrors());
      } else {
        lines.line(TRACE_SHIFT_DEBUG, TRACE_LEVEL_WARNING,
                   "Unknown SQLStatementType option: ", line.type);
        result = ORVEX_OK;
      }
    }
  } catch (const zqtc::exception&) {
    itemErrors().addMemoryAllocationFailed(1);
    return trace.returns(ORVEX_NOT_OK);
  }
  return trace.returns(result);
}

}  // namespace ORVEX
