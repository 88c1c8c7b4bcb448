// The SQL that key rotation is built from: the session user, tables of key
// ids to join against, the key pair lock, and the texts of the batched
// select and update that move column values into their new form.
#include <cstdio>
#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/key_administration/internal_sql.h"
#include "interfaces/orvex/impl/key_administration/key_operations.h"
#include "interfaces/orvex/impl/key_administration/key_sql_texts.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "zqt/base/bad_alloc.h"

namespace ORVEX::KeyAdministration {

namespace CE = ClientEncryption;

namespace {

constexpr std::size_t ID_TEXT_LENGTH = 32;
constexpr std::size_t IDS_PER_EXECUTION = 10000;

void appendQuoted(zqtc::string& out, const EncodedString& name) { out += quoteWith(name, '"'); }

}  // namespace

ORVEX_Retcode KeyOperations::getCurrentUser(zqtc::string& user) {
  user.clear();
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  const zqtc::string sql("SELECT CURRENT_USER FROM DUMMY", allocator());
  if (const ORVEX_Retcode rc = statement.queryResult(sql); rc != ORVEX_OK) return rc;
  try {
    std::size_t length = 0;
    const OwnedBytes text = readStringColumn(statement, 1, length, allocator(), "current user");
    user.assign(reinterpret_cast<const char*>(text.data()), length);
  } catch (const zqtc::exception&) {
    return ORVEX_NOT_OK;
  }
  return ORVEX_OK;
}

ORVEX_Retcode KeyOperations::createKeyIdTable(zqtc::string& table, const std::vector<UUIDHandle>& ids,
                                              bool keyPairIds) {
  InternalStatement statement(call_.connection);
  InternalPreparedStatement insert(call_.connection);
  if (!statement.exists() || insert.get() == nullptr) return ORVEX_NOT_OK;
  zqtc::string user(allocator());
  if (const ORVEX_Retcode rc = getCurrentUser(user); rc != ORVEX_OK) return rc;
  UUIDHandle tableId;
  CE::UUIDGenerator::generateUUID(tableId, allocator(), *this);
  if (!tableId) return ORVEX_NOT_OK;
  table.clear();
  for (std::size_t i = 0; i < user.size(); ++i) {
    const char ch = user[i];
    table += ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  table += ".__KEYIDS_";
  table += tableId->toHexString();
  zqtc::string create("CREATE ROW TABLE ", allocator());
  create += table;
  create += keyPairIds ? " (ENCRYPTED_WITH_KEYPAIR_ID varchar(32))" : " (COLUMN_ENCRYPTION_KEY_ID varchar(32))";
  if (const ORVEX_Retcode rc = statement.execute(create); rc != ORVEX_OK) return rc;
  zqtc::string text("INSERT INTO ", allocator());
  text += table;
  text += " VALUES( ? )";
  PreparedStatement& p = *insert.get();
  const ORVEX_Retcode prepared =
      p.prepare(text.c_str(), static_cast<std::int64_t>(text.size()), ORVEX_StringEncodingType::CESU8);
  if (prepared != ORVEX_OK && prepared != ORVEX_SUCCESS_WITH_INFO) return ORVEX_NOT_OK;
  OwnedBytes buffer;
  if (!ids.empty() && !buffer.allocate(allocator(), IDS_PER_EXECUTION * ID_TEXT_LENGTH)) {
    zqtc::throw_bad_alloc(__FILE__, __LINE__);
  }
  for (std::size_t at = 0; at < ids.size();) {
    const std::size_t n = ids.size() - at < IDS_PER_EXECUTION ? ids.size() - at : IDS_PER_EXECUTION;
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(buffer.block() + i * ID_TEXT_LENGTH, ids[at + i]->toHexString().c_str(), ID_TEXT_LENGTH);
    }
    if (const ORVEX_Retcode rc = p.setBatchSize(static_cast<std::uint32_t>(n)); rc != ORVEX_OK) return rc;
    if (const ORVEX_Retcode rc = p.bindParameter(1, ORVEX_HOSTTYPE_ASCII, buffer.block(), nullptr,
                                                 ID_TEXT_LENGTH, 0, 0, false);
        rc != ORVEX_OK) {
      return rc;
    }
    if (const ORVEX_Retcode rc = p.dispatchExecute(); rc != ORVEX_OK) return rc;
    at += n;
  }
  return ORVEX_OK;
}

const char* KeyOperations::callWithKeyIdTable(InternalStatement& statement, zqtc::string& table,
                                              const std::vector<UUIDHandle>& ids, bool keyPairIds,
                                              zqtc::string& call, const zqtc::string& after,
                                              const char* callFailed) {
  if (createKeyIdTable(table, ids, keyPairIds) != ORVEX_OK) {
    return "Failed to create temporary Key ID table.";
  }
  call_.connection.transaction.commit();
  call += table;
  call += after;
  return statement.execute(call) != ORVEX_OK ? callFailed : nullptr;
}

ORVEX_Retcode KeyOperations::dropTemporaryTable(const zqtc::string& table) {
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  zqtc::string sql("DROP TABLE ", allocator());
  sql += table;
  return statement.execute(sql);
}

ORVEX_Retcode KeyOperations::lockClientKeypair(const zqtc::string& quotedName) {
  InternalStatement statement(call_.connection);
  if (!statement.exists()) return ORVEX_NOT_OK;
  zqtc::string sql("LOCK CLIENTSIDE ENCRYPTION KEYPAIR ", allocator());
  sql += quotedName;
  return statement.execute(sql);
}

void KeyOperations::buildTransformSelect(zqtc::string& out, const zqtc::string& schema, const zqtc::string& table,
                                         const zqtc::vector<Session::ColumnTransformationEntry>& columns,
                                         const zqtc::vector<EncodedString>& primaryKey, std::int32_t batchSize) {
  out = "SELECT TOP ";
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(batchSize));
  out += number;
  out += ' ';
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    appendQuoted(out, columns[i].first);
  }
  for (const EncodedString& key : primaryKey) {
    out += ", ";
    appendQuoted(out, key);
  }
  out += " FROM ";
  out += schema;
  out += '.';
  out += table;
  out += " WHERE ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += " OR ";
    appendQuoted(out, columns[i].third);
    out += " IS NULL OR ";
    appendQuoted(out, columns[i].third);
    out += " <> TRUE";
  }
}

void KeyOperations::buildTransformUpdate(zqtc::string& out, const zqtc::string& schema, const zqtc::string& table,
                                         const zqtc::vector<Session::ColumnTransformationEntry>& columns,
                                         const zqtc::vector<EncodedString>& primaryKey) {
  out = "UPDATE ";
  out += schema;
  out += '.';
  out += table;
  out += " SET ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    appendQuoted(out, columns[i].second);
    out += " = ?, ";
    appendQuoted(out, columns[i].third);
    out += " = TRUE";
  }
  out += " WHERE ";
  for (std::size_t i = 0; i < primaryKey.size(); ++i) {
    if (i > 0) out += " AND ";
    appendQuoted(out, primaryKey[i]);
    out += " = ?";
  }
}

}  // namespace ORVEX::KeyAdministration
