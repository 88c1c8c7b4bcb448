#include "interfaces/orvex/impl/key_administration/internal_sql.h"

#include <cstring>

#include "interfaces/orvex/host_type.h"
#include "interfaces/orvex/impl/connection/statement_factory.h"
#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/error_codes/orvex_errors.h"
#include "interfaces/orvex/impl/preparedstatement/prepared_statement.h"
#include "interfaces/orvex/impl/resultset/result_set.h"
#include "interfaces/orvex/impl/resultset/result_set_metadata.h"
#include "interfaces/orvex/impl/resultset/row_set.h"
#include "interfaces/orvex/impl/statement/statement.h"
#include "interfaces/orvex/impl/translators/translator.h"
#include "zqt/base/error_record.h"
#include "zqt/base/exception.h"
#include "zqt/base/msgarg.h"

namespace ORVEX::KeyAdministration {

InternalStatement::InternalStatement(const Session::StatementRoles& connection) noexcept
    : connection_(connection) {
  if (Session::StatementFactory* factory = Session::installedStatementFactory()) {
    statement_ = factory->createStatement(connection);
  }
}

InternalStatement::~InternalStatement() {
  closeResult();
  if (statement_ != nullptr) {
    Session::installedStatementFactory()->releaseStatement(connection_.home, statement_);
  }
}

InternalPreparedStatement::InternalPreparedStatement(
    const Session::StatementRoles& connection) noexcept
    : connection_(connection) {
  if (Session::StatementFactory* factory = Session::installedStatementFactory()) {
    statement_ = factory->createPreparedStatement(connection);
  }
}

InternalPreparedStatement::~InternalPreparedStatement() {
  if (statement_ != nullptr)
    Session::installedStatementFactory()->releaseStatement(connection_.home, statement_);
}

ORVEX_Retcode InternalStatement::execute(const zqtc::string& sql) noexcept {
  if (statement_ == nullptr) return ORVEX_NOT_OK;
  closeResult();
  return statement_->execute(sql.c_str(), static_cast<std::int64_t>(sql.size()),
                             ORVEX_StringEncodingType::CESU8, true, false);
}

ORVEX_Retcode InternalStatement::queryResult(const zqtc::string& sql) noexcept {
  if (const ORVEX_Retcode rc = execute(sql); rc != ORVEX_OK) return rc;
  resultSet_ = statement_->getResultSet();
  if (resultSet_ == nullptr) return ORVEX_NOT_OK;
  if (const ORVEX_Retcode rc = resultSet_->next(); rc != ORVEX_OK) return rc;
  metadata_ = resultSet_->getResultSetMetaData();
  rows_ = resultSet_->getRowSet();
  return metadata_ != nullptr && rows_ != nullptr ? ORVEX_OK : ORVEX_NOT_OK;
}

bool InternalStatement::nextRow() noexcept {
  if (statement_ == nullptr) return false;
  if (resultSet_ == nullptr) resultSet_ = statement_->getResultSet();
  if (resultSet_ == nullptr) return false;
  while (resultSet_->next() == ORVEX_OK) {
    metadata_ = resultSet_->getResultSetMetaData();
    rows_ = resultSet_->getRowSet();
    if (metadata_ == nullptr) return false;
    if (rows_ != nullptr) return true;
  }
  return false;
}

void InternalStatement::closeResult() noexcept {
  if (resultSet_ != nullptr) resultSet_->close();
  resultSet_ = nullptr;
  metadata_ = nullptr;
  rows_ = nullptr;
}

void throwCseError(const char* reason) {
  zqtc::exception e(__FILE__, __LINE__, ERR_ORVEX_CSE_CEK_DECRYPT_FAILED());
  e << zqtc::msgarg_text("reason", reason);
  zqtc::raise_exception(e);
}

zqtc::string messageOf(const zqtc::exception& e) {
  char text[2048] = {};
  if (const zqtc::error_record* record = e.record()) record->write_message(text, sizeof text);
  text[sizeof text - 1] = '\0';
  return zqtc::string(text);
}

namespace {

Conversion::OwnedBytes readColumn(const InternalStatement& query, std::int32_t column,
                                  std::int32_t hostType, std::size_t& length,
                                  zqtc::allocator& allocator, const char* description) {
  const Conversion::Translator* translator = query.metadata().getColumnTranslator(column);
  // A character of a text column takes up to 3 bytes of CESU-8.
  const std::int64_t declared =
      translator == nullptr ? -1
                            : translator->getLength() * (hostType == ORVEX_HOSTTYPE_CESU8 ? 3 : 1);
  Conversion::OwnedBytes value;
  std::int64_t indicator = 0;
  ORVEX_Retcode rc = ORVEX_NOT_OK;
  if (declared >= 0 && value.allocate(allocator, static_cast<std::uint64_t>(declared) + 1)) {
    rc = query.rows().getObject(column, value.block(), declared + 1, hostType, &indicator, true,
                                nullptr, -1, false);
  }
  if (rc != ORVEX_OK || indicator < 0) {
    zqtc::string reason("Failed to read ");
    reason += description;
    throwCseError(reason.c_str());
  }
  length = static_cast<std::size_t>(indicator);
  return value;
}

}  // namespace

Conversion::OwnedBytes readStringColumn(const InternalStatement& query, std::int32_t column,
                                        std::size_t& length, zqtc::allocator& allocator,
                                        const char* description) {
  return readColumn(query, column, ORVEX_HOSTTYPE_ASCII, length, allocator, description);
}

Conversion::OwnedBytes readBytesColumn(const InternalStatement& query, std::int32_t column,
                                       std::size_t& length, zqtc::allocator& allocator,
                                       const char* description) {
  return readColumn(query, column, ORVEX_HOSTTYPE_BINARY, length, allocator, description);
}

Conversion::OwnedBytes readNameColumn(const InternalStatement& query, std::int32_t column,
                                      std::size_t& length, zqtc::allocator& allocator,
                                      const char* description) {
  return readColumn(query, column, ORVEX_HOSTTYPE_CESU8, length, allocator, description);
}

ClientEncryption::UUIDHandle readUuidColumn(const InternalStatement& query, std::int32_t column,
                                            zqtc::allocator& allocator, const char* description) {
  std::size_t length = 0;
  const Conversion::OwnedBytes bytes =
      readBytesColumn(query, column, length, allocator, description);
  if (length < 16) {
    zqtc::string reason("Failed to read ");
    reason += description;
    throwCseError(reason.c_str());
  }
  return ClientEncryption::UUIDHandle::adopt(
      zqtc::new_object<ClientEncryption::UUID>(allocator, bytes.data(), allocator));
}

}  // namespace ORVEX::KeyAdministration
