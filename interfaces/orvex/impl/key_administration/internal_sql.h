// The SQL that the key operations of client-side encryption run on
// statements of their own on the connection: a statement made through the
// installed statement factory and given back on every way out, its text
// executed directly, a query's first row with its metadata and row set,
// and the readers of one column of that row.
//
// Rules:
// * A text is executed as zero-terminated CESU-8: the names in it are the
//   server's CESU-8 texts as they came, everything else is ASCII.
// * The internal statement's errors stay with it; only its result reaches
//   the caller.
// * The column readers raise ERR_ORVEX_CSE_CEK_DECRYPT_FAILED with the
//   reason "Failed to read " and the value's description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interfaces/orvex/impl/connection/statement_roles.h"
#include "interfaces/orvex/impl/encryption/keys.h"
#include "interfaces/orvex/impl/translators/owned_bytes.h"
#include "interfaces/orvex/retcode.h"
#include "zqt/base/bad_alloc.h"
#include "zqt/base/exception.h"
#include "zqt/base/string.h"

namespace ORVEX {
class PreparedStatement;
class ResultSet;
class ResultSetMetaData;
class RowSet;
class Statement;
}  // namespace ORVEX

namespace ORVEX::KeyAdministration {

class InternalStatement {
 public:
  // A new statement of `connection`; none (exists() false) when the
  // factory made none.
  explicit InternalStatement(const Session::StatementRoles& connection) noexcept;
  ~InternalStatement();
  InternalStatement(const InternalStatement&) = delete;
  InternalStatement& operator=(const InternalStatement&) = delete;

  bool exists() const noexcept { return statement_ != nullptr; }
  // The execute's result; 1 without a statement.
  ORVEX_Retcode execute(const zqtc::string& sql) noexcept;
  // Runs a query and moves to its first row: true when it was answered
  // (execute and the move gave 0, and result set, metadata and row set
  // exist); the row then stays readable until closeResult.
  bool query(const zqtc::string& sql) noexcept { return queryResult(sql) == ORVEX_OK; }
  // The same as the failing step's code: the execute's, 1 without a result
  // set, the move's, 1 without metadata or row set.
  ORVEX_Retcode queryResult(const zqtc::string& sql) noexcept;
  void closeResult() noexcept;
  // After execute: the query's next row (the first at first), passing over
  // rows without a row set; false when none is left or there is no result
  // set or metadata. The row stays readable until the next move.
  bool nextRow() noexcept;
  Statement& statement() const noexcept { return *statement_; }

  ResultSet* resultSet() const noexcept { return resultSet_; }
  ResultSetMetaData& metadata() const noexcept { return *metadata_; }
  RowSet& rows() const noexcept { return *rows_; }

 private:
  Session::StatementRoles connection_;
  Statement* statement_ = nullptr;
  ResultSet* resultSet_ = nullptr;
  ResultSetMetaData* metadata_ = nullptr;
  RowSet* rows_ = nullptr;
};

// A prepared statement of the connection, given back on every way out;
// none (get() null) when the factory made none.
class InternalPreparedStatement {
 public:
  explicit InternalPreparedStatement(const Session::StatementRoles& connection) noexcept;
  ~InternalPreparedStatement();
  InternalPreparedStatement(const InternalPreparedStatement&) = delete;
  InternalPreparedStatement& operator=(const InternalPreparedStatement&) = delete;
  PreparedStatement* get() const noexcept { return statement_; }

 private:
  Session::StatementRoles connection_;
  PreparedStatement* statement_ = nullptr;
};

// Raises ERR_ORVEX_CSE_CEK_DECRYPT_FAILED with `reason`.
[[noreturn]] void throwCseError(const char* reason);
// The rendered message of `e` (its first entry).
zqtc::string messageOf(const zqtc::exception& e);
// Runs `read`, the reading of a procedure's row; what it raises (but
// running out of memory) is raised again as throwCseError with its message
// and " from " the procedure's name.
template <class Read>
void readFrom(const char* procedure, Read read) {
  try {
    read();
  } catch (const zqtc::bad_alloc&) {
    throw;
  } catch (const zqtc::exception& e) {
    zqtc::string reason = messageOf(e);
    reason += " from ";
    reason += procedure;
    throwCseError(reason.c_str());
  }
}

// Column `column` (from 1) of the query's current row: text (ASCII) or
// bytes in a new block of `allocator` one byte longer than the column's
// declared length, zero-terminated, `length` its value's length.
Conversion::OwnedBytes readStringColumn(const InternalStatement& query, std::int32_t column,
                                        std::size_t& length, zqtc::allocator& allocator,
                                        const char* description);
Conversion::OwnedBytes readBytesColumn(const InternalStatement& query, std::int32_t column,
                                       std::size_t& length, zqtc::allocator& allocator,
                                       const char* description);
// The same as CESU-8 text: a name as the server keeps it, whatever its
// characters.
Conversion::OwnedBytes readNameColumn(const InternalStatement& query, std::int32_t column,
                                      std::size_t& length, zqtc::allocator& allocator,
                                      const char* description);
// The key id of the value's first 16 bytes (fewer: the read fails).
ClientEncryption::UUIDHandle readUuidColumn(const InternalStatement& query, std::int32_t column,
                                            zqtc::allocator& allocator, const char* description);

}  // namespace ORVEX::KeyAdministration
