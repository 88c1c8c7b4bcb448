// ORVEX::StatementSettings: the settings of a logical connection that its
// statements, result sets, LOBs and their translators read: auto-commit,
// distribution and batch splitting, fetch size and prefetch, the value
// handling, the SQL mode, the cursor holdability and the server's
// capabilities they depend on. ConnectionScalarFields (connection_fields.h)
// is made of them and of the settings only the connection reads; the
// statements see them read only (StatementSettingsView of the connection
// library).
//
// Every field starts at the value of a new connection; the connect and
// the server's connect options set them.
#pragma once

#include <cstdint>

namespace ORVEX {

// Distribution modes (distributionMode); bit 0 set means connection-level
// distribution.
inline constexpr std::int32_t DISTRIBUTION_OFF = 0;
inline constexpr std::int32_t DISTRIBUTION_CONNECTION = 1;
inline constexpr std::int32_t DISTRIBUTION_STATEMENT = 2;
inline constexpr std::int32_t DISTRIBUTION_ALL = 3;

// SQL modes (sqlMode).
inline constexpr std::int32_t SQLMODE_INTERNAL = 2;
inline constexpr std::int32_t SQLMODE_ANSI = 3;
inline constexpr std::int32_t SQLMODE_DB2 = 4;
inline constexpr std::int32_t SQLMODE_ORACLE = 5;
inline constexpr std::int32_t SQLMODE_TESSANCORVID = 6;

// The rows of a parameters part without and with large bulk operations.
inline constexpr std::int32_t DEFAULT_MAX_BATCH_ROW_COUNT = 32767;
inline constexpr std::int32_t LARGE_MAX_BATCH_ROW_COUNT = 2147483647;

struct StatementSettings {
  // ---- Distribution and routing ----
  std::int32_t distributionMode = DISTRIBUTION_STATEMENT;
  bool splitBatchCommands = true;
  std::int64_t splitBatchThreshold = 0;

  // ---- What the server told at logon ----
  std::uint8_t dataFormatVersion = 0;
  std::int32_t maxBatchRowCount = DEFAULT_MAX_BATCH_ROW_COUNT;
  bool scrollableResultSetSupported = false;
  bool cachedViewTimestamps = true;
  bool queryTimeoutSupported = false;
  bool implicitXASessionSupported = false;
  std::int32_t clientSideEncryptionVersion = 0;
  std::int32_t cseAlterTableBatchSize = 0;  // 0: the encryption code's own size
  std::int32_t maxLazyDroppedStatements = 0;
  bool holdCursorOverRollbackSupported = false;
  bool supports32BitFetchSize = false;
  bool implicitXAJoinOnPrepareSupported = false;

  // ---- Statement and value handling ----
  std::uint64_t fetchSize = 0;
  bool prefetch = true;
  bool emptyTimestampIsNull = true;
  bool isoTimestampOutput = false;
  std::int32_t spatialTypes = 0;  // 0, 1 or 2
  bool cesu8Sql = true;
  bool chopBlanksInput = false;
  bool spaceOption = false;
  bool simulateNoDataFound = true;
  bool chopBlanks = false;
  bool briscTimeFormat = false;
  bool reportDecFloatScale = false;
  bool compatibleMetadata = false;
  char decimalPointSeparator = '.';
  bool autoCommit = true;

  // ---- SQL mode and cursors ----
  std::int32_t sqlMode = SQLMODE_INTERNAL;
  // 20 COMMIT, 21 NONE, 22 ROLLBACK, 23 COMMIT_AND_ROLLBACK; 0 until
  // CURSORHOLDABILITYTYPE chose one.
  std::int32_t cursorHoldability = 0;
};

}  // namespace ORVEX
